/*
 * Builds the real update workers. Each start function spawns an updater task and gives it a
 * callback. The callback turns the updater's report variant into the matching app event and sends
 * it through a copy of the proxy. The `Overloaded` helper merges lambdas into one visitor for
 * `std::visit`.
 */
#include "app/update_workers_seam.h"

#include <utility>
#include <variant>

#include "updater/update_check.h"
#include "updater/update_workers.h"

namespace brindova {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Each check outcome maps to one event, and the release or message is moved across.
AppEvent to_app_event(updater::UpdateCheckReport report) {
    return std::visit(
        Overloaded{
            [](updater::CheckAvailable&& found) -> AppEvent {
                return app_event::UpdateAvailable{std::move(found.release)};
            },
            [](updater::CheckUpToDate&&) -> AppEvent { return app_event::UpToDate{}; },
            [](updater::CheckFailed&& failed) -> AppEvent {
                return app_event::UpdateCheckFailed{std::move(failed.message)};
            },
        },
        std::move(report));
}

AppEvent to_app_event(updater::UpdateInstallReport report) {
    return std::visit(
        Overloaded{
            [](updater::InstallStarted&&) -> AppEvent { return app_event::UpdateInstallStarted{}; },
            [](updater::InstallFailed&& failed) -> AppEvent {
                return app_event::UpdateInstallFailed{std::move(failed.message)};
            },
        },
        std::move(report));
}

}  // namespace

UpdateWorkers UpdateWorkers::real() { return real(updater::CheckSetup{}); }

// The setup is captured by value, so each later check still has it after the caller's copy is
// gone.
UpdateWorkers UpdateWorkers::real(const updater::CheckSetup& check_setup) {
    UpdateWorkers workers;
    // A report that arrives after the loop ended has nobody left to tell.
    workers.start_check = [check_setup](AppEventProxy proxy) {
        // The send result is ignored, as a report after the loop ended has no receiver.
        updater::spawn_update_check(
            [proxy](updater::UpdateCheckReport report) { (void)proxy.send_event(to_app_event(std::move(report))); },
            check_setup);
    };
    workers.start_install = [](ReleaseInfo release, AppEventProxy proxy) {
        updater::spawn_update_install(std::move(release), [proxy](updater::UpdateInstallReport report) {
            (void)proxy.send_event(to_app_event(std::move(report)));
        });
    };
    return workers;
}

}  // namespace brindova
