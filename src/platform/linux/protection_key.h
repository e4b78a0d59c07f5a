#pragma once

// The random key that seals saved passwords, and the base64 text that
// carries keys in the Secret Service and sealed values in the file.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindova::platform::protection {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string to_base64(const unsigned char* data, std::size_t size);
std::optional<std::vector<unsigned char>> from_base64(std::string_view text);

// The key that `bytes` hold, or nothing when they are not exactly one key;
// `bytes` are wiped either way.
std::optional<Key> key_from_bytes(std::vector<unsigned char>& bytes);

}  // namespace brindova::platform::protection
