#pragma once

#include <filesystem>
#include <optional>

namespace brindova::platform {

// A proportional system font for the interface (a TrueType/OpenType file
// with Latin-1 and the multiplication sign), or none when the system has none.
std::optional<std::filesystem::path> interface_font_path();

}  // namespace brindova::platform
