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

#include "common/result.h"

namespace brindova::platform {

inline constexpr std::string_view PROTECTED_TEXT_PREFIX = "brindova-protected:";

// One object serves one load or one save, so that a key is looked up once.
class DataProtector {
public:
    virtual ~DataProtector() = default;

    // The stored form of `secret`. Creates the user's key when there is none.
    virtual Result<std::string> protect(std::string_view secret) = 0;
    // The secret that a value made by `protect` holds. Fails for another
    // scheme, another user's key, or damaged text; never creates a key.
    virtual Result<std::string> unprotect(std::string_view stored) = 0;
};

// `key_folder` is where a key file is kept when the platform needs one (the
// program's data folder); nothing is created until `protect` needs a key.
std::unique_ptr<DataProtector> create_user_data_protector(const std::filesystem::path& key_folder);

}  // namespace brindova::platform
