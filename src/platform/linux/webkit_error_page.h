#pragma once

#include <string>
#include <string_view>

namespace brindova::platform::linux_gtk {

// The page a slot shows when its document cannot be loaded: light text on
// the slot's background, with the failing address and the engine's reason,
// both escaped. It runs no script of its own.
std::string load_error_page(std::string_view address, std::string_view reason);

}  // namespace brindova::platform::linux_gtk
