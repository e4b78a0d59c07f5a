/*
 * Turns the client area's logical size into the rectangles of the 2x2 grid and of the maximised
 * view, then picks each slot's rectangle and zoom. grid_geometry and maximized_geometry stack
 * fixed-height bars from the top and give the rest to content. grid_layouts and maximized_layouts
 * take that geometry and the config, apply the optional 16:9 fit, and choose zoom through
 * zoom_by_rule: a custom zoom beats auto zoom, which beats the rule's fixed value.
 */
#include "ui/layout_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace brindova {
namespace {

// The frame lies on both sides of a cell, so its inner width and height each lose two frame
// widths.
constexpr float CELL_INSET_BOTH = 2.0f * CELL_FRAME_WIDTH;
// Two cells across need three margins (left edge, between the columns, right edge), and the two
// rows need the same three.
constexpr float GRID_SPACING_TOTAL = 3.0f * GRID_MARGIN;

// First at least `low`, then at most `high`; NaN ends at `low`.
double limited(double value, double low, double high) {
    // If low exceeds high, the second test wins and the result is high; limited(5, 1, 3) gives 3.
    if (!(value >= low)) value = low;
    if (value > high) value = high;
    return value;
}

float auto_zoom_of(float width) { return width / AUTO_ZOOM_REFERENCE_WIDTH * AUTO_ZOOM_FACTOR; }

// A custom zoom is limited to the custom range, not to the rule's; auto zoom uses the rule's
// range; the fixed value is returned unlimited.
double zoom_by_rule(std::optional<float> custom, const ZoomRule& rule, bool auto_zoom, float content_width) {
    if (custom) return limited(static_cast<double>(*custom), CUSTOM_ZOOM_MIN, CUSTOM_ZOOM_MAX);
    if (auto_zoom) return limited(static_cast<double>(auto_zoom_of(content_width)), rule.auto_min, rule.auto_max);
    return rule.fixed;
}

}  // namespace

LogicalRect fit_16_9(const LogicalRect& area) {
    float box_width = area.width;
    float box_height = area.width / ASPECT_16_9;
    // A wider area fits by height, otherwise by width. 1920x1000 (ratio 1.92) keeps height 1000
    // with width about 1777.8, centred 71.1 in; 800x600 keeps width 800 with height 450, centred
    // 75 down. A zero height makes the ratio infinite, so the box has zero width.
    if (area.width / area.height > ASPECT_16_9) {
        box_height = area.height;
        box_width = ASPECT_16_9 * area.height;
    }
    LogicalRect box;
    box.x = area.x + (area.width - box_width) * 0.5f;
    box.y = area.y + (area.height - box_height) * 0.5f;
    box.width = std::max(box_width, 0.0f);
    box.height = std::max(box_height, 0.0f);
    return box;
}

GridGeometry grid_geometry(float width, float height, bool question_pending,
                           std::optional<std::size_t> editor_slot) {
    GridGeometry geometry;
    const float full_width = std::max(width, 0.0f);
    geometry.brand_bar = {0.0f, 0.0f, full_width, BRAND_BAR_HEIGHT};
    float top = BRAND_BAR_HEIGHT;
    if (question_pending) {
        geometry.prompt_bar = LogicalRect{0.0f, BRAND_BAR_HEIGHT, full_width, PROMPT_BAR_HEIGHT};
        top += PROMPT_BAR_HEIGHT;
    }
    // Width 1000 gives cells (1000 - 12) / 2 = 494 wide; height 700 with no question gives top 24
    // and cells (676 - 12) / 2 = 332 high. No size drops below 1.
    const float cell_width = std::max((width - GRID_SPACING_TOTAL) * 0.5f, 1.0f);
    const float cell_height =
        std::max((std::max(height - top, 2.0f) - GRID_SPACING_TOTAL) * 0.5f, 1.0f);
    const float left = GRID_MARGIN;
    const float right = cell_width + 2.0f * GRID_MARGIN;
    const float upper = top + GRID_MARGIN;
    const float lower = top + 2.0f * GRID_MARGIN + cell_height;
    // Cell indices run top-left, top-right, bottom-left, bottom-right; with the numbers above, the
    // right column starts at 502 and the lower row at 364.
    const std::array<std::array<float, 2>, SLOT_COUNT> origins{{{left, upper}, {right, upper},
                                                       {left, lower}, {right, lower}}};
    for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
        GridCell& cell = geometry.cells[i];
        const float x = origins[i][0];
        const float y = origins[i][1];
        cell.cell = {x, y, cell_width, cell_height};
        const float inner_width = std::max(cell_width - CELL_INSET_BOTH, 1.0f);
        cell.header = {x + CELL_FRAME_WIDTH, y + CELL_FRAME_WIDTH, inner_width, CELL_HEADER_HEIGHT};
        float header_height = CELL_HEADER_HEIGHT;
        // An empty editor_slot compares unequal to every index, so no cell gets an editor.
        if (editor_slot == i) {
            header_height += EDITOR_PANEL_HEIGHT;
            cell.editor = LogicalRect{x + CELL_FRAME_WIDTH, y + CELL_FRAME_WIDTH + CELL_HEADER_HEIGHT,
                                      inner_width, EDITOR_PANEL_HEIGHT};
        }
        // The 494x332 cell gets content 488 wide and 332 - 6 - 24 = 302 high, or 274 high with the
        // editor open.
        cell.content = {x + CELL_FRAME_WIDTH, y + CELL_FRAME_WIDTH + header_height, inner_width,
                        std::max(cell_height - CELL_INSET_BOTH - header_height, 1.0f)};
    }
    return geometry;
}

MaximizedGeometry maximized_geometry(float width, float height, bool lock_aspect_ratio,
                                     bool editor_open, bool question_pending) {
    MaximizedGeometry geometry;
    const float margin = GRID_MARGIN;
    geometry.border = {0.0f, 0.0f, std::max(width, 0.0f), std::max(height, 0.0f)};
    const float bar_width = std::max(width - 2.0f * margin, 1.0f);
    geometry.bar = {margin, margin, bar_width, MAXIMIZED_BAR_HEIGHT};
    float below_bar = margin + MAXIMIZED_BAR_HEIGHT;
    float header_height = MAXIMIZED_BAR_HEIGHT;
    if (editor_open) {
        geometry.editor = LogicalRect{margin, below_bar, bar_width, EDITOR_PANEL_HEIGHT};
        below_bar += EDITOR_PANEL_HEIGHT;
        header_height += EDITOR_PANEL_HEIGHT;
    }
    // header_height adds up the bar, the editor and the prompt. At height 800 with both open,
    // content starts at 4 + 92 = 96 and is 800 - 8 - 92 = 700 high.
    if (question_pending) {
        geometry.prompt_bar = LogicalRect{margin, below_bar, bar_width, PROMPT_BAR_HEIGHT};
        header_height += PROMPT_BAR_HEIGHT;
    }
    LogicalRect content{margin, margin + header_height, bar_width,
                        std::max(height - 2.0f * margin - header_height, 1.0f)};
    geometry.content = lock_aspect_ratio ? fit_16_9(content) : content;
    return geometry;
}

double open_grid_zoom(const SlotConfig& slot, bool auto_zoom, float content_width) {
    return zoom_by_rule(slot.custom_grid_zoom, GRID_ZOOM, auto_zoom, content_width);
}

double maximized_zoom(const SlotConfig& slot, bool auto_zoom, float content_width) {
    return zoom_by_rule(slot.custom_max_zoom, MAXIMIZED_ZOOM, auto_zoom, content_width);
}

SlotLayouts grid_layouts(const GridGeometry& geometry, const AppConfig& config) {
    SlotLayouts layouts;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const SlotConfig& slot = config.slots[i];
        const LogicalRect& content = geometry.cells[i].content;
        if (slot.active) {
            // Only an active slot is fitted, and its zoom comes from the fitted width; a closed
            // slot keeps the raw content and the fixed grid zoom.
            const LogicalRect rect = config.lock_aspect_ratio ? fit_16_9(content) : content;
            layouts[i] = {rect, open_grid_zoom(slot, config.auto_zoom, rect.width), true};
        } else {
            layouts[i] = {content, GRID_ZOOM.fixed, false};
        }
    }
    return layouts;
}

SlotLayouts maximized_layouts(const MaximizedGeometry& geometry, const AppConfig& config,
                              std::size_t maximized_slot) {
    SlotLayouts layouts;
    const float width = geometry.content.width;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const SlotConfig& slot = config.slots[i];
        // Every slot shares the maximised content rectangle, but only the maximised slot, and only
        // while active, gets the maximised zoom and true.
        if (i == maximized_slot && slot.active) {
            layouts[i] = {geometry.content, maximized_zoom(slot, config.auto_zoom, width), true};
        } else {
            // A hidden slot keeps the zoom it would have in a grid cell of
            // half the maximised width.
            layouts[i] = {geometry.content, open_grid_zoom(slot, config.auto_zoom, 0.5f * width), false};
        }
    }
    return layouts;
}

std::string zoom_percent_text(double zoom) {
    // Limits are checked before the cast because converting an out-of-range double to int32 is
    // undefined; -0.004 rounds to -0 and prints as 0%.
    const double percent = std::round(zoom * 100.0);
    std::int32_t whole = 0;
    if (std::isnan(percent)) {
        whole = 0;
    } else if (percent >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (percent <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(percent);
    }
    return std::to_string(whole) + "%";
}

}  // namespace brindova
