// Painting only what changed must present exactly the pixels of a full
// repaint, and the reported rectangles must hold every changed pixel.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/imgui_harness.h"

namespace brindova::test {
namespace {

using platform::PixelRect;

bool inside_any(const std::vector<PixelRect>& rects, std::size_t x, std::size_t y) {
    for (const PixelRect& r : rects) {
        const auto ix = static_cast<std::int64_t>(x);
        const auto iy = static_cast<std::int64_t>(y);
        if (ix >= r.x && ix < r.x + r.width && iy >= r.y && iy < r.y + r.height) return true;
    }
    return false;
}

std::int64_t area_of(const std::vector<PixelRect>& rects) {
    std::int64_t area = 0;
    for (const PixelRect& r : rects) area += std::int64_t{r.width} * r.height;
    return area;
}

// What a frame shows: a window whose place, button hover and label text vary.
struct FrameState {
    ImVec2 window_pos{20, 20};
    ImVec2 mouse{-1000, -1000};
    int counter = 0;
    float window_rounding = 0.0f;
};

void draw(const FrameState& s) {
    ImGui::GetStyle().WindowRounding = s.window_rounding;
    ImGui::SetNextWindowPos(s.window_pos);
    ImGui::SetNextWindowSize(ImVec2(240, 150));
    ImGui::Begin("Janela");
    ImGui::Text("Contador: %d", s.counter);
    ImGui::Button("Salvar senha", ImVec2(140, 30));
    ImGui::Button("Limpar senha", ImVec2(140, 30));
    ImGui::End();
    ImDrawList& bg = *ImGui::GetBackgroundDrawList();
    bg.AddRectFilled(ImVec2(0, 0), ImVec2(400, 24), IM_COL32(30, 30, 34, 255));
    bg.AddText(ImVec2(6, 5), IM_COL32(230, 230, 230, 255), "Brindova");
}

class RepaintSequence : public ::testing::Test {
protected:
    static constexpr std::uint32_t WIDTH = 400;
    static constexpr std::uint32_t HEIGHT = 300;

    // Renders the state incrementally into the kept buffer and checks it
    // against a full repaint by a fresh renderer.
    std::vector<PixelRect> step(const FrameState& state, const std::string& what) {
        SCOPED_TRACE(what);
        // ImGui settles positions and hover over a frame; both renderers see
        // the same draw data.
        h_.frame([&] { draw(state); }, state.mouse);
        const ImDrawData& data = h_.frame([&] { draw(state); }, state.mouse);
        const std::vector<std::uint32_t> before = kept_;
        const std::vector<PixelRect> rects = h_.renderer().render(data, kept_, WIDTH, HEIGHT);

        // A full repaint by a fresh renderer with its own copy of the atlas.
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const ImTextureID kept_texture = atlas.TexID;
        SoftwareRenderer fresh;
        fresh.update_font_texture(atlas);
        ImDrawData& shared = const_cast<ImDrawData&>(data);
        retarget_textures(shared, atlas.TexID);
        std::vector<std::uint32_t> full(kept_.size(), 0u);
        (void)fresh.render(shared, full, WIDTH, HEIGHT);
        atlas.SetTexID(kept_texture);

        EXPECT_EQ(kept_, full);
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (before[i] != full[i] && !inside_any(rects, i % WIDTH, i / WIDTH)) {
                ADD_FAILURE() << "pixel (" << i % WIDTH << ", " << i / WIDTH << ") changed outside the rectangles";
                break;
            }
        }
        return rects;
    }

    static void retarget_textures(ImDrawData& data, ImTextureID id) {
        for (int l = 0; l < data.CmdListsCount; ++l) {
            for (ImDrawCmd& cmd : data.CmdLists[l]->CmdBuffer) cmd.TextureId = id;
        }
    }

    ImGuiHarness h_{WIDTH, HEIGHT};
    std::vector<std::uint32_t> kept_ = std::vector<std::uint32_t>(std::size_t{WIDTH} * HEIGHT, 0u);
};

TEST_F(RepaintSequence, HoverTextAndMovesMatchAFullRepaint) {
    FrameState s;
    const auto first = step(s, "first frame");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], (PixelRect{0, 0, WIDTH, HEIGHT}));

    EXPECT_TRUE(step(s, "nothing changed").empty());

    s.mouse = ImVec2(60, 70);  // over "Salvar senha"
    const auto hover = step(s, "hover");
    EXPECT_FALSE(hover.empty());
    EXPECT_LT(area_of(hover), std::int64_t{WIDTH} * HEIGHT / 8);

    s.mouse = ImVec2(60, 105);  // over "Limpar senha"
    step(s, "hover moves to the other button");
    s.mouse = ImVec2(-1000, -1000);
    step(s, "hover ends");

    s.counter = 7;
    const auto text = step(s, "label text");
    EXPECT_LT(area_of(text), std::int64_t{WIDTH} * HEIGHT / 8);

    s.window_pos = ImVec2(37.5f, 61.0f);
    step(s, "window moved by a fraction");
    s.window_pos = ImVec2(300, 200);
    step(s, "window partly outside");
    s.window_rounding = 9.0f;
    step(s, "rounded corners");
    s.window_pos = ImVec2(-50, -40);
    s.mouse = ImVec2(20, 20);
    step(s, "window at negative place, hovered");
    EXPECT_TRUE(step(s, "still").empty());
}

TEST_F(RepaintSequence, NewBufferSizeOrFontRepaintsEverything) {
    FrameState s;
    step(s, "first frame");

    std::vector<std::uint32_t> other(kept_.size(), 0u);
    const ImDrawData& data = h_.frame([&] { draw(s); });
    EXPECT_EQ(h_.renderer().render(data, other, WIDTH, HEIGHT), (std::vector<PixelRect>{{0, 0, WIDTH, HEIGHT}}))
        << "another buffer holds none of the previous pixels";
    EXPECT_EQ(other, kept_);

    std::vector<std::uint32_t> smaller(std::size_t{200} * 100, 0u);
    EXPECT_EQ(h_.renderer().render(data, smaller, 200, 100), (std::vector<PixelRect>{{0, 0, 200, 100}}));

    EXPECT_EQ(h_.renderer().render(data, smaller, 200, 100), std::vector<PixelRect>{});
    h_.renderer().invalidate();
    EXPECT_EQ(h_.renderer().render(data, smaller, 200, 100), (std::vector<PixelRect>{{0, 0, 200, 100}}));

    h_.rebuild_font(20.0f);
    step(s, "after the atlas was rebuilt at another size");
}

TEST_F(RepaintSequence, ReportedRectanglesJoinNeighbouringTiles) {
    FrameState s;
    step(s, "first frame");
    s.window_pos = ImVec2(21, 20);  // the whole window shifts one pixel
    const auto moved = step(s, "one pixel right");
    ASSERT_FALSE(moved.empty());
    // 240 x 150 at (20, 20) spans at most 5 x 3 tiles of 64: a handful of
    // rectangles, not one per tile.
    EXPECT_LE(moved.size(), 3u);
    for (const PixelRect& r : moved) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, static_cast<std::int32_t>(WIDTH));
        EXPECT_LE(r.y + r.height, static_cast<std::int32_t>(HEIGHT));
    }
}

}  // namespace
}  // namespace brindova::test
