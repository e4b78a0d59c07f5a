#pragma once

// Points the program's folders (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME) into a
// fresh temporary directory for the life of the object, and cuts the Secret
// Service off (no session bus), so tests never touch the real user's files
// or keyring. The folders themselves are not created.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brindova::testing {

class IsolatedFolders {
public:
    IsolatedFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindova-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        home = root / "home";
        config_home = root / "config-home";
        data_home = root / "data-home";
        set("HOME", home.string());
        set("XDG_CONFIG_HOME", config_home.string());
        set("XDG_DATA_HOME", data_home.string());
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-session-bus").string());
        unset("XDG_RUNTIME_DIR");
    }

    IsolatedFolders(const IsolatedFolders&) = delete;
    IsolatedFolders& operator=(const IsolatedFolders&) = delete;

    ~IsolatedFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path config_home;
    std::filesystem::path data_home;

private:
    void remember(const std::string& name) {
        if (saved_.count(name) != 0) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace brindova::testing
