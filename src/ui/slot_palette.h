#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/slot_defaults.h"
#include "config/app_config.h"

namespace brindova {

inline constexpr Rgb SLOT_FALLBACK_COLOR{0x78, 0x90, 0x9C};

// The colour a slot is painted in: its colour text when that is a colour,
// else the fallback.
Rgb slot_color(const SlotConfig& slot);

// "#RRGGBB", upper case, zero-filled.
std::string format_color_hex(const std::array<std::uint8_t, 3>& rgb);

}  // namespace brindova
