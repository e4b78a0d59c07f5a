/*
 * Checks the geometry functions that turn a window size into rectangles and then into per-slot
 * layouts. grid_geometry and maximized_geometry take the window size and which extra bars are open
 * (prompt bar, colour editor) and return fixed rectangles. grid_layouts and maximized_layouts
 * combine those with an AppConfig to fit content, pick each slot's zoom and mark it visible or
 * hidden. fit_16_9 and zoom_percent_text are checked on their own. Expected values are worked out
 * by hand and compared to two decimals.
 */
#include "ui/layout_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brindova {
namespace {

// Half of the last written decimal, so a value given as 20.72 matches any result that rounds to
// it.
constexpr double TWO_DECIMALS = 0.005;

void expect_rect(const LogicalRect& actual, double x, double y, double width, double height) {
    EXPECT_NEAR(actual.x, x, TWO_DECIMALS);
    EXPECT_NEAR(actual.y, y, TWO_DECIMALS);
    EXPECT_NEAR(actual.width, width, TWO_DECIMALS);
    EXPECT_NEAR(actual.height, height, TWO_DECIMALS);
}

// Starts from the defaults and changes only the two switches under test, so every other value
// stays at its default.
AppConfig config_with(bool lock, bool auto_zoom) {
    AppConfig config = AppConfig::defaults();
    config.lock_aspect_ratio = lock;
    config.auto_zoom = auto_zoom;
    return config;
}

// Cells: 4 + 677 + 4 + 677 + 4 = 1366 across, and 28 + 392 + 4 + 392 + 4 = 820 down, starting
// below the 24-high brand bar. Headers are inset 3 on each side, giving width 671.
TEST(LayoutGeometry, GridAt1366x820PlacesCellsHeaderAndFittedContent) {
    const GridGeometry grid = grid_geometry(1366.0f, 820.0f, false, std::nullopt);
    expect_rect(grid.brand_bar, 0, 0, 1366, 24);
    EXPECT_FALSE(grid.prompt_bar.has_value());
    expect_rect(grid.cells[0].cell, 4, 28, 677, 392);
    expect_rect(grid.cells[1].cell, 685, 28, 677, 392);
    expect_rect(grid.cells[2].cell, 4, 424, 677, 392);
    expect_rect(grid.cells[3].cell, 685, 424, 677, 392);
    expect_rect(grid.cells[0].header, 7, 31, 671, 24);  // (7, 31) to (678, 55)

    const SlotLayouts locked = grid_layouts(grid, config_with(true, true));
    // Content height: cell bottom 420 minus header bottom 55, less 3, gives 362. Locked width 362
    // * 16 / 9 = 643.56, centred at x = 7 + (671 - 643.56) / 2 = 20.72.
    expect_rect(locked[0].rect, 20.72, 55, 643.56, 362);
    EXPECT_DOUBLE_EQ(locked[0].zoom, 0.35);  // automatic 0.27 raised to the limit
    EXPECT_TRUE(locked[0].visible);

    const SlotLayouts free = grid_layouts(grid, config_with(false, true));
    // Without the aspect lock, the content takes the whole area under the header.
    expect_rect(free[0].rect, 7, 55, 671, 362);
}

TEST(LayoutGeometry, GridWithQuestionOrEditorShrinksTheContent) {
    const AppConfig config = config_with(true, true);
    const GridGeometry asked = grid_geometry(1366.0f, 820.0f, true, std::nullopt);
    ASSERT_TRUE(asked.prompt_bar.has_value());
    // The 30-high prompt bar pushes the cells down to 28 + 30 = 58 and shrinks them to 377.
    // Content height 347 gives width 616.89 and x 7 + (671 - 616.89) / 2 = 34.06.
    expect_rect(*asked.prompt_bar, 0, 24, 1366, 30);
    expect_rect(asked.cells[0].cell, 4, 58, 677, 377);
    expect_rect(grid_layouts(asked, config)[0].rect, 34.06, 85, 616.89, 347);

    const GridGeometry editing = grid_geometry(1366.0f, 820.0f, false, std::size_t{0});
    ASSERT_TRUE(editing.cells[0].editor.has_value());
    // The editor takes 28 under slot 0's header, so its content starts at 83 with height 334,
    // giving width 593.78 at x 45.61. The other slots must match the plain layout.
    expect_rect(*editing.cells[0].editor, 7, 55, 671, 28);
    const SlotLayouts layouts = grid_layouts(editing, config);
    expect_rect(layouts[0].rect, 45.61, 83, 593.78, 334);
    const SlotLayouts plain = grid_layouts(grid_geometry(1366.0f, 820.0f, false, std::nullopt), config);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(layouts[i], plain[i]) << "slot " << i;
        EXPECT_FALSE(editing.cells[i].editor.has_value());
    }
}

TEST(LayoutGeometry, GridAt1920x1080) {
    const GridGeometry grid = grid_geometry(1920.0f, 1080.0f, false, std::nullopt);
    // Cell width (1920 - 12) / 2 = 954, and cell height (1080 - 28 - 4 - 4) / 2 = 522. Content
    // height 492 gives width 874.67 at x 7 + (948 - 874.67) / 2 = 43.67.
    expect_rect(grid.cells[0].cell, 4, 28, 954, 522);
    const SlotLayouts layouts = grid_layouts(grid, config_with(true, true));
    expect_rect(layouts[0].rect, 43.67, 55, 874.67, 492);
    EXPECT_NEAR(layouts[0].zoom, 0.36, TWO_DECIMALS);
}

TEST(LayoutGeometry, MaximizedViewGeometryAndZooms) {
    struct Case {
        float width, height;
        bool editor, question;
        double x, y, w, h;
        double zoom, hidden_zoom;
    };
    // A value of -1 skips the rect or hidden-zoom check for that case. At 1366 x 820 the 778-high
    // content fits 1358 * 9 / 16 = 763.88, centred at y 38 + 7.06 = 45.06.
    const Case cases[] = {
        {1366, 820, false, false, 4, 45.06, 1358, 763.88, 0.65, 0.35},
        {1366, 820, true, true, 43, 96, 1280, 720, 0.65, 0.35},
        {1920, 1080, false, false, 37.33, 38, 1845.33, 1038, 0.77, 0.38},
        {2560, 1400, false, false, -1, -1, -1, -1, 1.01, -1},
    };
    const AppConfig config = config_with(true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " editor " << c.editor);
        const MaximizedGeometry geometry = maximized_geometry(c.width, c.height, true, c.editor, c.question);
        const SlotLayouts layouts = maximized_layouts(geometry, config, 2);
        if (c.x >= 0) {
            expect_rect(layouts[2].rect, c.x, c.y, c.w, c.h);
        }
        EXPECT_NEAR(layouts[2].zoom, c.zoom, TWO_DECIMALS);
        EXPECT_TRUE(layouts[2].visible);
        for (std::size_t i : {0U, 1U, 3U}) {
            EXPECT_FALSE(layouts[i].visible);
            // Hidden slots carry the maximised slot's rect but are not visible.
            EXPECT_EQ(layouts[i].rect, layouts[2].rect);
            if (c.hidden_zoom >= 0) {
                EXPECT_NEAR(layouts[i].zoom, c.hidden_zoom, TWO_DECIMALS);
            }
        }
    }
    const MaximizedGeometry plain = maximized_geometry(1366, 820, true, false, false);
    expect_rect(plain.bar, 4, 4, 1358, 34);  // (4, 4) to (1362, 38)
    const MaximizedGeometry full = maximized_geometry(1366, 820, true, true, true);
    // The editor sits right under the bar, and the prompt bar under the editor, or right under the
    // bar when there is no editor.
    expect_rect(*full.editor, 4, 38, 1358, 28);
    expect_rect(*full.prompt_bar, 4, 66, 1358, 30);
    const MaximizedGeometry question_only = maximized_geometry(1366, 820, true, false, true);
    expect_rect(*question_only.prompt_bar, 4, 38, 1358, 30);
    expect_rect(maximized_geometry(1366, 820, false, false, false).content, 4, 38, 1358, 778);
}

TEST(LayoutGeometry, FixedZoomsWhenAutomaticZoomIsOff) {
    const AppConfig config = config_with(true, false);
    const SlotLayouts grid = grid_layouts(grid_geometry(1366, 820, false, std::nullopt), config);
    for (const SlotLayout& layout : grid) EXPECT_EQ(layout.zoom, 0.5);
    const SlotLayouts maximized = maximized_layouts(maximized_geometry(1366, 820, true, false, false), config, 0);
    // The fixed maximised zoom equals 0.8f widened to double, so it is compared exactly.
    EXPECT_EQ(maximized[0].zoom, 0.800000011920929);
    EXPECT_EQ(maximized[1].zoom, 0.5);
}

TEST(LayoutGeometry, CustomZoomsAreLimitedInBothViews) {
    struct Case {
        float custom;
        double expected;
    };
    // Custom zooms are held between 0.35 and 1.5. The 0.35 bound itself is kept, and 1.2f passes
    // through unchanged as a widened float.
    for (const Case c : {Case{0.2f, 0.35}, Case{2.0f, 1.5}, Case{0.35f, 0.35}, Case{1.2f, static_cast<double>(1.2f)}}) {
        AppConfig config = config_with(true, true);
        for (SlotConfig& slot : config.slots) {
            slot.custom_grid_zoom = c.custom;
            slot.custom_max_zoom = c.custom;
        }
        const SlotLayouts grid = grid_layouts(grid_geometry(1366, 820, false, std::nullopt), config);
        const SlotLayouts maximized =
            maximized_layouts(maximized_geometry(1366, 820, true, false, false), config, 1);
        EXPECT_EQ(grid[0].zoom, c.expected);
        EXPECT_EQ(maximized[1].zoom, c.expected);
        EXPECT_EQ(maximized[0].zoom, c.expected);  // hidden slots use the grid's custom zoom
    }
}

TEST(LayoutGeometry, ClosedSlotsKeepTheirContentAreaAndAreHidden) {
    AppConfig config = config_with(true, true);
    config.slots[1].active = false;
    config.slots[1].custom_grid_zoom = 1.2f;
    const GridGeometry grid = grid_geometry(1366, 820, false, std::nullopt);
    const SlotLayouts layouts = grid_layouts(grid, config);
    EXPECT_EQ(layouts[1].rect, grid.cells[1].content);
    // A closed slot keeps the full content area rather than a fitted 16:9 box, and uses zoom 0.5
    // despite its custom 1.2 grid zoom.
    expect_rect(layouts[1].rect, 688, 55, 671, 362);
    EXPECT_EQ(layouts[1].zoom, 0.5);
    EXPECT_FALSE(layouts[1].visible);

    const SlotLayouts maximized = maximized_layouts(maximized_geometry(1366, 820, true, false, false), config, 1);
    // When the maximised slot is closed, no slot is visible, yet its zoom follows its custom grid
    // zoom.
    for (const SlotLayout& layout : maximized) EXPECT_FALSE(layout.visible);
    EXPECT_EQ(maximized[1].zoom, static_cast<double>(1.2f));
}

TEST(LayoutGeometry, FitTakesTheFullWidthOfAnExactly16By9Area) {
    const LogicalRect box = fit_16_9({10, 20, 1600, 900});
    expect_rect(box, 10, 20, 1600, 900);
    // A tall 100 x 1000 area gives height 100 * 9 / 16 = 56.25, centred at y (1000 - 56.25) / 2 =
    // 471.875.
    expect_rect(fit_16_9({0, 0, 100, 1000}), 0, 471.875, 100, 56.25);
}

TEST(LayoutGeometry, TinyWindowStillGivesCellsOfOnePoint) {
    // Sizes too small for bars and margins still yield rectangles at least 1 point wide and high.
    const GridGeometry grid = grid_geometry(10.0f, 20.0f, true, std::size_t{3});
    for (const GridCell& cell : grid.cells) {
        EXPECT_EQ(cell.cell.width, 1.0f);
        EXPECT_EQ(cell.cell.height, 1.0f);
        EXPECT_GE(cell.content.width, 1.0f);
        EXPECT_GE(cell.content.height, 1.0f);
    }
    const MaximizedGeometry maximized = maximized_geometry(2.0f, 2.0f, false, true, true);
    EXPECT_EQ(maximized.bar.width, 1.0f);
    EXPECT_EQ(maximized.content.height, 1.0f);
    EXPECT_EQ(maximized.content.width, 1.0f);
}

TEST(LayoutGeometry, ZoomPercentRoundsHalvesAwayAndSaturates) {
    struct Case {
        double zoom;
        const char* text;
    };
    // 0.625 and -0.625 round away from zero. Values beyond the 32-bit int range saturate at its
    // limits, and NaN prints as 0%. 0.35f widened, just below 0.35, still shows 35%.
    const Case cases[] = {{0.8, "80%"},
                          {0.65, "65%"},
                          {1.15, "115%"},
                          {static_cast<double>(0.35f), "35%"},
                          {0.625, "63%"},
                          {-0.625, "-63%"},
                          {1e300, "2147483647%"},
                          {-1e300, "-2147483648%"},
                          {std::nan(""), "0%"}};
    for (const Case& c : cases) EXPECT_EQ(zoom_percent_text(c.zoom), c.text) << c.zoom;
}

}  // namespace
}  // namespace brindova
