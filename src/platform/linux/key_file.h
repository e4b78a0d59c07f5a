#pragma once

// The key file kept in the program's data folder where no Secret Service
// holds the key. Only a regular file of exactly one key, owned by the user
// and readable by the user alone, is used.

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/linux/protection_key.h"

namespace brindova::platform::protection {

struct KeyFileRead {
    std::optional<Key> key;
    // One line for the user: why a file that is there is not used, or that
    // its access was narrowed to the user.
    std::optional<std::string> note;
    bool refused = false;
};

// Never follows a link, never waits on a device or a pipe, and reads no
// more than one key and a byte.
KeyFileRead read_key_file(const std::filesystem::path& path);

// Creates the file, readable by the user alone, with its folder. A file that
// read_key_file refuses is first moved aside to "<name>.refused", so that it
// stays for the user and the new key can take its place. When another process
// was first, its key is the one to use.
Result<Key> create_key_file(const std::filesystem::path& path, const Key& key);

}  // namespace brindova::platform::protection
