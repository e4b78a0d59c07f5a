/*
 * Keeps a CPU pixel buffer for a Win32 main window and hands it to that window for painting with
 * GDI. resize reallocates the buffer, fills it with the background colour and bumps a generation
 * counter. pixels exposes the buffer for drawing, and present passes the buffer, its size and the
 * damaged rectangles to the window. The window reads the buffer in place, so it is told to forget
 * it before each reallocation and when the surface is destroyed.
 */
#include "platform/windows/win32_surface.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/windows/win32_main_window.h"

namespace brindova::platform::win32 {
namespace {

constexpr std::uint32_t BACKGROUND_PIXEL = 0xFF0F1117u;

// The window paints straight from this buffer (no copy), so the window is
// told to forget it before it is reallocated or released.
class GdiSurface final : public Surface {
public:
    explicit GdiSurface(std::shared_ptr<Win32MainWindow> window) : window_(std::move(window)) {}
    ~GdiSurface() override { window_->forget_pixels(); }
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    PhysicalSize size() const override { return PhysicalSize{width_, height_}; }

    Status resize(PhysicalSize size) override {
        // Each side must fit a signed 32-bit int. A width of 2^31, for example, is refused before
        // the old buffer is touched.
        constexpr auto largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        if (size.width > largest || size.height > largest) {
            return make_error("pixel buffer side too large: " + std::to_string(size.width) + " x " +
                              std::to_string(size.height));
        }
        window_->forget_pixels();
        try {
            // The pixel count is multiplied as size_t rather than as uint32_t, so a large width
            // times a large height isn't cut to 32 bits first.
            buffer_.assign(std::size_t{size.width} * size.height, BACKGROUND_PIXEL);
        } catch (const std::exception& error) {
            // On failure the surface is left empty at 0 x 0, so size() and pixels() still agree.
            width_ = height_ = 0;
            buffer_.clear();
            return make_error(std::string("cannot allocate the pixel buffer: ") + error.what());
        }
        width_ = size.width;
        height_ = size.height;
        // Counts successful resizes, so callers can tell the buffer was replaced and that any span
        // taken earlier from pixels() is stale.
        ++generation_;
        return ok_status();
    }

    std::span<std::uint32_t> pixels() override { return buffer_; }
    std::uint64_t generation() const override { return generation_; }

    Status present(std::span<const PixelRect> damaged) override {
        // The window is given the whole buffer with its current size, and this never reports a
        // failure.
        window_->show_pixels(buffer_, size(), damaged);
        return ok_status();
    }

private:
    std::shared_ptr<Win32MainWindow> window_;
    std::vector<std::uint32_t> buffer_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace

Result<std::unique_ptr<Surface>> create_gdi_surface(std::shared_ptr<Window> window) {
    // Fails for any window whose object isn't a Win32MainWindow, since only that type can show the
    // pixels.
    auto win32_window = std::dynamic_pointer_cast<Win32MainWindow>(window);
    if (!win32_window) return make_error("the window was not created by the Win32 backend");
    return std::unique_ptr<Surface>(std::make_unique<GdiSurface>(std::move(win32_window)));
}

}  // namespace brindova::platform::win32
