// Linked into every fuzz target: before the first input, point the program's
// folders at a path that does not exist and cut the Secret Service off, so
// that even a code path that should not be reached cannot touch a real file
// or keyring.

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("HOME", "/nonexistent/brindova-fuzz/home", 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/brindova-fuzz/config", 1);
    ::setenv("XDG_DATA_HOME", "/nonexistent/brindova-fuzz/data", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindova-fuzz/bus", 1);
    return 0;
}
