#pragma once

// Points the program's folders into a fresh temporary directory for the life
// of the object, so tests never touch the real user's files or keyring:
//   Linux:   HOME, XDG_CONFIG_HOME and XDG_DATA_HOME, and no session bus (the
//            Secret Service is cut off);
//   Windows: the roaming and local application data that the test programs'
//            known-folder lookup reads (see test_known_folders.cpp).
// The folders themselves are not created.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/temp_folder.h"

namespace brindova::testing {

// Where the Windows test programs find their known folders.
inline constexpr const char* TEST_ROAMING_APP_DATA = "BRINDOVA_TEST_ROAMING_APP_DATA";
inline constexpr const char* TEST_LOCAL_APP_DATA = "BRINDOVA_TEST_LOCAL_APP_DATA";

class IsolatedFolders {
public:
    IsolatedFolders() : root(create_unique_temp_folder("brindova-test")) {
        home = root / "home";
        config_home = root / "config-home";
        data_home = root / "data-home";
#ifdef _WIN32
        set(TEST_ROAMING_APP_DATA, config_home.string());
        set(TEST_LOCAL_APP_DATA, data_home.string());
#else
        set("HOME", home.string());
        set("XDG_CONFIG_HOME", config_home.string());
        set("XDG_DATA_HOME", data_home.string());
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-session-bus").string());
        unset("XDG_RUNTIME_DIR");
#endif
    }

    IsolatedFolders(const IsolatedFolders&) = delete;
    IsolatedFolders& operator=(const IsolatedFolders&) = delete;

    ~IsolatedFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                put(name, *value);
            } else {
                remove(name);
            }
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    void set(const std::string& name, const std::string& value) {
        remember(name);
        put(name, value);
    }

    void unset(const std::string& name) {
        remember(name);
        remove(name);
    }

    // The program's config_dir and data_dir inside the redirected folders.
    std::filesystem::path program_config_dir() const {
#ifdef _WIN32
        return config_home / "brindova" / "Brindova" / "config";
#else
        return config_home / "brindova";
#endif
    }
    std::filesystem::path program_data_dir() const {
#ifdef _WIN32
        return data_home / "brindova" / "Brindova" / "data";
#else
        return data_home / "brindova";
#endif
    }

    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path config_home;
    std::filesystem::path data_home;

private:
    // The C runtime's own copy of the environment is what getenv reads on
    // both systems.
    static void put(const std::string& name, const std::string& value) {
#ifdef _WIN32
        ::_putenv_s(name.c_str(), value.c_str());
#else
        ::setenv(name.c_str(), value.c_str(), 1);
#endif
    }
    static void remove(const std::string& name) {
#ifdef _WIN32
        ::_putenv_s(name.c_str(), "");  // an empty value removes the variable
#else
        ::unsetenv(name.c_str());
#endif
    }

    void remember(const std::string& name) {
        if (saved_.count(name) != 0) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace brindova::testing
