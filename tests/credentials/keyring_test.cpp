// Saved logins with a real Secret Service: gnome-keyring on a private session
// bus in a temporary folder, never the user's own keyring or bus. Each run of
// the program is a process of its own (saved_logins_run), as at start-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brindova {
namespace {

using namespace std::chrono_literals;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Starts `argv` with `environment`, its output appended to `log` and its
// input read from `input` (else /dev/null). Nothing when it cannot start.
std::optional<pid_t> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::filesystem::path& log, const std::optional<std::filesystem::path>& input = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = input ? input->string() : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return std::nullopt;
    return pid;
}

// The exit status, or nothing when the process had not ended by the limit
// (it is killed then).
std::optional<int> wait_exit(pid_t pid, std::chrono::seconds limit = 120s) {
    int status = 0;
    const bool ended = wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void end_process(std::optional<pid_t>& pid) {
    if (!pid) return;
    ::kill(*pid, SIGCONT);
    ::kill(*pid, SIGTERM);
    if (!wait_exit(*pid, 20s)) ADD_FAILURE() << "process " << *pid << " did not end";
    pid.reset();
}

// A session bus of its own, without service activation (so that nothing is
// started behind the test's back), and gnome-keyring on it. The destructor
// ends both daemons and removes the folder, also when a test fails.
class PrivateKeyring {
public:
    PrivateKeyring() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindova-keyring-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
        for (const char* folder : {"data-home", "config-home", "home", "runtime"}) {
            std::filesystem::create_directories(root / folder);
        }
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        std::ofstream(root / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (root / "bus").string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        bus_ = spawn({"dbus-daemon", "--nofork", "--config-file=" + (root / "bus.conf").string()}, environment(),
                     root / "bus.log");
        bus_ready = bus_ && wait_for([&] { return std::filesystem::exists(root / "bus"); });
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;
    ~PrivateKeyring() {
        end_process(keyring_);
        end_process(bus_);
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + (root / "home").string(),
                "XDG_DATA_HOME=" + (root / "data-home").string(),
                "XDG_CONFIG_HOME=" + (root / "config-home").string(),
                "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "bus").string(),
                "PATH=/usr/bin:/bin"};
    }

    // With `unlock`, the login keyring is made (or opened) with a password
    // and becomes the default; without, the keyring daemon holds no keyring.
    bool start_keyring(bool unlock) {
        std::ofstream(root / "keyring-password") << (unlock ? "keyring-password" : "");
        std::vector<std::string> argv = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
        if (unlock) argv.push_back("--unlock");
        keyring_ = spawn(argv, environment(), root / "keyring.log",
                         unlock ? std::optional(root / "keyring-password") : std::nullopt);
        return keyring_ && wait_for([&] { return bus_call({"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus.NameHasOwner",
                                                          "org.freedesktop.secrets"}) == "(true,)\n"; });
    }
    void stop_keyring() { end_process(keyring_); }
    void pause_keyring() { ::kill(*keyring_, SIGSTOP); }
    void resume_keyring() { ::kill(*keyring_, SIGCONT); }

    // gdbus call DEST PATH METHOD ARGS... on the private bus; its output.
    std::string bus_call(const std::vector<std::string>& call) const {
        const std::filesystem::path out = root / "gdbus.out";
        std::filesystem::remove(out);
        std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", call[0], "--object-path", call[1],
                                         "--method", call[2]};
        argv.insert(argv.end(), call.begin() + 3, call.end());
        auto pid = spawn(argv, environment(), out);
        if (!pid || wait_exit(*pid, 30s) != 0) return "";
        return read_file(out);
    }

    std::string keyring_log() const { return read_file(root / "keyring.log"); }

    std::filesystem::path root;
    bool bus_ready = false;

private:
    std::optional<pid_t> bus_;
    std::optional<pid_t> keyring_;
};

struct ProgramRun {
    std::optional<int> exit;
    std::string output;  // the entries, then anything said on stderr
};

class SavedLoginsWithKeyring : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(keyring_.bus_ready) << read_file(keyring_.root / "bus.log"); }

    ProgramRun run_program(std::vector<std::string> args = {}) {
        const std::filesystem::path log = keyring_.root / ("run-" + std::to_string(++runs_) + ".log");
        args.insert(args.begin(), SAVED_LOGINS_RUN);
        auto pid = spawn(args, keyring_.environment(), log);
        if (!pid) return {};
        ProgramRun run;
        run.exit = wait_exit(*pid);
        run.output = read_file(log);
        return run;
    }

    void expect_no_plain_password_in_the_data_folder() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(keyring_.root / "data-home")) {
            if (!entry.is_regular_file()) continue;
            const std::string text = read_file(entry.path());
            for (const char* password : {"senha-da-ana", "senha-da-bia"}) {
                EXPECT_EQ(text.find(password), std::string::npos) << entry.path();
            }
        }
    }

    PrivateKeyring keyring_;
    std::filesystem::path key_file_ = keyring_.root / "data-home" / "brindova" / "data-protection.key";
    int runs_ = 0;
};

TEST_F(SavedLoginsWithKeyring, KeyLivesInTheOpenKeyringAndSavingNeverWaitsOnIt) {
    ASSERT_TRUE(keyring_.start_keyring(true)) << keyring_.keyring_log();
    const ProgramRun first = run_program({"1", "https://a.example", "ana", "senha-da-ana"});
    EXPECT_EQ(first.exit, 0);
    EXPECT_EQ(first.output, "");
    EXPECT_FALSE(std::filesystem::exists(key_file_));

    // Keys are taken at start-up; a save afterwards must not ask the service
    // anything. A stopped keyring would make such a call wait, then fail over
    // to a key file.
    const std::filesystem::path go = keyring_.root / "go";
    const std::filesystem::path log = keyring_.root / "paused-run.log";
    auto pid = spawn({SAVED_LOGINS_RUN, "--pause-until", go.string(), "2", "https://b.example", "bia", "senha-da-bia"},
                     keyring_.environment(), log);
    ASSERT_TRUE(pid);
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(go.string() + ".loaded"); })) << read_file(log);
    keyring_.pause_keyring();
    std::ofstream(go) << "go";
    const std::optional<int> paused_exit = wait_exit(*pid);
    keyring_.resume_keyring();
    EXPECT_EQ(paused_exit, 0);
    EXPECT_EQ(read_file(log), "1 https://a.example ana senha-da-ana\n");
    EXPECT_FALSE(std::filesystem::exists(key_file_));

    const ProgramRun third = run_program();
    EXPECT_EQ(third.output, "1 https://a.example ana senha-da-ana\n2 https://b.example bia senha-da-bia\n");
    expect_no_plain_password_in_the_data_folder();
    EXPECT_EQ(keyring_.keyring_log().find("prompt"), std::string::npos) << keyring_.keyring_log();
}

// The unlock prompt cannot be shown on this bus (no prompter), which is what
// a cancelled prompt looks like to the program.
TEST_F(SavedLoginsWithKeyring, LockedKeyringKeepsItsEntriesUntilItOpensAgain) {
    ASSERT_TRUE(keyring_.start_keyring(true)) << keyring_.keyring_log();
    EXPECT_EQ(run_program({"1", "https://a.example", "ana", "senha-da-ana"}).output, "");
    ASSERT_NE(keyring_.bus_call({"org.freedesktop.secrets", "/org/freedesktop/secrets",
                                 "org.freedesktop.Secret.Service.Lock",
                                 "['/org/freedesktop/secrets/collection/login']"}),
              "");

    const ProgramRun locked = run_program({"2", "https://b.example", "bia", "senha-da-bia"});
    EXPECT_EQ(locked.exit, 0);
    EXPECT_NE(locked.output.find("O chaveiro do sistema continua trancado"), std::string::npos) << locked.output;
    EXPECT_NE(locked.output.find("Senhas salvas que não abrem com as chaves disponíveis agora: 1;"), std::string::npos)
        << locked.output;
    EXPECT_NE(locked.output.find("1 https://a.example ana (sealed)\n"), std::string::npos) << locked.output;
    // The new login is sealed with a key file meanwhile; the keyring's key is not replaced.
    EXPECT_TRUE(std::filesystem::is_regular_file(key_file_));
    expect_no_plain_password_in_the_data_folder();

    keyring_.stop_keyring();
    ASSERT_TRUE(keyring_.start_keyring(true)) << keyring_.keyring_log();
    const ProgramRun unlocked = run_program();
    EXPECT_EQ(unlocked.output, "1 https://a.example ana senha-da-ana\n2 https://b.example bia senha-da-bia\n");
}

// Storing a key where the service has no keyring yet would ask the user to
// make one; the program uses a key file instead and shows no prompt.
TEST_F(SavedLoginsWithKeyring, NoKeyringYetMeansAKeyFileAndNoPrompt) {
    ASSERT_TRUE(keyring_.start_keyring(false)) << keyring_.keyring_log();
    const ProgramRun first = run_program({"1", "https://a.example", "ana", "senha-da-ana"});
    EXPECT_EQ(first.exit, 0);
    EXPECT_EQ(first.output, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(key_file_));
    EXPECT_EQ(run_program().output, "1 https://a.example ana senha-da-ana\n");
    EXPECT_EQ(keyring_.keyring_log().find("prompt"), std::string::npos) << keyring_.keyring_log();
    expect_no_plain_password_in_the_data_folder();
}

}  // namespace
}  // namespace brindova
