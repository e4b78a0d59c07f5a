#pragma once

#include <string>
#include <string_view>

namespace brindova {

// "Brindova v{APP_VERSION} - Velmarch Multi-Window"
std::string window_title();
// The title once a newer release is known.
std::string window_title_with_update(std::string_view new_version);

}  // namespace brindova
