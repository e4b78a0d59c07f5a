#pragma once

// A deep copy of one frame's draw data, which ImGui reuses on the next pass.

#include <memory>
#include <vector>

#include <imgui.h>

namespace brindova::bench {

class DrawDataCopy {
public:
    DrawDataCopy() = default;
    explicit DrawDataCopy(const ImDrawData& source);
    ~DrawDataCopy();
    DrawDataCopy(DrawDataCopy&&) noexcept;
    DrawDataCopy& operator=(DrawDataCopy&&) noexcept;
    DrawDataCopy(const DrawDataCopy&) = delete;
    DrawDataCopy& operator=(const DrawDataCopy&) = delete;

    const ImDrawData& data() const { return data_; }
    int vertex_count() const { return data_.TotalVtxCount; }

private:
    void release();
    std::vector<ImDrawList*> lists_;
    ImDrawData data_{};
};

}  // namespace brindova::bench
