#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace brindova {

struct PaletteEntry {
    std::string_view name;
    std::string_view color_hex;
    Rgb color;
};

// The eight named slot colours; the first four are the default colours of
// slots 1 to 4.
inline constexpr std::array<PaletteEntry, 8> SLOT_PALETTE{{
    {"Vermelho", "#E53935", {0xE5, 0x39, 0x35}},
    {"Verde", "#43A047", {0x43, 0xA0, 0x47}},
    {"Azul", "#1E88E5", {0x1E, 0x88, 0xE5}},
    {"Amarelo", "#FFB300", {0xFF, 0xB3, 0x00}},
    {"Roxo", "#8E24AA", {0x8E, 0x24, 0xAA}},
    {"Ciano", "#00ACC1", {0x00, 0xAC, 0xC1}},
    {"Laranja", "#FB8C00", {0xFB, 0x8C, 0x00}},
    {"Rosa", "#D81B60", {0xD8, 0x1B, 0x60}},
}};

inline constexpr Rgb SLOT_FALLBACK_COLOR{0x78, 0x90, 0x9C};

// The colour a slot is painted in: its colour text when that is a colour,
// else the fallback.
Rgb slot_color(const SlotConfig& slot);

// "#RRGGBB", upper case, zero-filled.
std::string format_color_hex(const std::array<std::uint8_t, 3>& rgb);

}  // namespace brindova
