#pragma once

#include <memory>

#include "common/result.h"
#include "platform/event_loop.h"

namespace brindova::platform::win32 {

// Makes the process aware of each monitor's DPI, joins the calling (main)
// thread to a single-threaded COM apartment, as WebView2 needs, and makes the
// Win32 message loop of that thread.
Result<std::unique_ptr<EventLoop>> create_win32_event_loop();

}  // namespace brindova::platform::win32
