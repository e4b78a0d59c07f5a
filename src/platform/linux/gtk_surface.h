#pragma once

#include <memory>

#include "common/result.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace brindova::platform::linux_gtk {

// The pixel buffer of a main window created by this backend.
Result<std::unique_ptr<Surface>> create_gtk_surface(std::shared_ptr<Window> window);

}  // namespace brindova::platform::linux_gtk
