#pragma once

// Readable failure output for saved logins.

#include <ostream>

#include "credentials/saved_credential.h"

namespace brindova {

inline void PrintTo(const SavedCredential& entry, std::ostream* out) {
    *out << "{" << entry.slot_id << ", \"" << entry.origin << "\", \"" << entry.username << "\", \"" << entry.password
         << "\", \"" << entry.sealed_password << "\"}";
}

}  // namespace brindova
