#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/slot_defaults.h"

namespace brindova {

// Built into the program at configure time (CMake cache variable).
extern const std::string_view DEFAULT_START_URL;

struct SlotConfig {
    std::uint64_t id = 1;
    std::string label;
    std::string color_hex;
    bool active = true;
    bool muted = false;
    std::string url;
    std::optional<float> custom_grid_zoom;
    std::optional<float> custom_max_zoom;

    static SlotConfig default_for_index(std::size_t index);

    bool operator==(const SlotConfig&) const = default;
};

struct AppConfig {
    bool lock_aspect_ratio = true;
    bool auto_zoom = true;
    bool eco_mode = true;
    std::array<SlotConfig, SLOT_COUNT> slots;

    // The default record (four default slots, every switch on); not named
    // `default`, which is a C++ keyword.
    static AppConfig defaults();
    static AppConfig load();
    void save() const;

    bool operator==(const AppConfig&) const = default;
};

std::filesystem::path config_path();
std::optional<Rgb> parse_hex_color(std::string_view text);
std::string normalize_slot_url(std::string_view text);

}  // namespace brindova
