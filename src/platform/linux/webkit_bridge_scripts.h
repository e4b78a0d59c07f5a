#pragma once

#include <string>

namespace brindova::platform::linux_gtk {

// The message handler lives in an isolated script world, so only scripts of
// that world can post to the program: frames of other origins cannot reach
// it. The top frame's page gets `window.ipc`, which hands its text to the
// isolated world through a DOM event.
inline constexpr const char* IPC_WORLD_NAME = "brindova-bridge";
inline constexpr const char* IPC_HANDLER_NAME = "ipc";

// Runs in the page's world: defines the frozen, non-writable `window.ipc`.
std::string page_world_bridge_script();
// Runs in the isolated world: forwards the page's texts to the handler as
// [sender origin, text].
std::string isolated_world_bridge_script();

}  // namespace brindova::platform::linux_gtk
