/*
 * Reads and writes config.json. Reading has two layers: read_app_config applies the strict record
 * description built by app_config_record, and repaired_or_defaults turns its result, good or not,
 * into a usable record through repair_app_config. AppConfig::load adds the file itself: a missing,
 * unreadable or oversized file gives the defaults, and a file that fails the strict read is first
 * kept aside as a copy. Writing goes through serialize_app_config, whose member order is the
 * file's layout.
 */
#include "config/app_config_file.h"

#include <iostream>
#include <utility>

#include "common/json_record_reader.h"
#include "common/json_writer.h"
#include "common/printable_text.h"
#include "common/text.h"
#include "common/text_file.h"

namespace brindova {
namespace {

// A slot record's missing members come from slot 1's defaults, whatever the
// slot's index; the repair then puts the id and a blank label right.
json::Record<SlotConfig> slot_record() {
    return json::Record<SlotConfig>("SlotConfig", SlotConfig::default_for_index(0))
        .member("id", &SlotConfig::id)
        .member("label", &SlotConfig::label)
        .member("color_hex", &SlotConfig::color_hex)
        .member("active", &SlotConfig::active)
        .member("muted", &SlotConfig::muted)
        .member("url", &SlotConfig::url)
        .member("custom_grid_zoom", &SlotConfig::custom_grid_zoom)
        .member("custom_max_zoom", &SlotConfig::custom_max_zoom);
}

json::Record<AppConfig> app_config_record() {
    // Members absent from the text keep the values of AppConfig::defaults, and each slot object is
    // read with slot_record.
    return json::Record<AppConfig>("AppConfig", AppConfig::defaults())
        .member("lock_aspect_ratio", &AppConfig::lock_aspect_ratio)
        .member("auto_zoom", &AppConfig::auto_zoom)
        .member("eco_mode", &AppConfig::eco_mode)
        .member("slots", &AppConfig::slots, slot_record());
}

void write_slot(json::Writer& out, const SlotConfig& slot) {
    // Members are written in the same order the record descriptions read them.
    out.begin_object();
    out.unsigned_member("id", slot.id);
    out.string_member("label", slot.label);
    out.string_member("color_hex", slot.color_hex);
    out.boolean_member("active", slot.active);
    out.boolean_member("muted", slot.muted);
    out.string_member("url", slot.url);
    out.optional_float_member("custom_grid_zoom", slot.custom_grid_zoom);
    out.optional_float_member("custom_max_zoom", slot.custom_max_zoom);
    out.end_object();
}

// The record read, or the defaults when the text was unreadable; repaired.
AppConfig repaired_or_defaults(Result<AppConfig> read) {
    // A failed read throws away whatever was parsed and starts from the defaults; both paths then
    // go through the same repair.
    AppConfig config = read.ok() ? std::move(read).value() : AppConfig::defaults();
    repair_app_config(config);
    return config;
}

}  // namespace

Result<AppConfig> read_app_config(std::string_view text) { return json::read_record(text, app_config_record()); }

void repair_app_config(AppConfig& config) {
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        SlotConfig& slot = config.slots[i];
        const SlotConfig fallback = SlotConfig::default_for_index(i);
        // The id always follows the slot's position, whatever the file said, so slot index 2 gets
        // id 3.
        slot.id = fallback.id;
        if (text::is_blank(slot.label)) slot.label = fallback.label;
        // A colour that fails parse_hex_color, such as "red" or "#12345", falls back to the slot's
        // palette colour.
        if (!parse_hex_color(slot.color_hex)) slot.color_hex = fallback.color_hex;
        // A blank URL gets the start URL; any other URL is kept as written and is not passed
        // through normalize_slot_url.
        if (text::is_blank(slot.url)) slot.url = std::string(DEFAULT_START_URL);
    }
}

AppConfig parse_app_config(std::string_view text) { return repaired_or_defaults(read_app_config(text)); }

std::string serialize_app_config(const AppConfig& config) {
    // The slots array always holds SLOT_COUNT objects, because slots is a fixed-size array.
    json::Writer out(json::Layout::Pretty);
    out.begin_object();
    out.boolean_member("lock_aspect_ratio", config.lock_aspect_ratio);
    out.boolean_member("auto_zoom", config.auto_zoom);
    out.boolean_member("eco_mode", config.eco_mode);
    out.key("slots");
    out.begin_array();
    for (const SlotConfig& slot : config.slots) write_slot(out, slot);
    out.end_array();
    out.end_object();
    return out.take();
}

Status save_app_config(const AppConfig& config, const std::filesystem::path& path) {
    return write_whole_file(path, serialize_app_config(config), platform::FileAccess::Default);
}

AppConfig AppConfig::load() {
    const std::filesystem::path path = config_path();
    const std::optional<std::string> text = read_store_file(path);
    // No text means the file is missing or unreadable, or was moved aside as too large; the
    // defaults are used as they are, with no repair needed.
    if (!text) return AppConfig::defaults();
    Result<AppConfig> read = read_app_config(*text);
    // The copy is kept before the repaired defaults are returned, so the next save, which replaces
    // the file, does not lose the bytes.
    if (!read) keep_unreadable_copy(path, *text, read.error().message, platform::FileAccess::Default);
    return repaired_or_defaults(std::move(read));
}

void AppConfig::save() const {
    // The record in memory stays as it is; the next save tries again.
    const std::filesystem::path path = config_path();
    // Goes through save_app_config rather than a direct write, so the folder is created first.
    if (Status saved = save_app_config(*this, path); !saved) {
        std::cerr << "Falha ao salvar as configurações em " << printable_path(path) << ": "
                  << printable_text(saved.error().message) << '\n';
    }
}

}  // namespace brindova
