#pragma once

// The program's key in the Secret Service (the desktop's keyring).

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/protection_key.h"

namespace brindova::platform::protection {

struct ServiceKeys {
    std::vector<Key> keys;
    // One line for the user when the service holds a key that stays closed
    // in this run (its keyring locked, the unlock prompt cancelled).
    std::optional<std::string> note;
};

// Looks the key up; a locked key is unlocked, which may show the keyring's
// prompt, so this runs at start-up, before any window exists. When the
// service holds no key and `want_new_key`, a new one is stored, but only in
// a default keyring that is already open: creating or unlocking a keyring for
// it would prompt, and a key file serves then.
ServiceKeys take_service_keys(bool want_new_key);

}  // namespace brindova::platform::protection
