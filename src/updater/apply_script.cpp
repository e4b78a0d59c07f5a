/*
 * Builds the text of the two apply scripts and the environment that feeds the Windows one. The
 * Windows script refers to its paths only as %NAME% references, so the pairs from
 * windows_apply_environment must be set in the environment of the cmd that runs it. Both functions
 * test the same condition, so the loader variables exist exactly when the script copies the
 * loader. The sh script instead holds its paths, quoted by shell_quoted, and the process id
 * written as decimal text.
 */
#include "updater/apply_script.h"

namespace brindova::updater {
namespace {

// Single quotes keep every byte literal in sh; a quote itself is closed,
// escaped and reopened.
std::string shell_quoted(const std::string& text) {
    // Worked example: it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a
    // new quote reopens, so sh reads the text back byte for byte.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

}  // namespace

std::string compose_windows_apply_script(const ApplyScriptPaths& paths) {
    const std::string eol = "\r\n";
    // Both optional paths must be present; with only one of them the loader is neither copied nor
    // given variables, as in windows_apply_environment.
    const bool with_loader = paths.new_loader_library && paths.loader_library_target;
    std::string script;
    script += "@echo off" + eol;
    // With delayed expansion off, a "!" inside a substituted path stays literal.
    script += "setlocal DisableDelayedExpansion" + eol;
    // A successful copy jumps out to copied_exe. After ten failed tries the loop also falls
    // through to that label, so the program is started even if it was not replaced.
    script += "for /L %%i in (1,1,10) do (" + eol;
    script += "  copy /Y \"%" + std::string(APPLY_NEW_EXECUTABLE) + "%\" \"%" + std::string(APPLY_RUNNING_EXECUTABLE) +
              "%\" >nul 2>&1 && goto copied_exe" + eol;
    script += "  ping 127.0.0.1 -n 2 >nul" + eol;
    script += ")" + eol;
    script += ":copied_exe" + eol;
    if (with_loader) {
        script += "copy /Y \"%" + std::string(APPLY_NEW_LOADER) + "%\" \"%" + std::string(APPLY_LOADER_TARGET) +
                  "%\" >nul 2>&1" + eol;
    }
    // The empty "" is start's window title; without it start would take the quoted path as the
    // title.
    script += "start \"\" \"%" + std::string(APPLY_RUNNING_EXECUTABLE) + "%\"" + eol;
    return script;
}

std::vector<std::pair<std::string, std::string>> windows_apply_environment(const ApplyScriptPaths& paths) {
    std::vector<std::pair<std::string, std::string>> variables = {
        {std::string(APPLY_NEW_EXECUTABLE), paths.new_executable},
        {std::string(APPLY_RUNNING_EXECUTABLE), paths.running_executable},
    };
    if (paths.new_loader_library && paths.loader_library_target) {
        variables.emplace_back(APPLY_NEW_LOADER, *paths.new_loader_library);
        variables.emplace_back(APPLY_LOADER_TARGET, *paths.loader_library_target);
    }
    return variables;
}

std::string compose_posix_apply_script(const ApplyScriptPaths& paths) {
    const std::string new_executable = shell_quoted(paths.new_executable);
    const std::string target = shell_quoted(paths.running_executable);
    const std::string pid = std::to_string(paths.process_id);
    std::string script;
    script += "#!/bin/sh\n";
    script += "tries=0\n";
    // kill -0 only tests whether the process still exists. The copy is tried only once that test
    // fails, and it stops the loop when it succeeds; after ten rounds the script goes on
    // regardless.
    script += "while [ \"$tries\" -lt 10 ]; do\n";
    // No "-f": cp -f would unlink a file that is busy or read-only and put a
    // new one in its place, without the execute permission the old one had.
    script += "  if ! kill -0 " + pid + " 2>/dev/null && cp -- " + new_executable + " " +
              target + " >/dev/null 2>&1; then\n";
    script += "    break\n";
    script += "  fi\n";
    script += "  tries=$((tries + 1))\n";
    script += "  sleep 1\n";
    script += "done\n";
    // The loader is copied once, with no retry and no check of the executable copy's outcome.
    if (paths.new_loader_library && paths.loader_library_target) {
        script += "cp -- " + shell_quoted(*paths.new_loader_library) + " " +
                  shell_quoted(*paths.loader_library_target) + " >/dev/null 2>&1\n";
    }
    // Runs in the background with every stream detached, so the script ends without waiting for
    // the program.
    script += target + " </dev/null >/dev/null 2>&1 &\n";
    return script;
}

}  // namespace brindova::updater
