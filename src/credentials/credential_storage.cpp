/*
 * Ties the credentials file to one DataProtector made when the storage is built: load reads the
 * saved logins and opens them, and save protects and writes them, both with that same protector.
 */
#include "credentials/credential_storage.h"

#include <algorithm>
#include <iostream>

#include "common/printable_text.h"
#include "common/text_file.h"
#include "credentials/credentials_file.h"

namespace brindova {

CredentialStorage::CredentialStorage()
    : protector_(platform::create_user_data_protector(credentials_path().parent_path())) {
    for (const std::string& note : protector_->key_notes()) std::cerr << printable_text(note) << '\n';
}

std::vector<SavedCredential> CredentialStorage::load() {
    const std::filesystem::path path = credentials_path();
    const std::optional<std::string> text = read_store_file(path);
    if (!text) return {};
    // The strict read only decides whether a copy is kept; parse_credentials reads the text again
    // and gives an empty list for the same failure.
    if (auto read = read_credentials(*text); !read) {
        keep_unreadable_copy(path, *text, read.error().message, platform::FileAccess::OwnerOnly);
    }
    std::vector<SavedCredential> loaded = parse_credentials(*text, *protector_);
    // After parse_credentials, every kept entry with an empty password holds a sealed one, so this
    // counts the passwords that are still sealed.
    const auto sealed = std::count_if(loaded.begin(), loaded.end(),
                                      [](const SavedCredential& entry) { return entry.password.empty(); });
    if (sealed > 0) {
        std::cerr << "Senhas salvas que não abrem com as chaves disponíveis agora: " << sealed
                  << "; elas ficam guardadas como estão.\n";
    }
    return loaded;
}

void CredentialStorage::save(const std::vector<SavedCredential>& entries) {
    const std::filesystem::path path = credentials_path();
    if (Status saved = save_credentials_to(entries, path, *protector_); !saved) {
        std::cerr << "Falha ao salvar as senhas em " << printable_path(path) << ": "
                  << printable_text(saved.error().message) << '\n';
    }
}

}  // namespace brindova
