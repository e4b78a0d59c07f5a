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

    bool operator==(const SavedCredential&) const = default;
};

struct CredentialsStore {
    std::vector<SavedCredential> entries;
};

std::filesystem::path credentials_path();
std::vector<SavedCredential> load_credentials();
void save_credentials(const std::vector<SavedCredential>& entries);
std::string normalize_origin(std::string_view text);
std::vector<SavedCredential> credentials_for_slot(const std::vector<SavedCredential>& entries,
                                                  std::uint64_t slot_id);

}  // namespace brindova
