#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/layout_geometry.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

TEST(FrameLayout, IdleGridFrameReturnsNoActionsAndTheComputedLayouts) {
    UiHarness ui;
    const ui::GuiPassOutput output = ui.frame();
    EXPECT_TRUE(output.result.actions.empty());
    const SlotLayouts expected = grid_layouts(grid_geometry(1366, 820, false, std::nullopt), ui.config);
    EXPECT_EQ(output.result.layouts, expected);
    for (const SlotLayout& layout : output.result.layouts) EXPECT_NE(layout.rect, SlotLayout{}.rect);
    ASSERT_NE(output.draw_data, nullptr);
    EXPECT_GT(output.draw_data->TotalVtxCount, 0);
}

}  // namespace
}  // namespace brindova
