#pragma once

// What the settings, the interface and the shell all take as given about the
// slots: how many there are, their default names and colours, and the fixed
// values of the zoom rules. Kept below all of them so each reads the same
// numbers instead of writing its own copy.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brindova {

inline constexpr std::size_t SLOT_COUNT = 4;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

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

// The palette entry whose colour a slot starts with; an index past the last
// slot takes the last slot's colour.
constexpr const PaletteEntry& default_slot_palette_entry(std::size_t index) {
    return SLOT_PALETTE[std::min(index, SLOT_COUNT - 1)];
}

// "Janela 1" for index 0: the name a slot has by default and gets back when
// its name is blank.
inline std::string default_slot_label(std::size_t index) {
    return "Janela " + std::to_string(index + 1);
}

// Zoom rules. The layout widens a custom zoom (a 32-bit setting) before
// limiting it, so the limits are 64-bit; the zoom step works on the 32-bit
// setting and narrows them.
inline constexpr double CUSTOM_ZOOM_MIN = 0.35;
inline constexpr double CUSTOM_ZOOM_MAX = 1.5;
// The automatic zoom is the page's width over the reference width times the
// factor, in 32-bit arithmetic.
inline constexpr float AUTO_ZOOM_REFERENCE_WIDTH = 1920.0f;
inline constexpr float AUTO_ZOOM_FACTOR = 0.8f;

// The zoom of a slot without a custom zoom: the automatic zoom limited to
// `auto_min`, `auto_max`, or `fixed` while automatic zoom is off.
struct ZoomRule {
    double auto_min = 0.0;
    double auto_max = 0.0;
    double fixed = 0.0;
};
// Every slot but the maximised one. Its fixed zoom is also that of a closed
// slot and of a browser not yet placed.
inline constexpr ZoomRule GRID_ZOOM{0.35, 0.9, 0.5};
// The maximised slot; its fixed zoom is the 32-bit 0.8, widened.
inline constexpr ZoomRule MAXIMIZED_ZOOM{0.65, 1.15, static_cast<double>(0.8f)};

}  // namespace brindova
