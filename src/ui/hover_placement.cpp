/*
 * Decides where a hover box goes. hover_area finds the band of window around a control row that no
 * visible slot covers. place_hover_box uses placed to put the box beside, above, below or over the
 * control within that band, then snaps it to whole points.
 */
#include "ui/hover_placement.h"

#include <algorithm>
#include <cmath>

namespace brindova {
namespace {

constexpr float GAP = 4.0f;

float right_of(const LogicalRect& r) { return r.x + r.width; }
float bottom_of(const LogicalRect& r) { return r.y + r.height; }

// `value` moved into [lo, hi]; `lo` wins when the range is empty.
float keep_within(float value, float lo, float hi) { return std::max(lo, std::min(value, hi)); }

// The right side wins a tie. For example, with a control at x 100..140, an area of 0..400 and a
// box 80 wide, room_right is 256 and room_left is 96, so the box goes right at x 144.
LogicalRect placed(const LogicalRect& control, const LogicalRect& area, float box_width, float box_height) {
    const float area_right = right_of(area);
    const float area_bottom = bottom_of(area);
    const float centred_y = keep_within(control.y + (control.height - box_height) * 0.5f, area.y,
                                        area_bottom - box_height);
    const float room_right = area_right - (right_of(control) + GAP);
    const float room_left = (control.x - GAP) - area.x;
    const bool fits_right = room_right >= box_width;
    const bool fits_left = room_left >= box_width;
    if (fits_right && (!fits_left || room_right >= room_left)) {
        return {right_of(control) + GAP, centred_y, box_width, box_height};
    }
    if (fits_left) return {control.x - GAP - box_width, centred_y, box_width, box_height};

    const float centred_x =
        keep_within(control.x + (control.width - box_width) * 0.5f, area.x, area_right - box_width);
    // Above is tried before below. When neither fits, the box sits over the control at its centred
    // position.
    if (control.y - GAP - box_height >= area.y) {
        return {centred_x, control.y - GAP - box_height, box_width, box_height};
    }
    if (bottom_of(control) + GAP + box_height <= area_bottom) {
        return {centred_x, bottom_of(control) + GAP, box_width, box_height};
    }
    return {centred_x, centred_y, box_width, box_height};
}

// Whole points keep the box's edges and its text on the pixel grid; the
// rounding never takes the box out of the area it fitted in.
LogicalRect snapped_within(LogicalRect box, const LogicalRect& area) {
    // Rounds down when that stays at or above lo, else rounds up when that stays at or below hi,
    // else keeps the unrounded value. For example, 10.6 with lo 0 gives 10, and 0.4 with lo 0.2
    // gives 1 if hi allows it.
    const auto snap = [](float value, float lo, float hi) {
        const float down = std::floor(value);
        if (down >= lo) return down;
        const float up = std::ceil(value);
        return up <= hi ? up : value;
    };
    box.x = snap(box.x, area.x, right_of(area) - box.width);
    box.y = snap(box.y, area.y, bottom_of(area) - box.height);
    return box;
}

}  // namespace

// Only slots sharing some of the row's horizontal span count. A slot above raises the top to its
// bottom, a slot below lowers the bottom to its top, and a slot overlapping the row vertically
// pins the band to the row's own height. Negative sizes clamp to zero.
LogicalRect hover_area(const LogicalRect& row, const SlotLayouts& layouts, float window_width,
                       float window_height) {
    const float left = std::max(row.x, 0.0f);
    const float right = std::min(right_of(row), std::max(window_width, 0.0f));
    float top = 0.0f;
    float bottom = std::max(window_height, 0.0f);
    for (const SlotLayout& layout : layouts) {
        if (!layout.visible) continue;
        const LogicalRect& slot = layout.rect;
        if (right_of(slot) <= left || slot.x >= right) continue;
        if (bottom_of(slot) <= row.y) {
            top = std::max(top, bottom_of(slot));
        } else if (slot.y >= bottom_of(row)) {
            bottom = std::min(bottom, slot.y);
        } else {
            top = std::max(top, row.y);
            bottom = std::min(bottom, bottom_of(row));
        }
    }
    return LogicalRect{left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

LogicalRect place_hover_box(const LogicalRect& control, const LogicalRect& area, float box_width,
                            float box_height) {
    return snapped_within(placed(control, area, box_width, box_height), area);
}

}  // namespace brindova
