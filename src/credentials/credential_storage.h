#pragma once

#include <memory>
#include <vector>

#include "credentials/saved_credential.h"
#include "platform/data_protection.h"

namespace brindova {

// "credentials.json" with the user's keys, taken once for the whole run, so
// that saving a login never waits on the keyring.
class CredentialStorage {
public:
    // Takes the keys: the keyring may ask to be unlocked here, so this comes
    // before any window exists. What the user should know about the keys goes
    // to the standard error stream.
    CredentialStorage();

    // The list to start with (see parse_credentials); says once, on the
    // standard error stream, how many passwords stay sealed in this run. A
    // file that does not read is kept as a copy (keep_unreadable_copy).
    std::vector<SavedCredential> load();

    // Writes the whole list. A failure is one line on the standard error
    // stream; the file then stays as it was, and the next change writes again.
    void save(const std::vector<SavedCredential>& entries);

private:
    std::unique_ptr<platform::DataProtector> protector_;
};

}  // namespace brindova
