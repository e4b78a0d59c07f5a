#pragma once

// Per-user protection of secrets kept in the program's files (the saved
// passwords). A protected value is ASCII text that starts with
// PROTECTED_TEXT_PREFIX followed by the name of the scheme that made it, so a
// reader can tell it from a plain value of an older file:
//   Linux:   a random per-user key (Secret Service, else a key file readable by
//            the user alone) sealing with libsodium's secretbox;
//   Windows: the system's data protection (DPAPI) in the user's scope.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindova::platform {

inline constexpr std::string_view PROTECTED_TEXT_PREFIX = "brindova-protected:";

// The user's keys are taken once, when the object is made; `protect` and
// `unprotect` never wait on another process or on the user afterwards.
class DataProtector {
public:
    virtual ~DataProtector() = default;

    // The stored form of `secret`. Creates a key file when no key is at hand.
    virtual Result<std::string> protect(std::string_view secret) = 0;
    // The secret that a value made by `protect` holds. Fails for another
    // scheme, a key that is not at hand in this run, or damaged text; never
    // creates a key.
    virtual Result<std::string> unprotect(std::string_view stored) = 0;
    // Lines for the user about the keys taken (a keyring left locked, a key
    // file refused or repaired); empty when there is nothing to say.
    virtual std::vector<std::string> key_notes() const = 0;
};

// `key_folder` is where a key file is kept when the platform needs one (the
// program's data folder); nothing is created until `protect` needs a key.
// Linux: the Secret Service is asked for the key here and may show its
// unlock prompt, so this is called at start-up, before any window exists.
std::unique_ptr<DataProtector> create_user_data_protector(const std::filesystem::path& key_folder);

}  // namespace brindova::platform
