/*
 * Runs the release check and the install on detached threads. Each worker calls the real check or
 * install and turns its outcome into a single report. The spawn functions copy or move the setup,
 * the release and the reporter into the thread, so the caller may return at once. If the thread
 * cannot be created, fail_to_start writes the reason and ends the process with _Exit, which skips
 * destructors and exit handlers.
 */
#include "updater/update_workers.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "common/printable_text.h"
#include "updater/update_check.h"
#include "updater/update_install.h"

namespace brindova::updater {
namespace {

// Without its worker the program cannot report the update at all; this ends
// it rather than leaving the status waiting forever.
[[noreturn]] void fail_to_start(const char* worker, const std::exception& error) {
    std::fprintf(stderr, "Falha ao iniciar a thread de %s: %s\n", worker, printable_text(error.what()).c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void update_check_thread(UpdateCheckReporter report, const CheckSetup& setup) {
    UpdateCheckReport outcome = check_for_update(setup);
    report(std::move(outcome));
}

void update_install_thread(ReleaseInfo release, UpdateInstallReporter report) {
    // The install always runs with a default InstallSetup, that is, with the platform's real
    // services.
    Status installed = download_and_install_update(release);
    if (installed) {
        report(InstallStarted{});
    } else {
        report(InstallFailed{installed.error().message});
    }
}

void spawn_update_check(UpdateCheckReporter report, const CheckSetup& setup) {
    try {
        std::thread(update_check_thread, std::move(report), setup).detach();
    } catch (const std::exception& error) {
        fail_to_start("verificação de atualização", error);
    }
}

void spawn_update_install(ReleaseInfo release, UpdateInstallReporter report) {
    try {
        std::thread(update_install_thread, std::move(release), std::move(report)).detach();
    } catch (const std::exception& error) {
        fail_to_start("instalação de atualização", error);
    }
}

}  // namespace brindova::updater
