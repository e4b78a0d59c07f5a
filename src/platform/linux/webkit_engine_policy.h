#pragma once

#include <future>
#include <optional>
#include <string>

namespace brindova::platform::linux_gtk {

// Process-wide choices for the web engine.
struct WebEnginePolicy {
    // The web-process sandbox (bubblewrap) aborts the program where it cannot
    // start, so it is on only where a trial run works.
    bool sandbox = false;
    // Why the sandbox is off; empty when it is on.
    std::string sandbox_off_reason;
    // Compositing through GL costs several times the CPU where GL is
    // rendered in software, so acceleration is off without a GPU; with one,
    // WebKit's own default stands.
    bool acceleration_off = true;
};

// What the machine offers the engine.
struct WebEngineFacts {
    // Why a trial run of the sandbox's launcher failed; empty when it ran.
    std::string sandbox_trial_failure;
    // /.flatpak-info exists although the program is no Flatpak app: WebKit
    // then takes itself for one and cannot start its own sandbox.
    bool stray_flatpak_info = false;
    bool gpu_render_node = false;
    bool gl_forced_to_software = false;
};

WebEnginePolicy decide_web_engine_policy(const WebEngineFacts& facts);

// Pages are drawn without GL, so the toolkit needs no GL either.
bool pages_drawn_without_gl(bool gpu_render_node, bool gl_forced_to_software);

// The D-Bus buses that WebKit hands to the sandbox's D-Bus proxy. An address
// whose socket folder is gone makes the proxy's launcher fail, and WebKit
// then aborts the whole program; with no session bus at all, libraries
// autolaunch one whose daemons outlive the program.
enum class BusState { Unset, Answers, Dead };

struct BusFacts {
    BusState session = BusState::Unset;          // DBUS_SESSION_BUS_ADDRESS
    bool runtime_dir_bus_answers = false;        // $XDG_RUNTIME_DIR/bus
    BusState accessibility = BusState::Unset;    // AT_SPI_BUS_ADDRESS
};

enum class SessionBusChange {
    Keep,
    // Unset DBUS_SESSION_BUS_ADDRESS: the libraries find the bus in
    // $XDG_RUNTIME_DIR themselves.
    Unset,
    // Set it to NO_BUS_ADDRESS.
    NoBus,
};

struct BusEnvironment {
    SessionBusChange session = SessionBusChange::Keep;
    bool drop_accessibility_address = false;
};

// An address no library connects to and none autolaunches a bus for.
inline constexpr const char* NO_BUS_ADDRESS = "disabled:";

BusEnvironment decide_bus_environment(const BusFacts& facts);

// Looks at the buses named in the environment and replaces what cannot work;
// a dead session bus is reported on the standard error stream. Runs before
// the toolkit starts and before any thread, since it changes the environment.
void settle_bus_environment();

// The slow part of the probe (a trial run of bubblewrap) runs on a thread of
// its own, so the window can come up meanwhile; `policy` waits for it.
class WebEngineProbe {
public:
    // Reads the environment now; start it after the environment is settled.
    WebEngineProbe();
    const WebEnginePolicy& policy();
    // Known at once: no process is started for it.
    bool pages_without_gl() const {
        return pages_drawn_without_gl(facts_.gpu_render_node, facts_.gl_forced_to_software);
    }

private:
    std::future<std::string> sandbox_trial_;
    WebEngineFacts facts_;
    std::optional<WebEnginePolicy> policy_;
};

}  // namespace brindova::platform::linux_gtk
