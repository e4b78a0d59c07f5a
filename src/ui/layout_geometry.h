#pragma once

// The geometry of the grid and of the maximised view: pure arithmetic on the
// client area's logical size, kept apart from drawing so the numbers can be
// checked on their own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "common/slot_defaults.h"
#include "config/app_config.h"
#include "ui/ui_action.h"

namespace brindova {

inline constexpr float ASPECT_16_9 = 1.7777778f;
inline constexpr float BRAND_BAR_HEIGHT = 24.0f;
inline constexpr float PROMPT_BAR_HEIGHT = 30.0f;
inline constexpr float GRID_MARGIN = 4.0f;
inline constexpr float CELL_FRAME_WIDTH = 3.0f;
inline constexpr float CELL_HEADER_HEIGHT = 24.0f;
inline constexpr float EDITOR_PANEL_HEIGHT = 28.0f;
inline constexpr float MAXIMIZED_BAR_HEIGHT = 34.0f;
inline constexpr float MAXIMIZED_BORDER_WIDTH = 4.0f;

// The largest 16:9 box centred in an area; width and height never negative.
LogicalRect fit_16_9(const LogicalRect& area);

struct GridCell {
    LogicalRect cell;
    LogicalRect header;
    std::optional<LogicalRect> editor;  // present when this slot's editor is open
    LogicalRect content;                // before any 16:9 fit
};

struct GridGeometry {
    LogicalRect brand_bar;
    std::optional<LogicalRect> prompt_bar;  // present while a question is pending
    std::array<GridCell, SLOT_COUNT> cells;
};

GridGeometry grid_geometry(float width, float height, bool question_pending,
                           std::optional<std::size_t> editor_slot);

struct MaximizedGeometry {
    LogicalRect border;
    LogicalRect bar;
    std::optional<LogicalRect> editor;
    std::optional<LogicalRect> prompt_bar;
    LogicalRect content;  // after the 16:9 fit when the lock is on
};

MaximizedGeometry maximized_geometry(float width, float height, bool lock_aspect_ratio,
                                     bool editor_open, bool question_pending);

// Zoom factors. `content_width` is the width of the slot's rectangle after
// any 16:9 fit.
double open_grid_zoom(const SlotConfig& slot, bool auto_zoom, float content_width);
double maximized_zoom(const SlotConfig& slot, bool auto_zoom, float content_width);

// The four layouts of the grid and of the maximised view.
SlotLayouts grid_layouts(const GridGeometry& geometry, const AppConfig& config);
SlotLayouts maximized_layouts(const MaximizedGeometry& geometry, const AppConfig& config,
                              std::size_t maximized_slot);

// "63%" for 0.625: the zoom in percent, rounded half away from zero,
// saturated to a 32-bit integer (NaN gives 0).
std::string zoom_percent_text(double zoom);

}  // namespace brindova
