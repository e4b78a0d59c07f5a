/*
 * Hashes the keys of the set of logins declined in this run. The slot id, mixed with the set's
 * seed, starts the state. The origin, user name and password are then folded in, each in turn,
 * eight bytes at a time, through the mixer. Lookups use that hash and then the byte-for-byte
 * equality of all four members.
 */
#include "app/credential_key.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>

namespace brindova {
namespace {

// SplitMix64's finaliser: every input bit affects every output bit.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// The length goes in first so that ("ab", "c") and ("a", "bc") differ.
std::uint64_t absorb(std::uint64_t state, std::string_view text) {
    state = mix(state ^ text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Zeroed first so that a short last piece leaves its upper bytes at zero; the length
        // absorbed above still tells "a" from "a\0".
        std::uint64_t chunk = 0;
        // An 11-byte text is taken as one chunk of 8 bytes and then one of 3.
        const std::size_t count = std::min<std::size_t>(sizeof chunk, text.size() - offset);
        std::memcpy(&chunk, text.data() + offset, count);
        state = mix(state ^ chunk);
        offset += count;
    }
    return state;
}

}  // namespace

std::uint64_t hash_credential_key(const CredentialKey& key, std::uint64_t seed) {
    std::uint64_t state = mix(seed ^ key.slot_id);
    state = absorb(state, key.origin);
    state = absorb(state, key.username);
    state = absorb(state, key.password);
    return state;
}

std::uint64_t random_hash_seed() {
    std::random_device device;
    // Each draw is an unsigned int; the first is shifted into the upper half and the second is
    // XORed below it.
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return (high << 32) ^ low;
}

bool declined_credentials_contains(const DeclinedCredentials& set, const CredentialKey& key) {
    return set.contains(key);
}

}  // namespace brindova
