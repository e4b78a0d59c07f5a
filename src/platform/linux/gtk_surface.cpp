#include "platform/linux/gtk_surface.h"

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "platform/linux/gtk_main_window.h"

namespace brindova::platform::linux_gtk {
namespace {

// The window shows this buffer itself: present only repaints the parts that
// changed. The renderer writes into it between presents on the same thread
// that draws the window, so the window never shows half a frame.
class GtkPixelSurface final : public Surface {
public:
    explicit GtkPixelSurface(std::shared_ptr<GtkMainWindow> window) : window_(std::move(window)) {}
    ~GtkPixelSurface() override { window_->forget_pixels(); }
    GtkPixelSurface(const GtkPixelSurface&) = delete;
    GtkPixelSurface& operator=(const GtkPixelSurface&) = delete;

    PhysicalSize size() const override { return size_; }

    Status resize(PhysicalSize size) override {
        constexpr auto MAX_SIDE = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        if (size.width > MAX_SIDE || size.height > MAX_SIDE) {
            return make_error("pixel buffer side too large: " + std::to_string(size.width) + " x " +
                              std::to_string(size.height));
        }
        // The window must let go of the old buffer before it is freed.
        window_->forget_pixels();
        shown_ = false;
        try {
            pixels_.assign(std::size_t{size.width} * size.height, 0xFF0F1117u);
        } catch (const std::exception& error) {
            return make_error(std::string("cannot allocate the pixel buffer: ") + error.what());
        }
        size_ = size;
        ++generation_;
        return ok_status();
    }

    std::span<std::uint32_t> pixels() override { return pixels_; }
    std::uint64_t generation() const override { return generation_; }

    Status present(std::span<const PixelRect> damaged) override {
        if (size_.width == 0 || size_.height == 0) return ok_status();
        if (!shown_) {
            window_->show_pixels(pixels_, size_);
            shown_ = true;
            damaged = {};
        }
        window_->present(damaged);
        return ok_status();
    }

private:
    std::shared_ptr<GtkMainWindow> window_;
    std::vector<std::uint32_t> pixels_;
    PhysicalSize size_;
    std::uint64_t generation_ = 0;
    bool shown_ = false;
};

}  // namespace

Result<std::unique_ptr<Surface>> create_gtk_surface(std::shared_ptr<Window> window) {
    auto gtk_window = std::dynamic_pointer_cast<GtkMainWindow>(window);
    if (!gtk_window) return make_error("the window was not created by the GTK backend");
    return std::unique_ptr<Surface>(std::make_unique<GtkPixelSurface>(std::move(gtk_window)));
}

}  // namespace brindova::platform::linux_gtk
