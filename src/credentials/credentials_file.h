#pragma once

// "credentials.json": the text functions apart from the file, so tests and
// fuzzers can drive them without touching the disk or the user's keys.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "credentials/saved_credential.h"
#include "platform/data_protection.h"

namespace brindova {

// The entries as the text holds them (passwords in their stored form),
// strictly read.
Result<std::vector<SavedCredential>> read_credentials(std::string_view text);

// What loading a file with this text gives: protected passwords opened with
// `protector` (one that cannot be opened stays sealed in `sealed_password`),
// plain passwords of older files taken as they stand, origins normalised, and
// entries whose origin or plain password is then empty dropped. An
// unreadable text gives nothing.
std::vector<SavedCredential> parse_credentials(std::string_view text, platform::DataProtector& protector);

// The file's text with every password protected, and sealed ones as they
// came. Fails, writing nothing, when any password cannot be protected: no
// password is ever written in plain text.
Result<std::string> serialize_credentials(const std::vector<SavedCredential>& entries,
                                          platform::DataProtector& protector);

// Writes the file readable by the user alone, creating its folder.
Status save_credentials_to(const std::vector<SavedCredential>& entries, const std::filesystem::path& path,
                           platform::DataProtector& protector);

}  // namespace brindova
