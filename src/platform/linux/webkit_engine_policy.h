#pragma once

#include <string>

namespace brindova::platform::linux_gtk {

// Process-wide choices for the web engine, made once by probing the machine.
struct WebEnginePolicy {
    // The web-process sandbox (bubblewrap) aborts the program where it cannot
    // create its namespaces, so it is on only where a trial run works.
    bool sandbox = false;
    // Why the sandbox is off; empty when it is on.
    std::string sandbox_off_reason;
    // Compositing through GL costs several times the CPU where GL is
    // rendered in software, so acceleration is off without a GPU; with one,
    // WebKit's own default stands.
    bool acceleration_off = true;
};

WebEnginePolicy probe_web_engine_policy();

}  // namespace brindova::platform::linux_gtk
