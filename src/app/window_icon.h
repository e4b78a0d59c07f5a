#pragma once

#include "platform/window.h"

namespace brindova {

inline constexpr std::uint32_t WINDOW_ICON_SIDE = 64;

// The main window's icon, drawn in code: on a dark rounded square with
// transparent corners, a 2 x 2 grid of rounded outlines in the four default
// slot colours and a small red and white emblem where they meet.
platform::IconRgba window_icon_image();

}  // namespace brindova
