// Runs one hostile case of the self-update path or the link opener against
// the local test server and prints its outcome and duration, so that its
// peak memory can be measured from outside:
//   /usr/bin/time -v build/tests/updater/updater_limits_probe <case>
// Cases: good-feed, feed-gzip-bomb, feed-gzip-string, feed-endless,
// feed-endless-string, feed-many-releases, feed-many-assets,
// feed-http-redirect, zip-bomb, link-flood.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "updater/update_check.h"
#include "updater/update_install.h"
#include "updater_test_support.h"
#include "webview_manager/external_link_queue.h"
#include "webview_manager/external_url.h"

namespace brindova::updater {
namespace {

using Clock = std::chrono::steady_clock;

// URL-encoded so it can be placed in a query string as the prefix of an endless body.
const std::string RELEASE_START = "%5B%7B%22tag_name%22%3A%22";  // [{"tag_name":"

// Maps the report to a short text: a failure with its message, an available version, or up to date
// when neither alternative holds.
std::string describe(const UpdateCheckReport& report) {
    if (const auto* failed = std::get_if<CheckFailed>(&report)) return "failed: " + failed->message;
    if (const auto* available = std::get_if<CheckAvailable>(&report)) return "available " + available->release.version;
    return "up to date";
}

// Every check talks to the same test server over HTTPS with its CA, so only the feed path differs
// between cases.
std::string check(const testing::TestHttpsServer& server, const std::string& path) {
    CheckSetup setup;
    setup.feed_url = server.url(path);
    setup.trusted_ca_file = server.trusted_ca();
    return describe(check_for_update(setup));
}

// Requests a generated zip from the server with the package's executable name and mib=6144 in the
// query, while the process start is replaced by a no-op success. The outcome also counts the
// entries left in the update folder after the run.
std::string install_bomb(const testing::TestHttpsServer& server) {
    testing::TempDir temp;
    InstallSetup setup;
    setup.trusted_ca_file = server.trusted_ca();
    setup.temp_folder = [&]() -> Result<std::filesystem::path> { return temp.path(); };
    setup.start_process = [](const platform::DetachedCommand&) { return ok_status(); };
    const std::string name(setup.package.executable_name);
    const Status installed = download_and_install_update({"9.9.9", server.url("/zip-bomb?name=" + name + "&mib=6144")}, setup);
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.path() / UPDATE_FOLDER_NAME)) {
        ++left;
    }
    return (installed ? std::string("installed") : "failed: " + installed.error().message) + "; files left: " +
           std::to_string(left);
}

// Reads the Threads line of /proc/self/status, skipping its eight-character label; -1 when no such
// line is found.
int thread_count() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    }
    return -1;
}

// 520 links at once to an opener that takes 20 ms, as starting a browser does.
std::string link_flood() {
    auto opened = std::make_shared<std::atomic<int>>(0);
    // Each open sleeps 20 ms and then counts itself; the lambda holds the shared pointer, so the
    // counter lives as long as any queued call can reach it.
    const platform::UrlOpener queued = make_queued_url_opener([opened](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++*opened;
        return ok_status();
    }).open;
    // The highest thread count seen while queuing shows whether the flood of links grows the
    // number of threads.
    int most_threads = 0;
    for (int i = 0; i < 520; ++i) {
        open_external_url("https://a.test/popup/" + std::to_string(i), queued);
        most_threads = std::max(most_threads, thread_count());
    }
    // With 520 links at 20 ms each, opening all of them one at a time would take 10.4 s, so after
    // this 2 s wait a count below 520 may come from time running out as well as from links the
    // queue did not keep.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return "opener started " + std::to_string(opened->load()) + " times; most threads " +
           std::to_string(most_threads);
}

int run(const std::string& name) {
    testing::TestHttpsServer server;
    if (!server.started()) {
        std::fprintf(stderr, "test server did not start\n");
        return 2;
    }
    // The one file served; the good-feed case asks for it under the /gzip/ route.
    server.serve("releases.json", R"([{"tag_name":"v0.2.0","draft":false,"prerelease":false,"assets":[]}])");
    std::string plain = server.url("/releases.json");
    plain.replace(0, 5, "http");
    // Timing starts once the server is up, so only the case itself is measured.
    const auto start = Clock::now();
    std::string outcome;
    if (name == "good-feed") outcome = check(server, "/gzip/releases.json");
    else if (name == "feed-gzip-bomb") outcome = check(server, "/gzip-endless?prefix=%5B&fill=%20");
    else if (name == "feed-gzip-string") outcome = check(server, "/gzip-endless?prefix=" + RELEASE_START + "&fill=a");
    else if (name == "feed-endless") outcome = check(server, "/endless?prefix=%5B&fill=%20");
    else if (name == "feed-endless-string") outcome = check(server, "/endless?prefix=" + RELEASE_START + "&fill=a");
    else if (name == "feed-many-releases") {
        // ["",false,false], without end: the smallest releases the reader keeps
        outcome = check(server, "/gzip-endless?prefix=%5B&fill=%5B%22%22%2Cfalse%2Cfalse%5D%2C");
    } else if (name == "feed-many-assets") {
        // one release whose assets ["",""], never end
        outcome = check(server, "/gzip-endless?prefix=%5B%5B%22v1.0%22%2Cfalse%2Cfalse%2C%5B&fill=%5B%22%22%2C%22%22%5D%2C");
    } else if (name == "feed-http-redirect") outcome = check(server, "/redirect?to=" + plain);
    else if (name == "zip-bomb") outcome = install_bomb(server);
    else if (name == "link-flood") outcome = link_flood();
    else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return 2;
    }
    // Elapsed time in milliseconds on a steady clock, which wall-clock changes cannot affect.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::printf("%s: %s (%lld ms)\n", name.c_str(), outcome.c_str(), static_cast<long long>(ms));
    return 0;
}

}  // namespace
}  // namespace brindova::updater

// Exactly one argument names the case; exit code 2 marks a usage error here and, in run, a server
// that did not start or an unknown case.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <case>\n", argv[0]);
        return 2;
    }
    return brindova::updater::run(argv[1]);
}
