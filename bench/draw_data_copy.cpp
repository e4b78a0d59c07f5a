/*
 * Holds its own clones of every command list in one frame's draw data, so the copy outlives ImGui
 * rebuilding its lists on the next pass. data_ is a copy of the source header with CmdLists
 * pointed at the clones; moves hand the clones over and leave the source empty.
 */
#include "draw_data_copy.h"

#include <utility>

namespace brindova::bench {

DrawDataCopy::DrawDataCopy(const ImDrawData& source) : data_(source) {
    for (int i = 0; i < source.CmdListsCount; ++i) lists_.push_back(source.CmdLists[i]->CloneOutput());
    // Without this the header would still point at ImGui's lists, not the clones.
    data_.CmdLists = lists_.data();
}

DrawDataCopy::~DrawDataCopy() { release(); }

DrawDataCopy::DrawDataCopy(DrawDataCopy&& other) noexcept
    : lists_(std::move(other.lists_)), data_(other.data_) {
    data_.CmdLists = lists_.data();
    other.lists_.clear();
    other.data_ = ImDrawData{};
}

DrawDataCopy& DrawDataCopy::operator=(DrawDataCopy&& other) noexcept {
    if (this != &other) {
        release();
        lists_ = std::move(other.lists_);
        data_ = other.data_;
        data_.CmdLists = lists_.data();
        other.lists_.clear();
        other.data_ = ImDrawData{};
    }
    return *this;
}

void DrawDataCopy::release() {
    for (ImDrawList* list : lists_) IM_DELETE(list);
    lists_.clear();
}

}  // namespace brindova::bench
