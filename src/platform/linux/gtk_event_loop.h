#pragma once

#include <glib.h>

#include <memory>

#include "common/result.h"
#include "platform/event_loop.h"

namespace brindova::platform::linux_gtk {

// Initialises GTK on the calling thread (the main thread) and makes the loop
// that drives the default GLib main context. Without `toolkit_gl`, GDK starts
// without GL, which costs tens of milliseconds where nothing draws with it.
Result<std::unique_ptr<EventLoop>> create_gtk_event_loop(bool toolkit_gl);

}  // namespace brindova::platform::linux_gtk
