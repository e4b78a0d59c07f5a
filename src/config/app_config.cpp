/*
 * Builds the default configuration slot by slot and holds the small parsers that the repair and
 * the rest of the program rely on: hex colours and slot URLs.
 */
#include "config/app_config.h"

#include <array>

#include "common/text.h"
#include "config/app_dirs.h"

namespace brindova {
namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

SlotConfig SlotConfig::default_for_index(std::size_t index) {
    SlotConfig slot;
    // Ids are 1-based, so slot index 0 gets id 1; the repair resets every slot's id to this same
    // value.
    slot.id = static_cast<std::uint64_t>(index) + 1;
    slot.label = default_slot_label(index);
    slot.color_hex = std::string(default_slot_palette_entry(index).color_hex);
    slot.active = true;
    // Only the first slot starts unmuted.
    slot.muted = index != 0;
    slot.url = std::string(DEFAULT_START_URL);
    return slot;
}

AppConfig AppConfig::defaults() {
    AppConfig config;
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) config.slots[i] = SlotConfig::default_for_index(i);
    return config;
}

std::filesystem::path config_path() { return app_dirs().config_dir / "config.json"; }

std::optional<Rgb> parse_hex_color(std::string_view text) {
    const std::string_view trimmed = text::trim_white_space(text);
    // Exactly "#" plus six hex digits after trimming: "#FF8000" gives 255, 128, 0, while the short
    // "#F80" form and any alpha channel are refused.
    if (trimmed.size() != 7 || trimmed[0] != '#') return std::nullopt;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int high = hex_digit_value(trimmed[1 + 2 * i]);
        const int low = hex_digit_value(trimmed[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::string normalize_slot_url(std::string_view text) {
    const std::string_view trimmed = text::trim_white_space(text);
    if (trimmed.empty()) return std::string(DEFAULT_START_URL);
    if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return std::string(trimmed);
    return "https://" + std::string(trimmed);
}

}  // namespace brindova
