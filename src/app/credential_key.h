#pragma once

// The logins declined during this run. The set is keyed by all four members
// and hashed with a seed drawn at random when the set is made, so nothing
// about it carries over from one run to the next.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace brindova {

struct CredentialKey {
    std::uint64_t slot_id = 0;
    std::string origin;
    std::string username;
    std::string password;

    // Byte-for-byte equality of all four members.
    bool operator==(const CredentialKey&) const = default;
};

std::uint64_t hash_credential_key(const CredentialKey& key, std::uint64_t seed);

// A fresh random seed, drawn from the system's entropy source.
std::uint64_t random_hash_seed();

class CredentialKeyHasher {
public:
    CredentialKeyHasher() : seed_(random_hash_seed()) {}
    explicit CredentialKeyHasher(std::uint64_t seed) : seed_(seed) {}

    std::size_t operator()(const CredentialKey& key) const {
        return static_cast<std::size_t>(hash_credential_key(key, seed_));
    }

private:
    std::uint64_t seed_;
};

using DeclinedCredentials = std::unordered_set<CredentialKey, CredentialKeyHasher>;

bool declined_credentials_contains(const DeclinedCredentials& set, const CredentialKey& key);

}  // namespace brindova
