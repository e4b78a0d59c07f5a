#pragma once

// Every fuzz target first points the program's folders at a path that does
// not exist and cuts the Secret Service off, so that even a code path that
// should not be reached cannot touch a real file or keyring.

#include <cstdlib>

namespace brindova::fuzz {

inline void isolate_from_user_files() {
    ::setenv("HOME", "/nonexistent/brindova-fuzz/home", 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/brindova-fuzz/config", 1);
    ::setenv("XDG_DATA_HOME", "/nonexistent/brindova-fuzz/data", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindova-fuzz/bus", 1);
}

}  // namespace brindova::fuzz
