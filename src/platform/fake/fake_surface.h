#pragma once

// A presentation surface with a real pixel buffer; presenting copies the
// buffer aside so a test can look at what the window would show.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

namespace brindova::platform::fake {

class FakeSurface final : public Surface {
public:
    explicit FakeSurface(std::shared_ptr<Window> window);

    PhysicalSize size() const override { return size_; }
    Status resize(PhysicalSize size) override;
    std::span<std::uint32_t> pixels() override { return pixels_; }
    std::uint64_t generation() const override { return generation_; }
    Status present(std::span<const PixelRect> damaged = {}) override;

    const std::shared_ptr<Window>& window() const { return window_; }
    std::size_t resize_count() const { return resize_count_; }
    std::size_t present_count() const { return present_count_; }
    // The damage of the last present (empty: the whole buffer).
    const std::vector<PixelRect>& last_damage() const { return last_damage_; }
    // The buffer as it was at the last present.
    const std::vector<std::uint32_t>& presented_pixels() const { return presented_; }
    PhysicalSize presented_size() const { return presented_size_; }

    // Later resizes / presents fail with this message (none: succeed again).
    void fail_resize(std::optional<std::string> message) { resize_error_ = std::move(message); }
    void fail_present(std::optional<std::string> message) { present_error_ = std::move(message); }

private:
    std::shared_ptr<Window> window_;
    PhysicalSize size_;
    std::vector<std::uint32_t> pixels_;
    std::uint64_t generation_ = 0;
    std::size_t resize_count_ = 0;
    std::size_t present_count_ = 0;
    std::vector<PixelRect> last_damage_;
    std::vector<std::uint32_t> presented_;
    PhysicalSize presented_size_;
    std::optional<std::string> resize_error_;
    std::optional<std::string> present_error_;
};

}  // namespace brindova::platform::fake
