#pragma once

// What the platform's update package holds and how its apply script runs.

#include <string_view>

namespace brindova::platform {

enum class ApplyScriptKind {
    WindowsBatch,  // run by "cmd" "/C" {script}
    PosixShell,    // run by "/bin/sh" {script}
};

struct UpdatePackage {
    // A release asset whose lower-cased name ends with this is the package.
    std::string_view asset_suffix;
    std::string_view executable_name;
    // Empty when the platform's package carries no loader library.
    std::string_view loader_library_name;
    std::string_view apply_script_name;
    ApplyScriptKind script_kind;
};

inline constexpr UpdatePackage WINDOWS_UPDATE_PACKAGE{
    "-windows-x86_64.zip", "brindova.exe", "WebView2Loader.dll", "apply_update.cmd",
    ApplyScriptKind::WindowsBatch};

inline constexpr UpdatePackage LINUX_UPDATE_PACKAGE{
    "-linux-x86_64.zip", "brindova", "", "apply_update.sh", ApplyScriptKind::PosixShell};

// The package of the platform this build runs on.
UpdatePackage update_package();

}  // namespace brindova::platform
