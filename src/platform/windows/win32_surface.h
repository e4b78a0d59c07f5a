#pragma once

#include <memory>

#include "common/result.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace brindova::platform::win32 {

// A pixel buffer presented to the main window with GDI.
Result<std::unique_ptr<Surface>> create_gdi_surface(std::shared_ptr<Window> window);

}  // namespace brindova::platform::win32
