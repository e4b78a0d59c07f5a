#pragma once

// "config.json": reading with repair, and the exact pretty layout. The text
// functions are apart from the file so tests and fuzzers can drive them.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/app_config.h"

namespace brindova {

// The record as the text holds it, strictly read and not repaired.
Result<AppConfig> read_app_config(std::string_view text);

// Puts right what the program relies on: ids, blank labels and URLs, colours
// that do not parse.
void repair_app_config(AppConfig& config);

// What loading a file with this text gives: the repaired record, or the
// repaired defaults when the text is unreadable.
AppConfig parse_app_config(std::string_view text);

std::string serialize_app_config(const AppConfig& config);

// Writes the record to `path`, creating its folder.
Status save_app_config(const AppConfig& config, const std::filesystem::path& path);

}  // namespace brindova
