/*
 * Gives the colour a slot is painted in, with a fixed fallback, and writes three bytes back as hex
 * text.
 */
#include "ui/slot_palette.h"

namespace brindova {

Rgb slot_color(const SlotConfig& slot) {
    return parse_hex_color(slot.color_hex).value_or(SLOT_FALLBACK_COLOR);
}

std::string format_color_hex(const std::array<std::uint8_t, 3>& rgb) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text = "#";
    for (std::uint8_t component : rgb) {
        // High nibble first, so 0x0A becomes "0A".
        text.push_back(DIGITS[component >> 4U]);
        text.push_back(DIGITS[component & 0x0FU]);
    }
    return text;
}

}  // namespace brindova
