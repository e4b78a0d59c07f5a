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
    // The buffer's contents are undefined afterwards, even at the same size
    // and the same address.
    virtual Status resize(PhysicalSize size) = 0;
    virtual std::span<std::uint32_t> pixels() = 0;
    // Changes whenever the buffer may have lost what was last written to it
    // (every resize). Painting only what changed is sound while it stays the
    // same; a buffer's address says nothing, as a new one can take the old
    // one's place.
    virtual std::uint64_t generation() const = 0;
    // Shows the buffer in the window. `damaged` names the parts that changed
    // since the last present; empty means the whole buffer.
    virtual Status present(std::span<const PixelRect> damaged = {}) = 0;
};

}  // namespace brindova::platform
