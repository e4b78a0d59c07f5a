#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"
#include "platform/geometry.h"

namespace brindova::platform {

// A pixel buffer attached to a window: 32-bit pixels whose bytes, from the
// lowest address up, are blue, green, red and alpha; rows from the top with
// no padding (stride = width).
class Surface {
public:
    virtual ~Surface() = default;

    // Zero by zero until the first resize.
    virtual PhysicalSize size() const = 0;
    virtual Status resize(PhysicalSize size) = 0;
    virtual std::span<std::uint32_t> pixels() = 0;
    // Shows the buffer in the window. `damaged` names the parts that changed
    // since the last present; empty means the whole buffer.
    virtual Status present(std::span<const PixelRect> damaged = {}) = 0;
};

}  // namespace brindova::platform
