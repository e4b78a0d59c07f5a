#include "platform/windows/win32_surface.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/windows/win32_main_window.h"

namespace brindova::platform::win32 {
namespace {

// The shell draws into its own buffer; present copies the changed parts into
// the window, which repaints from what was presented last.
class GdiSurface final : public Surface {
public:
    explicit GdiSurface(std::shared_ptr<Win32MainWindow> window) : window_(std::move(window)) {}

    PhysicalSize size() const override { return size_; }

    Status resize(PhysicalSize size) override {
        constexpr auto kMaxSide = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        if (size.width > kMaxSide || size.height > kMaxSide) {
            return make_error("pixel buffer side too large: " + std::to_string(size.width) + " x " +
                              std::to_string(size.height));
        }
        try {
            pixels_.assign(std::size_t{size.width} * size.height, 0xFF0F1117u);
        } catch (const std::exception& error) {
            return make_error(std::string("cannot allocate the pixel buffer: ") + error.what());
        }
        size_ = size;
        return ok_status();
    }

    std::span<std::uint32_t> pixels() override { return pixels_; }

    Status present(std::span<const PixelRect> damaged) override {
        if (size_.width == 0 || size_.height == 0) return ok_status();
        window_->present(pixels_, size_, damaged);
        return ok_status();
    }

private:
    std::shared_ptr<Win32MainWindow> window_;
    std::vector<std::uint32_t> pixels_;
    PhysicalSize size_;
};

}  // namespace

Result<std::unique_ptr<Surface>> create_gdi_surface(std::shared_ptr<Window> window) {
    auto win32_window = std::dynamic_pointer_cast<Win32MainWindow>(window);
    if (!win32_window) return make_error("the window was not created by the Win32 backend");
    return std::unique_ptr<Surface>(std::make_unique<GdiSurface>(std::move(win32_window)));
}

}  // namespace brindova::platform::win32
