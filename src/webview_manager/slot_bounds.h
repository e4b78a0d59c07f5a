#pragma once

#include "platform/geometry.h"
#include "shell_types/slot_layout.h"

namespace brindova {

// The whole-point place handed to a browser for a layout's rectangle: x and y
// rounded (halves away from zero) and saturated to 32-bit signed integers,
// NaN giving 0; width and height rounded, at least 1 (NaN giving 1) and
// saturated to 32-bit unsigned integers.
platform::LogicalBounds whole_bounds(const LogicalRect& rect);

}  // namespace brindova
