#pragma once

// Where the interface puts each slot's page, in logical points: what the
// frame root returns and what the slot browsers are placed by.

#include <array>

#include "common/slot_defaults.h"

namespace brindova {

struct LogicalRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const LogicalRect&) const = default;
};

struct SlotLayout {
    LogicalRect rect{0.0f, 0.0f, 1.0f, 1.0f};
    double zoom = GRID_ZOOM.fixed;
    bool visible = false;
    bool operator==(const SlotLayout&) const = default;
};

using SlotLayouts = std::array<SlotLayout, SLOT_COUNT>;

}  // namespace brindova
