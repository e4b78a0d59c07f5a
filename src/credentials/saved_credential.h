#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brindova {

struct SavedCredential {
    std::uint64_t slot_id = 0;
    std::string origin;
    std::string username;
    std::string password;  // plain in memory; protected in the file
    // The stored form of a password that no key at hand in this run opens
    // (`password` is then empty). Written back as it is, so that the login
    // returns once its key does.
    std::string sealed_password = {};

    bool operator==(const SavedCredential&) const = default;
};

struct CredentialsStore {
    std::vector<SavedCredential> entries;
};

std::filesystem::path credentials_path();
std::string normalize_origin(std::string_view text);
// The slot's entries whose password is open, in list order.
std::vector<SavedCredential> credentials_for_slot(const std::vector<SavedCredential>& entries,
                                                  std::uint64_t slot_id);

}  // namespace brindova
