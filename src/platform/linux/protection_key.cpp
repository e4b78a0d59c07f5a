/*
 * Converts bytes to and from base64 with libsodium's original variant, and turns read bytes into a
 * key while wiping them.
 */
#include "platform/linux/protection_key.h"

#include <algorithm>

namespace brindova::platform::protection {

std::string to_base64(const unsigned char* data, std::size_t size) {
    // The encoded length counts a terminating zero, dropped below.
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    // Room for three bytes per four characters plus three spare: 8 characters give 9 bytes.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

std::optional<Key> key_from_bytes(std::vector<unsigned char>& bytes) {
    std::optional<Key> key;
    if (bytes.size() == Key{}.size()) {
        key.emplace();
        std::copy(bytes.begin(), bytes.end(), key->begin());
    }
    // The input is wiped even when its size is wrong and no key is made.
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

}  // namespace brindova::platform::protection
