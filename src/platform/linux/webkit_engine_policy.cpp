/*
 * Gathers facts about the machine and its environment and turns them into the web engine's
 * process-wide policy: whether the bubblewrap sandbox is on, why it is off, and whether
 * accelerated compositing is off. settle_bus_environment runs first and rewrites the D-Bus
 * variables. WebEngineProbe's constructor then reads the quick facts at once and starts a trial
 * run of bwrap, on a thread of its own where one can be had. policy() waits for that trial on its
 * first call and caches the decision. The decide_ functions only map facts to choices and touch
 * nothing else.
 */
#include "platform/linux/webkit_engine_policy.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/printable_text.h"

namespace brindova::platform::linux_gtk {
namespace {

// Where WebKit looks for the D-Bus proxy it starts beside a sandboxed page.
constexpr const char* DBUS_PROXY_PATH = "/usr/bin/xdg-dbus-proxy";

// [SECTION] facts

bool has_gpu_render_node() {
    // Any entry under /dev/dri whose name starts with renderD counts as a GPU; a folder that is
    // absent or unreadable counts as none.
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (dir == nullptr) return false;
    bool found = false;
    while (const gchar* name = g_dir_read_name(dir)) {
        if (std::string_view(name).starts_with("renderD")) {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

bool gl_forced_to_software() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // The variable forces software when it is set and is not "0": "1" and "true" count, while ""
    // and "0" do not.
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

bool has_stray_flatpak_info() {
    // The file alone, without FLATPAK_ID, counts as stray; when both are present the result is
    // false.
    return g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) && std::getenv("FLATPAK_ID") == nullptr;
}

// Opens a connection to the address without speaking D-Bus on it: what the
// proxy and the libraries need first is a socket that answers.
bool bus_answers(const char* address) {
    GError* error = nullptr;
    GIOStream* stream = g_dbus_address_get_stream_sync(address, nullptr, nullptr, &error);
    if (stream == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    // The stream is closed and released at once; only the fact that it opened is kept.
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
    return true;
}

BusState bus_state(const char* variable) {
    const char* address = std::getenv(variable);
    if (address == nullptr || *address == '\0') return BusState::Unset;
    // Counting this address as Answers makes decide_bus_environment keep it, so settling a second
    // time neither reports it nor rewrites it.
    if (std::string_view(address) == NO_BUS_ADDRESS) return BusState::Answers;  // settled before
    return bus_answers(address) ? BusState::Answers : BusState::Dead;
}

bool runtime_dir_bus_answers() {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
    gchar* socket = g_build_filename(runtime_dir, "bus", nullptr);
    // The path is escaped so that a runtime folder containing spaces or other special characters
    // still forms a valid unix:path address.
    gchar* escaped = g_dbus_address_escape_value(socket);
    const std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    g_free(socket);
    return bus_answers(address.c_str());
}

// A bus that WebKit will hand to the sandbox's D-Bus proxy, so the proxy
// must be there.
bool proxied_bus_present() {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A set session address decides alone, and only NO_BUS_ADDRESS means no proxied bus; the
    // accessibility and runtime-folder buses are not looked at in that case.
    if (session != nullptr && *session != '\0') return std::string_view(session) != NO_BUS_ADDRESS;
    const char* accessibility = std::getenv("AT_SPI_BUS_ADDRESS");
    return (accessibility != nullptr && *accessibility != '\0') || runtime_dir_bus_answers();
}

// [SECTION] the trial run of the sandbox

// The namespaces WebKit asks bubblewrap for when it starts a web process;
// where these work, the sandboxed web process starts too. The host's root is
// bound read-only and nothing is bound onto it, so the trial cannot leave a
// file anywhere (a mount point bwrap creates on a writable bind of / stays
// on the host).
struct SandboxTrial {
    std::vector<std::string> argv;
    std::vector<std::string> envp;
};

std::optional<SandboxTrial> prepare_sandbox_trial() {
    // Without bwrap on the search path no trial is possible, and the probe gives "bwrap not found"
    // as the reason.
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (bwrap == nullptr) return std::nullopt;
    SandboxTrial trial;
    // bwrap runs true inside the namespaces, so exit status 0 means bwrap could set them all up;
    // the -try options let the user and cgroup namespaces be skipped where the system lacks them.
    trial.argv = {bwrap, "--unshare-user-try", "--unshare-pid", "--unshare-ipc", "--unshare-net",
                  "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent", "--ro-bind", "/", "/",
                  "--proc", "/proc", "--dev", "/dev", "true"};
    g_free(bwrap);
    // The environment is copied here, on the calling thread, so the trial's thread never has to
    // read it.
    gchar** environment = g_get_environ();
    for (gchar** entry = environment; *entry != nullptr; ++entry) trial.envp.emplace_back(*entry);
    g_strfreev(environment);
    return trial;
}

// The pointers point into the strings, so `texts` must outlive the result and must not be resized;
// the trailing null ends the array as g_spawn expects.
std::vector<gchar*> as_c_strings(std::vector<std::string>& texts) {
    std::vector<gchar*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs on the probe's thread: it reads nothing of the process's environment,
// which the GUI thread may change meanwhile.
std::string run_sandbox_trial(SandboxTrial trial) {
    std::vector<gchar*> argv = as_c_strings(trial.argv);
    std::vector<gchar*> envp = as_c_strings(trial.envp);
    gint status = 0;
    gchar* errors = nullptr;
    GError* error = nullptr;
    // Standard output is discarded, while standard error is captured into `errors` so it can serve
    // as the reason.
    const gboolean spawned = g_spawn_sync(nullptr, argv.data(), envp.data(), G_SPAWN_STDOUT_TO_DEV_NULL,
                                          nullptr, nullptr, nullptr, &errors, &status, &error);
    std::string reason;
    // An empty result means bwrap ran and exited with 0; every failure leaves a non-empty reason,
    // because an empty stderr falls back to a fixed text.
    if (!spawned) {
        reason = error != nullptr ? error->message : "bwrap could not be started";
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
        reason = errors != nullptr ? g_strstrip(errors) : "bwrap failed";
        if (reason.empty()) reason = "bwrap failed";
    }
    if (error != nullptr) g_error_free(error);
    g_free(errors);
    return reason;
}

// Wraps a result that is already known in a future, so policy() waits on the same kind of object
// whether or not a thread ran.
std::future<std::string> ready(std::string reason) {
    std::promise<std::string> done;
    done.set_value(std::move(reason));
    return done.get_future();
}

}  // namespace

// [SECTION] decisions

bool pages_drawn_without_gl(bool gpu_render_node, bool gl_forced_software) {
    // Example: with no render node this is true whatever LIBGL_ALWAYS_SOFTWARE says; with a node
    // and LIBGL_ALWAYS_SOFTWARE=1 it is also true; only a node without forced software gives
    // false.
    return !gpu_render_node || gl_forced_software;
}

WebEnginePolicy decide_web_engine_policy(const WebEngineFacts& facts) {
    WebEnginePolicy policy;
    policy.acceleration_off = pages_drawn_without_gl(facts.gpu_render_node, facts.gl_forced_to_software);
    // A failed trial's reason takes precedence over the stray-file reason, so only one reason is
    // ever reported.
    if (!facts.sandbox_trial_failure.empty()) {
        policy.sandbox_off_reason = facts.sandbox_trial_failure;
    } else if (facts.stray_flatpak_info) {
        policy.sandbox_off_reason =
            "/.flatpak-info exists outside Flatpak, so WebKit would take this program for a Flatpak app";
    }
    // The flag is derived from the reason, so the two never disagree.
    policy.sandbox = policy.sandbox_off_reason.empty();
    return policy;
}

BusEnvironment decide_bus_environment(const BusFacts& facts) {
    BusEnvironment change;
    // For a dead session address, the runtime-folder socket is used if it answers; otherwise
    // NO_BUS_ADDRESS is written so that no library autolaunches a bus.
    if (facts.session == BusState::Dead) {
        change.session = facts.runtime_dir_bus_answers ? SessionBusChange::Unset : SessionBusChange::NoBus;
    } else if (facts.session == BusState::Unset && !facts.runtime_dir_bus_answers) {
        change.session = SessionBusChange::NoBus;
    }
    // A dead accessibility address is dropped, while an unset or answering one is left alone.
    change.drop_accessibility_address = facts.accessibility == BusState::Dead;
    return change;
}

// [SECTION] probing

void settle_bus_environment() {
    BusFacts facts;
    facts.session = bus_state("DBUS_SESSION_BUS_ADDRESS");
    // The runtime-folder socket is probed only when the session address does not answer, because
    // only then can it change the decision.
    if (facts.session != BusState::Answers) facts.runtime_dir_bus_answers = runtime_dir_bus_answers();
    facts.accessibility = bus_state("AT_SPI_BUS_ADDRESS");
    const BusEnvironment change = decide_bus_environment(facts);
    if (facts.session == BusState::Dead) {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        std::fprintf(stderr, "brindova: no session bus answers at %s; %s\n",
                     printable_text(address != nullptr ? address : "").c_str(),
                     change.session == SessionBusChange::Unset ? "using the one in $XDG_RUNTIME_DIR"
                                                               : "running without one");
    }
    // Keep leaves the variable untouched, including a NO_BUS_ADDRESS written by an earlier
    // settling.
    switch (change.session) {
        case SessionBusChange::Keep: break;
        case SessionBusChange::Unset: g_unsetenv("DBUS_SESSION_BUS_ADDRESS"); break;
        case SessionBusChange::NoBus: g_setenv("DBUS_SESSION_BUS_ADDRESS", NO_BUS_ADDRESS, TRUE); break;
    }
    if (change.drop_accessibility_address) g_unsetenv("AT_SPI_BUS_ADDRESS");
}

WebEngineProbe::WebEngineProbe() {
    facts_.gpu_render_node = has_gpu_render_node();
    facts_.gl_forced_to_software = gl_forced_to_software();
    facts_.stray_flatpak_info = has_stray_flatpak_info();
    // The facts are read in the constructor, so the probe sees the environment as
    // settle_bus_environment left it.
    std::optional<SandboxTrial> trial = prepare_sandbox_trial();
    if (!trial) {
        sandbox_trial_ = ready("bwrap not found");
    } else if (proxied_bus_present() && !g_file_test(DBUS_PROXY_PATH, G_FILE_TEST_IS_EXECUTABLE)) {
        sandbox_trial_ = ready(std::string(DBUS_PROXY_PATH) + " not found");
    } else {
        try {
            // std::async takes its own copy of the trial, so `trial` is still intact for the
            // fallback run below.
            sandbox_trial_ = std::async(std::launch::async, run_sandbox_trial, *trial);
        } catch (const std::system_error&) {
            // No thread to spare: the trial runs here instead.
            sandbox_trial_ = ready(run_sandbox_trial(std::move(*trial)));
        }
    }
}

const WebEnginePolicy& WebEngineProbe::policy() {
    if (!policy_) {
        // The first call blocks until the trial ends; a future's get() may be called only once, so
        // the decision is cached in policy_ and returned on every later call.
        facts_.sandbox_trial_failure = sandbox_trial_.get();
        policy_ = decide_web_engine_policy(facts_);
    }
    return *policy_;
}

}  // namespace brindova::platform::linux_gtk
