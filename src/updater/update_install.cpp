/*
 * Installs a release in one pass. download_and_install_update pulls the whole package into memory
 * through an https-only agent, empties and re-creates a private update folder under the temporary
 * folder, and unpacks the package there. It then hands off to start_apply_script, which writes a
 * shell or batch script naming the extracted executable, the running executable and this process's
 * id, and launches its interpreter as a detached process. Platform services come through
 * InstallSetup. The first step that fails returns its message and stops the chain, so no script is
 * started after a failed download, folder check or unpack.
 */
#include "updater/update_install.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "updater/apply_script.h"
#include "updater/package_unpack.h"
#include "updater/utf8_path.h"

namespace brindova::updater {
namespace {

// Each read grows the buffer by at most 1 MiB, so memory follows what the server actually sends
// instead of reserving the whole download limit up front.
constexpr std::size_t READ_CHUNK = 1024 * 1024;

// The whole package in memory, cut after UPDATE_DOWNLOAD_LIMIT bytes: a
// longer body then fails to open as an archive.
Result<std::vector<char>> download_package(const std::string& url, const InstallSetup& setup) {
    auto agent = build_http_agent(setup.timeout_secs,
                                  HttpAgentPolicy{.https_only = true,
                                                  .trusted_ca_file = setup.trusted_ca_file});
    if (!agent) return agent.error();
    auto response = (*agent)->get(url);
    if (!response) return with_context("Falha ao baixar atualização: ", response.error());

    std::vector<char> bytes;
    // Each pass grows the buffer, lets read fill the new room, then shrinks it back to what
    // arrived, and a zero count means the body has ended. For example, with 300 KiB sent, the
    // first pass resizes to 1 MiB, reads 300 KiB and shrinks to 300 KiB, and the next read returns
    // 0. Reaching UPDATE_DOWNLOAD_LIMIT ends the loop without an error.
    while (bytes.size() < UPDATE_DOWNLOAD_LIMIT) {
        const std::size_t filled = bytes.size();
        // The room is capped at what is left of the limit. With 100 MiB minus 512 KiB already
        // filled, room is 512 KiB, so the buffer never grows past the limit.
        const std::size_t room = std::min(READ_CHUNK, UPDATE_DOWNLOAD_LIMIT - filled);
        bytes.resize(filled + room);
        auto count = (*response)->read(std::span<char>(bytes.data() + filled, room));
        if (!count) return with_context("Erro lendo download: ", count.error());
        bytes.resize(filled + *count);
        if (*count == 0) break;
    }
    return bytes;
}

Result<std::filesystem::path> recreate_update_folder(const InstallSetup& setup) {
    auto temp = setup.temp_folder();
    if (!temp) return make_error("Erro criando pasta temp: " + temp.error().message);
    const std::filesystem::path folder = *temp / path_from_utf8(UPDATE_FOLDER_NAME);
    std::error_code ignored;
    // A file that cannot be removed stays; unpacking overwrites what it needs.
    std::filesystem::remove_all(folder, ignored);
    std::error_code error;
    // This also succeeds when an earlier folder survived remove_all, because create_directories
    // reports no error for a folder that already exists.
    std::filesystem::create_directories(folder, error);
    if (error) return make_error("Erro criando pasta temp: " + error.message());
    // The temporary folder may be shared with other users. The folder must be
    // a real one that only this user can write to: otherwise someone else
    // could swap the executable before the apply script copies it. Only the
    // owner may change the permissions, so this also proves ownership.
    const bool is_link = std::filesystem::is_symlink(folder, error);
    if (error) return make_error("Erro criando pasta temp: " + error.message());
    if (is_link) {
        return make_error("Erro criando pasta temp: " + utf8_from_path(folder) +
                          " é um link simbólico");
    }
    // replace sets exactly owner read, write and execute, which clears every group and other
    // permission bit.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error) return make_error("Erro criando pasta temp: " + error.message());
    return folder;
}

// A missing or unreadable path answers false instead of throwing.
bool names_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The loader library fields stay empty unless the package names a loader and a regular file by
// that name sits in the update folder. In that case the target is the same name beside the running
// executable.
ApplyScriptPaths script_paths(const std::filesystem::path& update_folder,
                              const std::filesystem::path& extracted_executable,
                              const std::filesystem::path& running_executable,
                              const InstallSetup& setup) {
    ApplyScriptPaths paths;
    paths.new_executable = utf8_from_path(extracted_executable);
    paths.running_executable = utf8_from_path(running_executable);
    paths.process_id = setup.process_id();
    const std::string_view loader = setup.package.loader_library_name;
    if (!loader.empty()) {
        const std::filesystem::path new_loader = update_folder / path_from_utf8(loader);
        // A loader library left from an earlier run counts too.
        if (names_regular_file(new_loader)) {
            paths.new_loader_library = utf8_from_path(new_loader);
            paths.loader_library_target =
                utf8_from_path(running_executable.parent_path() / path_from_utf8(loader));
        }
    }
    return paths;
}

Status write_script(const std::filesystem::path& path, const std::string& text) {
    // errno is cleared first, so a stream failure that sets no errno reports "erro de E/S" rather
    // than a leftover code. The close is checked because buffered bytes are flushed there, and
    // that flush can fail.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out) {
        const int error = errno;
        return make_error("Erro criando script de atualização: " +
                          (error != 0 ? std::error_code(error, std::generic_category()).message()
                                      : std::string("erro de E/S")));
    }
    return ok_status();
}

platform::DetachedCommand interpreter_command(platform::ApplyScriptKind kind,
                                              const std::filesystem::path& script,
                                              const ApplyScriptPaths& paths) {
    platform::DetachedCommand command;
    // Batch scripts run as "cmd /C script" and get their paths from environment variables built by
    // windows_apply_environment, converted to native path text. Other scripts run under /bin/sh
    // with the script as their only argument.
    if (kind == platform::ApplyScriptKind::WindowsBatch) {
        command.program = "cmd";
        command.arguments = {std::filesystem::path("/C").native(), script.native()};
        for (const auto& [name, path] : windows_apply_environment(paths)) {
            command.environment.emplace_back(name, path_from_utf8(path).native());
        }
    } else {
        command.program = "/bin/sh";
        command.arguments = {script.native()};
    }
    return command;
}

}  // namespace

Status start_apply_script(const std::filesystem::path& update_folder,
                          const std::filesystem::path& extracted_executable,
                          const InstallSetup& setup) {
    auto running = setup.running_executable();
    if (!running) return make_error("Caminho atual inválido: " + running.error().message);
    // The loader library target is built from this parent folder, so an executable path without
    // one is refused before anything is written.
    if (!running->has_parent_path() || running->parent_path().empty()) {
        return make_error("Diretório do executável inválido.");
    }
    const ApplyScriptPaths paths = script_paths(update_folder, extracted_executable, *running, setup);
    // The same script_kind picks both the script text and, in interpreter_command, the
    // interpreter, so the two match.
    const bool batch = setup.package.script_kind == platform::ApplyScriptKind::WindowsBatch;
    const std::string text =
        batch ? compose_windows_apply_script(paths) : compose_posix_apply_script(paths);
    const std::filesystem::path script = update_folder / path_from_utf8(setup.package.apply_script_name);
    if (Status written = write_script(script, text); !written) return written;
    if (Status started = setup.start_process(interpreter_command(setup.package.script_kind, script, paths));
        !started) {
        return make_error("Falha ao iniciar atualizador: " + started.error().message);
    }
    return ok_status();
}

Status download_and_install_update(const ReleaseInfo& release, const InstallSetup& setup) {
    std::vector<char> package;
    {
        auto downloaded = download_package(release.windows_zip_url, setup);
        if (!downloaded) return downloaded.error();
        package = std::move(downloaded).value();
    }
    // The folder is re-created only after a download succeeds, so a failed download leaves an
    // earlier update folder as it was.
    auto folder = recreate_update_folder(setup);
    if (!folder) return folder.error();
    auto executable = unpack_update_package(package, *folder, setup.package, setup.unpack_limits);
    if (!executable) return executable.error();
    package.clear();
    package.shrink_to_fit();
    // By this point the package buffer has been cleared and shrunk, so up to 100 MiB is no longer
    // held while the script is started.
    return start_apply_script(*folder, *executable, setup);
}

}  // namespace brindova::updater
