#pragma once

#include <glib.h>

#include <memory>

#include "common/result.h"
#include "platform/event_loop.h"

namespace brindova::platform::linux_gtk {

// Initialises GTK on the calling thread (the main thread) and makes the loop
// that drives the default GLib main context.
Result<std::unique_ptr<EventLoop>> create_gtk_event_loop();

}  // namespace brindova::platform::linux_gtk
