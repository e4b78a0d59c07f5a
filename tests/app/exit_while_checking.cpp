// Closes the main window while the start-up release check reads a feed that
// trickles in from a loopback HTTPS server, then ends the process as the
// program's main does. The check runs on the real updater and HTTP client and
// keeps parsing releases to the last moment. The test passes when the process
// ends with status 0, with no sanitizer report and no exit handler run (the
// TLS library's would tear down its state under the check), long before the
// check's own time limit: nothing the check still uses is destroyed under it,
// and nothing waits for it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/process_end.h"
#include "config/isolated_folders.h"
#include "platform/fake/fake_backend.h"
#include "updater/update_check.h"
#include "updater/updater_test_support.h"

namespace brindova {
namespace {

namespace fake = platform::fake;

// One release older than the running program, sent again and again: each
// one goes through the feed's record reader and the release choice.
constexpr const char* OLD_RELEASE_FILL =
    "%7B%22tag_name%22%3A%22v0.0.1%22%2C%22draft%22%3Afalse%2C%22prerelease%22%3Afalse%7D%2C";

int fail(const char* why) {
    std::fprintf(stderr, "exit_while_checking: %s\n", why);
    return 1;
}

// The program's run, up to the point where main ends the process.
int close_while_checking() {
    testing::IsolatedFolders folders;
    updater::testing::TestHttpsServer server;
    if (!server.started()) return fail("the test HTTPS server did not start");

    updater::CheckSetup feed;
    feed.feed_url = server.url(std::string("/drip?ms=1&fill=") + OLD_RELEASE_FILL);
    feed.trusted_ca_file = server.trusted_ca();
    AppServices services;
    services.update_workers = UpdateWorkers::real(feed);
    services.url_opener = [](const std::string&) { return ok_status(); };

    bool closed_while_reading = false;
    fake::FakeBackend backend;
    backend.script_next_event_loop({
        // Opens the window and starts the release check.
        fake::loop_step::resumed(),
        [&](fake::FakeEventLoop& loop, platform::EventLoopHandler&) {
            const bool flowing = updater::testing::wait_until([&] { return server.drip_flowing(); },
                                                              std::chrono::seconds(20));
            // A check that reported has posted its event, which wakes the loop.
            closed_while_reading = flowing && loop.wake_count() == 0;
        },
        fake::loop_step::window_event(platform::CloseRequested{}),
    });
    const int status = run_app(backend, std::move(services));
    if (!closed_while_reading) return fail("the window did not close while the check was reading");
    return status;
}

}  // namespace
}  // namespace brindova

int main() {
    // Registered before any library's own: runs after theirs, had they run.
    std::atexit([] {
        std::fputs("exit_while_checking: the exit handlers ran under the running check\n", stderr);
        std::_Exit(3);
    });
    brindova::end_process(brindova::close_while_checking());
}
