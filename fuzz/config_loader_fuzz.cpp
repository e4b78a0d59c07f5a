// "config.json" loader: any text gives a repaired record, and saving that
// record gives a text that loads back to it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/app_config_file.h"

namespace {

// What a save keeps: a zoom that is not finite is written as null.
brindova::AppConfig as_saved(brindova::AppConfig config) {
    for (auto& slot : config.slots) {
        if (slot.custom_grid_zoom && !std::isfinite(*slot.custom_grid_zoom)) slot.custom_grid_zoom.reset();
        if (slot.custom_max_zoom && !std::isfinite(*slot.custom_max_zoom)) slot.custom_max_zoom.reset();
    }
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const brindova::AppConfig loaded = brindova::parse_app_config(text);
    const brindova::AppConfig reloaded = brindova::parse_app_config(brindova::serialize_app_config(loaded));
    if (!(reloaded == as_saved(loaded))) std::abort();
    return 0;
}
