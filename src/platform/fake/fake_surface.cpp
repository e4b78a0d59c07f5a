/*
 * Keeps a real pixel buffer: resize reallocates it zeroed and bumps the generation, and present
 * snapshots the buffer and size for the test.
 */
#include "platform/fake/fake_surface.h"

#include <utility>

namespace brindova::platform::fake {

FakeSurface::FakeSurface(std::shared_ptr<Window> window) : window_(std::move(window)) {}

Status FakeSurface::resize(PhysicalSize size) {
    // Counted before the injected failure, so failed resizes count too.
    ++resize_count_;
    if (resize_error_) return make_error(*resize_error_);
    if (size.width == 0 || size.height == 0) {
        return make_error("surface size must not be zero");
    }
    size_ = size;
    // Widening to size_t first keeps the product from wrapping in 32 bits; 4x3 gives 12 zero
    // pixels.
    pixels_.assign(static_cast<std::size_t>(size.width) * size.height, 0u);
    ++generation_;
    return ok_status();
}

Status FakeSurface::present(std::span<const PixelRect> damaged) {
    ++present_count_;
    if (present_error_) return make_error(*present_error_);
    last_damage_.assign(damaged.begin(), damaged.end());
    presented_ = pixels_;
    presented_size_ = size_;
    return ok_status();
}

}  // namespace brindova::platform::fake
