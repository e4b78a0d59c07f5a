// Downloading, unpacking and starting the apply script, against a local HTTPS
// server whose certificate comes from a test authority.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <string>
#include <vector>

#include "updater/update_install.h"
#include "updater/update_workers.h"
#include "updater_test_support.h"
#include "zip_builder.h"

namespace brindova::updater {
namespace {

using testing::build_zip;
using testing::read_file;
using testing::TempDir;
using testing::TestHttpsServer;
using testing::write_file;

// Runs download_and_install_update against the test server and temporary folders; starting a
// process is replaced by recording the command, so no script is ever run.
class InstallOverHttps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << "test HTTPS server did not start";
        // The Windows package rules apply on any host, so the script checked is the cmd form.
        setup.package = platform::WINDOWS_UPDATE_PACKAGE;
        setup.trusted_ca_file = server.trusted_ca();
        // The temporary folder and the running executable are injected so tests know every path;
        // the executable sits under a folder name containing a space.
        setup.temp_folder = [this]() -> Result<std::filesystem::path> { return temp.path(); };
        setup.running_executable = [this]() -> Result<std::filesystem::path> {
            return app.path() / "Meu Jogo" / "brindova.exe";
        };
        setup.process_id = [] { return std::uint64_t{4242}; };
        // Records each command and reports success, so tests can count starts and inspect the
        // program, arguments and environment.
        setup.start_process = [this](const platform::DetachedCommand& command) -> Status {
            started.push_back(command);
            return ok_status();
        };
    }

    // Every install offers version 0.2.0; only the package URL changes between calls.
    Status install(const std::string& url) { return download_and_install_update({"0.2.0", url}, setup); }

    // The folder the tests expect the package to be unpacked into, under the injected temporary
    // folder.
    std::filesystem::path update_folder() const { return temp.path() / "brindova_update"; }

    TestHttpsServer server;
    TempDir temp;
    TempDir app;
    InstallSetup setup;
    std::vector<platform::DetachedCommand> started;
};

TEST_F(InstallOverHttps, GoodPackageIsUnpackedAndItsScriptStarted) {
    // A file from an earlier run must be gone afterwards, so the folder is emptied before
    // unpacking.
    write_file(update_folder() / "stale.txt", "from an earlier run");
    // The entries sit under a top-level folder, yet the executable is expected directly in the
    // update folder, so that leading folder is dropped on unpacking.
    server.serve("pkg.zip", build_zip({{"Brindova/brindova.exe", "new program"},
                                       {"Brindova/WebView2Loader.dll", "loader"}}));
    const Status installed = install(server.url("/pkg.zip"));
    ASSERT_TRUE(installed) << installed.error().message;

    EXPECT_FALSE(std::filesystem::exists(update_folder() / "stale.txt"));
    EXPECT_EQ(read_file(update_folder() / "brindova.exe"), "new program");
    const std::filesystem::path script = update_folder() / "apply_update.cmd";
    const std::string text = read_file(script);
    // The loader copy line appears because this package contains the loader library; its output is
    // muted and every script line ends in CRLF.
    EXPECT_NE(text.find("copy /Y \"%BRINDOVA_UPDATE_NEW_LOADER%\" \"%BRINDOVA_UPDATE_LOADER_TARGET%\" >nul 2>&1\r\n"),
              std::string::npos)
        << text;
    // The script's last step restarts the program from its original path.
    EXPECT_TRUE(text.ends_with("start \"\" \"%BRINDOVA_UPDATE_RUNNING_EXECUTABLE%\"\r\n")) << text;

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "cmd");
    // The script path goes to cmd /C as one argument, while the file paths reach the script
    // through the environment.
    EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"/C", script.string()}));
    // Compared element by element, so the order of the variables is part of what is tested.
    EXPECT_EQ(started[0].environment,
              (std::vector<std::pair<std::string, std::string>>{
                  {"BRINDOVA_UPDATE_NEW_EXECUTABLE", (update_folder() / "brindova.exe").string()},
                  {"BRINDOVA_UPDATE_RUNNING_EXECUTABLE", (app.path() / "Meu Jogo" / "brindova.exe").string()},
                  {"BRINDOVA_UPDATE_NEW_LOADER", (update_folder() / "WebView2Loader.dll").string()},
                  {"BRINDOVA_UPDATE_LOADER_TARGET", (app.path() / "Meu Jogo" / "WebView2Loader.dll").string()}}));
}

// A symbolic link planted at the update folder's path must not lead the install into the folder it
// points to.
TEST_F(InstallOverHttps, UpdateFolderPlantedAsALinkIsReplacedByAPrivateFolder) {
    TempDir elsewhere;
    write_file(elsewhere.path() / "keep.txt", "not ours to remove");
    std::filesystem::create_directory_symlink(elsewhere.path(), update_folder());
    server.serve("pkg.zip", build_zip({{"brindova.exe", "new program"}}));
    ASSERT_TRUE(install(server.url("/pkg.zip")));

    // The link is replaced by a real folder: its target keeps its file and gets no executable, and
    // the new folder is open to its owner only.
    EXPECT_FALSE(std::filesystem::is_symlink(update_folder()));
    EXPECT_EQ(read_file(elsewhere.path() / "keep.txt"), "not ours to remove");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "brindova.exe"));
    EXPECT_EQ(std::filesystem::status(update_folder()).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(InstallOverHttps, PackageWithoutLoaderLibraryGivesTheScriptWithoutTheLoaderCopy) {
    server.serve("pkg.zip", build_zip({{"brindova.exe", "new program"}}));
    ASSERT_TRUE(install(server.url("/pkg.zip")));
    const std::string text = read_file(update_folder() / "apply_update.cmd");
    // Eight newline-terminated lines is the script's length without the loader copy; any line
    // added to the script changes this count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
    EXPECT_EQ(text.find("%BRINDOVA_UPDATE_NEW_LOADER%"), std::string::npos);
    ASSERT_EQ(started.size(), 1u);
    // Without the loader library, only the two executable variables are passed.
    EXPECT_EQ(started[0].environment.size(), 2u);
}

// Plain http, a redirect to http and a 404 all fail before anything starts; a redirect to https
// then succeeds, so the refusal depends on the scheme, not on redirecting.
TEST_F(InstallOverHttps, RequestFailuresAndRefusedAddresses) {
    server.serve("pkg.zip", build_zip({{"brindova.exe", "new program"}}));
    std::string plain = server.url("/pkg.zip");
    plain.replace(0, 5, "http");
    const std::string cases[] = {
        plain,                                      // an http address
        server.url("/redirect?to=" + plain),        // a redirect to http
        server.url("/status/404"),                  // an error status
    };
    for (const std::string& url : cases) {
        const Status installed = install(url);
        ASSERT_FALSE(installed) << url;
        EXPECT_TRUE(installed.error().message.starts_with("Falha ao baixar atualização: "))
            << url << ": " << installed.error().message;
    }
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(install(server.url("/redirect?to=" + server.url("/pkg.zip"))));
}

TEST_F(InstallOverHttps, UntrustedCertificateIsRefused) {
    // Trusting an authority that did not sign the server's certificate must fail the download.
    setup.trusted_ca_file = server.other_ca();
    const Status installed = install(server.url("/pkg.zip"));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().message.starts_with("Falha ao baixar atualização: "))
        << installed.error().message;
}

// A stall before the response head fails as a download failure, while a stall in the body fails
// with the reading prefix, so the two phases can be told apart.
TEST_F(InstallOverHttps, TimeLimitBeforeTheHeadAndWhileReadingTheBody) {
    setup.timeout_secs = 1;
    const Status head = install(server.url("/stall-head"));
    ASSERT_FALSE(head);
    EXPECT_TRUE(head.error().message.starts_with("Falha ao baixar atualização: ")) << head.error().message;
    // Raised so that the head still arrives in time on a busy machine and only the body stalls.
    setup.timeout_secs = 3;  // room for the head to arrive on a busy machine
    const Status body = install(server.url("/stall-body"));
    ASSERT_FALSE(body);
    EXPECT_TRUE(body.error().message.starts_with("Erro lendo download: ")) << body.error().message;
}

TEST_F(InstallOverHttps, EncryptedEntryAndMissingExecutable) {
    // One encrypted entry fails the whole archive even though the executable entry itself is
    // readable.
    server.serve("encrypted.zip", build_zip({{"brindova.exe", "program"}, {"x/notes.txt", "s", true}}));
    server.serve("loader-only.zip", build_zip({{"WebView2Loader.dll", "loader"}}));
    const Status encrypted = install(server.url("/encrypted.zip"));
    ASSERT_FALSE(encrypted);
    EXPECT_TRUE(encrypted.error().message.starts_with("Erro no ZIP: ")) << encrypted.error().message;
    const Status loader_only = install(server.url("/loader-only.zip"));
    ASSERT_FALSE(loader_only);
    // The loader library is still written before the missing executable is reported, so the file
    // remains in the update folder.
    EXPECT_EQ(loader_only.error().message, "brindova.exe não encontrado no ZIP.");
    EXPECT_TRUE(std::filesystem::exists(update_folder() / "WebView2Loader.dll"));
}

// A 64 KiB package whose executable inflates to 64 MiB, against a limit of
// 8 MiB: writing stops there and the half-written file goes.
TEST_F(InstallOverHttps, ZipBombIsRefusedAndLeavesNoFileBehind) {
    // 8 * 1024 * 1024 is 8388608, the number the error message quotes.
    setup.unpack_limits.max_unpacked_bytes = 8 * 1024 * 1024;
    const Status installed = install(server.url("/zip-bomb?name=brindova.exe&mib=64"));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "Erro gravando brindova.exe: o pacote passa de 8388608 bytes descompactados");
    // The folder is kept but left empty, so no half-written executable remains.
    ASSERT_TRUE(std::filesystem::is_directory(update_folder()));
    EXPECT_TRUE(std::filesystem::is_empty(update_folder()));
    EXPECT_TRUE(started.empty());

    // Reporting the reserve plus 1 MiB of free space lets the free-space check fail long before 64
    // MiB are written, even under the normal size limit.
    setup.unpack_limits.free_space = [](const std::filesystem::path&) -> Result<std::uint64_t> {
        return FREE_SPACE_RESERVE + 1024 * 1024;
    };
    setup.unpack_limits.max_unpacked_bytes = UNPACKED_SIZE_LIMIT;
    const Status no_room = install(server.url("/zip-bomb?name=brindova.exe&mib=64"));
    ASSERT_FALSE(no_room);
    EXPECT_EQ(no_room.error().message, "Erro gravando brindova.exe: espaço livre insuficiente na pasta de atualização");
    EXPECT_TRUE(std::filesystem::is_empty(update_folder()));
}

// A stored archive of exactly `size` bytes holding the executable.
std::string archive_of_size(std::size_t size) {
    // Measures the archive overhead around a 1000-byte entry, then sizes the payload so the total
    // equals size; with an overhead of 100, the payload is size - 100. size must be at least the
    // overhead.
    const std::string probe = build_zip({{"brindova.exe", std::string(1000, 'x'), false, true}});
    const std::size_t overhead = probe.size() - 1000;
    return build_zip({{"brindova.exe", std::string(size - overhead, 'x'), false, true}});
}

// An archive of exactly UPDATE_DOWNLOAD_LIMIT bytes installs. One byte more is cut off, and the
// truncated archive fails as an invalid ZIP rather than as a download error.
TEST_F(InstallOverHttps, BodyIsCutAfterOneHundredMebibytes) {
    const std::string exact = archive_of_size(UPDATE_DOWNLOAD_LIMIT);
    ASSERT_EQ(exact.size(), UPDATE_DOWNLOAD_LIMIT);
    server.serve("exact.zip", exact);
    const Status whole = install(server.url("/exact.zip"));
    EXPECT_TRUE(whole) << whole.error().message;

    server.serve("longer.zip", archive_of_size(UPDATE_DOWNLOAD_LIMIT + 1));
    const Status cut = install(server.url("/longer.zip"));
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().message.starts_with("ZIP inválido: ")) << cut.error().message;
}

}  // namespace
}  // namespace brindova::updater

namespace brindova::updater {
namespace {

// The worker downloads from a port that refuses connections, so it fails at once; the callback
// must run exactly once, on a thread other than the test's.
TEST(InstallWorker, ReportsOnceFromItsOwnThread) {
    const testing::RefusingPort refusing;
    std::mutex mutex;
    std::vector<UpdateInstallReport> reports;
    std::thread::id reporter;
    // Only the worker's copy of the callback holds this; once it is gone the
    // worker has let go of the callback and cannot report again.
    auto held_by_worker = std::make_shared<int>(0);
    // Expires only when the worker drops its copy of the callback, which is how the test knows the
    // worker has finished.
    const std::weak_ptr<int> worker_holds = held_by_worker;
    spawn_update_install({"0.2.0", "http://127.0.0.1:" + std::to_string(refusing.port()) +
                                       "/brindova-0.2.0-linux-x86_64.zip"},
                         [&, token = std::move(held_by_worker)](UpdateInstallReport report) {
                             // The mutex orders the worker's writes before the test's reads after
                             // the wait.
                             std::lock_guard lock(mutex);
                             reports.push_back(std::move(report));
                             reporter = std::this_thread::get_id();
                         });
    ASSERT_TRUE(testing::wait_until([&] { return worker_holds.expired(); }, std::chrono::seconds(30)))
        << "the install worker did not end";
    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reporter, std::this_thread::get_id());
    const auto* failed = std::get_if<InstallFailed>(&reports[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->message.starts_with("Falha ao baixar atualização: ")) << failed->message;
}

}  // namespace
}  // namespace brindova::updater
