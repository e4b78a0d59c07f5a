// The renderer against the reference rasteriser. Rounding of interpolated
// colours may differ by one step per channel (float planes against long
// double barycentrics); coverage, texels and blending must agree.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/imgui_harness.h"

namespace brindova::test {
namespace {

// Largest per-channel difference allowed between the renderer and the reference;
// `diff.max_channel` must not exceed it, so a value of 1 accepts one rounding step and nothing
// more.
constexpr int TOLERANCE = 1;

// Renders `data` into a new buffer of the harness size and returns the pixels. The returned
// rectangles are discarded because only the pixels are compared.
std::vector<std::uint32_t> render_fresh(ImGuiHarness& h, const ImDrawData& data) {
    // The size is built as `std::size_t` before the multiplication. The fill word only marks the
    // starting contents.
    std::vector<std::uint32_t> pixels(std::size_t{h.width()} * h.height(), 0x12345678u);
    // Invalidating first makes the renderer repaint the whole buffer rather than only what changed
    // since its last frame, so the result depends on `data` alone.
    h.renderer().invalidate();
    (void)h.renderer().render(data, pixels, h.width(), h.height());
    return pixels;
}

// Builds the same frame twice and compares the second frame's draw data as drawn by the renderer
// and by `reference_render`. The default mouse position lies far off-screen, so nothing is hovered
// unless a scene asks for it.
void expect_matches_reference(ImGuiHarness& h, const std::function<void()>& body, ImVec2 mouse = {-1000, -1000}) {
    h.frame(body, mouse);  // let windows settle their size
    // Only this second frame is compared, and both rasterisers receive the very same draw data and
    // font.
    const ImDrawData& data = h.frame(body, mouse);
    const std::vector<std::uint32_t> ours = render_fresh(h, data);
    const std::vector<std::uint32_t> expected = reference_render(data, h.font(), h.width(), h.height());
    const PixelDifference diff = compare_pixels(ours, expected, h.width());
    // On failure the message reports how many pixels differ and where the worst difference lies.
    EXPECT_LE(diff.max_channel, TOLERANCE) << diff.pixels << " pixels differ, worst at " << diff.first;
}

// [SECTION] Frames made by ImGui

struct Scene {
    std::string name;
    std::function<void()> body;
    // Defaults to the same off-screen position as `expect_matches_reference`, so most scenes hover
    // nothing.
    ImVec2 mouse{-1000, -1000};
};

// Places a fixed-size window with a range of stock widgets. Its position and size are fixed, so
// both frames and both rasterisers see the same layout.
void widgets_window() {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(260, 220));
    ImGui::Begin("Janela 1");
    ImGui::Text("Texto com %d linhas", 2);
    ImGui::Button("Salvar senha");
    ImGui::SameLine();
    ImGui::SmallButton("Max");
    // The widget values are `static` so they persist from the settling frame to the compared
    // frame.
    static bool checked = true;
    ImGui::Checkbox("Marcado", &checked);
    static float value = 0.4f;
    ImGui::SliderFloat("Zoom", &value, 0.0f, 1.0f);
    ImGui::ProgressBar(0.63f);
    ImGui::Separator();
    static char text[64] = "https://example.test/";
    ImGui::InputText("URL", text, sizeof text);
    ImGui::TextWrapped("Um texto longo que quebra em varias linhas dentro da janela estreita.");
    ImGui::End();
}

// Draws straight onto the foreground list, outside any window. It mixes fills and outlines,
// rounding, varied thicknesses, translucent colours, per-corner colours, a curve and text at a
// non-integer position.
void shapes() {
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    d.AddRectFilled(ImVec2(5, 5), ImVec2(120, 80), IM_COL32(40, 60, 200, 255), 8.0f);
    // The half-pixel coordinates put this one-pixel outline on pixel centres.
    d.AddRect(ImVec2(10.5f, 90.5f), ImVec2(150.5f, 170.5f), IM_COL32(255, 200, 0, 255), 0.0f, 0, 1.0f);
    d.AddRect(ImVec2(20, 100), ImVec2(140, 160), IM_COL32(0, 255, 120, 200), 6.0f, 0, 3.0f);
    d.AddLine(ImVec2(160, 10), ImVec2(290, 150), IM_COL32(255, 255, 255, 255), 1.0f);
    d.AddLine(ImVec2(160, 40), ImVec2(300, 60), IM_COL32(255, 80, 80, 180), 3.5f);
    d.AddCircle(ImVec2(220, 200), 40.0f, IM_COL32(120, 255, 255, 255), 0, 2.0f);
    d.AddCircleFilled(ImVec2(60, 220), 35.5f, IM_COL32(255, 0, 255, 128));
    d.AddTriangleFilled(ImVec2(130, 190), ImVec2(180, 250), ImVec2(100, 260), IM_COL32(200, 200, 10, 255));
    // Each corner has its own colour, so the fill exercises colour interpolation across the quad.
    d.AddRectFilledMultiColor(ImVec2(250, 220), ImVec2(310, 270), IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255),
                              IM_COL32(0, 0, 255, 255), IM_COL32(255, 255, 255, 128));
    d.AddBezierCubic(ImVec2(10, 280), ImVec2(80, 200), ImVec2(160, 320), ImVec2(300, 290), IM_COL32(255, 255, 0, 220),
                     2.0f);
    // The fractional origin moves the glyph quads off the pixel grid, and the non-ASCII characters
    // draw further glyphs from the atlas.
    d.AddText(ImVec2(12.3f, 300.6f), IM_COL32(255, 255, 255, 200), "Texto fora da grade: ãçõéí ×");
}

// Turns on the style's textured anti-aliased lines around a thick line and a rounded rectangle,
// then turns the setting off again at the end of the body.
void textured_lines() {
    ImGui::GetStyle().AntiAliasedLinesUseTex = true;
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    d.AddLine(ImVec2(10, 10), ImVec2(200, 120), IM_COL32(255, 255, 255, 255), 2.0f);
    d.AddRect(ImVec2(30, 150), ImVec2(250, 250), IM_COL32(255, 100, 0, 255), 4.0f, 0, 1.5f);
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
}

// ImGui's anti-aliasing by fringe vertices, for lines as for fills, on whole
// and on fractional pixel positions: long thin fringes along both axes and
// round corners.
void fringe_lines() {
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    // Clears the list flag directly, so these shapes use fringe vertices rather than the line
    // texture.
    d.Flags &= ~ImDrawListFlags_AntiAliasedLinesUseTex;
    d.AddRect(ImVec2(10, 10), ImVec2(150, 90), IM_COL32(229, 57, 53, 255), 4.0f, 0, 3.0f);
    d.AddRect(ImVec2(20.3f, 100.6f), ImVec2(140.7f, 170.2f), IM_COL32(67, 160, 71, 255), 6.0f, 0, 1.0f);
    d.AddRect(ImVec2(160.25f, 20.75f), ImVec2(300.5f, 120.5f), IM_COL32(30, 136, 229, 200), 0.0f, 0, 2.5f);
    d.AddLine(ImVec2(170, 140.4f), ImVec2(300, 140.4f), IM_COL32(255, 255, 255, 255), 1.0f);
    d.AddLine(ImVec2(180.6f, 150), ImVec2(180.6f, 330), IM_COL32(255, 179, 0, 255), 4.0f);
    d.AddLine(ImVec2(200.3f, 150), ImVec2(203.7f, 330), IM_COL32(255, 255, 255, 255), 2.0f);
    d.AddRectFilled(ImVec2(30.4f, 200.4f), ImVec2(46.6f, 216.6f), IM_COL32(142, 36, 170, 255), 4.0f);
    d.AddRectFilled(ImVec2(60, 200), ImVec2(76, 216), IM_COL32(0, 172, 193, 255), 4.0f);
    d.AddCircle(ImVec2(120, 260), 30.0f, IM_COL32(255, 255, 255, 255), 0, 1.0f);
    d.AddRect(ImVec2(230.5f, 160), ImVec2(290, 320), IM_COL32(216, 27, 96, 255), 5.0f, 0, 3.0f);
}

// Covers clipping from several sources. A window starts at a negative x, and a bordered child
// holds 20 lines in 80 pixels of height. A second window at (250, 250) reaches past the 320×340
// buffer, and a circle is cut by a fractional clip rectangle.
void clipped_content() {
    ImGui::SetNextWindowPos(ImVec2(-40, 60));
    ImGui::SetNextWindowSize(ImVec2(200, 150));
    ImGui::Begin("Recortada");
    ImGui::BeginChild("filho", ImVec2(150, 80), true);
    for (int i = 0; i < 20; ++i) ImGui::Text("Linha %d de conteudo recortado pela janela filha", i);
    ImGui::EndChild();
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(250, 250));
    ImGui::SetNextWindowSize(ImVec2(200, 200));
    ImGui::Begin("Fora");
    ImGui::Text("Parte fora do buffer");
    ImGui::Button("Botao", ImVec2(150, 100));
    ImGui::End();
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    // Passing `false` makes this rectangle replace the current clip rather than intersect with it.
    d.PushClipRect(ImVec2(30.5f, 20.25f), ImVec2(90.75f, 45.5f), false);
    d.AddCircleFilled(ImVec2(60, 30), 30, IM_COL32(255, 255, 255, 160));
    d.PopClipRect();
}

// Rounds window and frame corners for this body only. The scene that uses it passes mouse (100,
// 80) so that the button is drawn hovered.
void rounded_window_hovered() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 7.0f;
    style.FrameRounding = 4.0f;
    style.WindowBorderSize = 1.0f;
    ImGui::SetNextWindowPos(ImVec2(40, 30));
    ImGui::SetNextWindowSize(ImVec2(220, 160));
    ImGui::Begin("Arredondada");
    ImGui::Button("Passe o mouse", ImVec2(160, 40));
    ImGui::Text("ok");
    ImGui::End();
    style.WindowRounding = 0.0f;
    style.FrameRounding = 0.0f;
}

// Each scene runs in its own 320×340 harness, and the trace names the failing scene.
TEST(RasterizerAgainstReference, ImGuiFrames) {
    const std::vector<Scene> scenes{
        {"widgets", widgets_window},
        {"shapes", shapes},
        {"textured lines", textured_lines},
        {"fringe lines", fringe_lines},
        {"clipped content", clipped_content},
        {"rounded window, button hovered", rounded_window_hovered, ImVec2(100, 80)},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        ImGuiHarness h(320, 340);
        expect_matches_reference(h, scene.body, scene.mouse);
    }
}

// Checks the coordinate mapping `(pos - DisplayPos) * FramebufferScale` that both rasterisers
// apply. For example, a vertex at x = 10, y = 10 lands at x = (10 - 3.5) × 1.25 = 8.125 and y =
// (10 + 7) × 1.25 = 21.25.
TEST(RasterizerAgainstReference, FramebufferScaleAndDisplayOffset) {
    ImGuiHarness h(400, 300);
    h.frame(widgets_window);
    // `frame` returns a const reference, and the draw data is edited in place here before either
    // rasteriser reads it.
    ImDrawData& data = const_cast<ImDrawData&>(h.frame(widgets_window));
    data.FramebufferScale = ImVec2(1.25f, 1.25f);
    data.DisplayPos = ImVec2(3.5f, -7.0f);
    const std::vector<std::uint32_t> ours = render_fresh(h, data);
    const PixelDifference diff = compare_pixels(ours, reference_render(data, h.font(), h.width(), h.height()), h.width());
    EXPECT_LE(diff.max_channel, TOLERANCE) << diff.pixels << " pixels differ, worst at " << diff.first;
}

// [SECTION] Hand-made meshes

struct Vert {
    float x, y;
    ImU32 col;
    float u = -1.0f, v = -1.0f;  // negative: the atlas's white texel
};

// One hand-built triangle list with its own clip rectangle, given as x0, y0, x1, y1. The default
// rectangle is far larger than any buffer, so it clips nothing.
struct Mesh {
    std::string name;
    std::vector<Vert> vertices;
    std::vector<ImDrawIdx> indices;
    ImVec4 clip{-100000.0f, -100000.0f, 100000.0f, 100000.0f};
};

// Writes the mesh straight into the foreground list. The space is reserved first, then the
// vertices are written, then the indices, each offset by the list's current vertex index so that
// mesh-local indices 0..n-1 refer to the vertices just written.
void draw_mesh(const Mesh& mesh) {
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    d.PushClipRect(ImVec2(mesh.clip.x, mesh.clip.y), ImVec2(mesh.clip.z, mesh.clip.w), false);
    d.PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
    const ImDrawIdx base = static_cast<ImDrawIdx>(d._VtxCurrentIdx);
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (const Vert& v : mesh.vertices) {
        // A negative u selects the atlas's white texel, so the vertex colour alone decides the
        // pixel.
        const ImVec2 uv = v.u < 0 ? white : ImVec2(v.u, v.v);
        d.PrimWriteVtx(ImVec2(v.x, v.y), uv, v.col);
    }
    for (ImDrawIdx i : mesh.indices) d.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    d.PopClipRect();
}

constexpr ImU32 RED = IM_COL32(255, 0, 0, 255);
constexpr ImU32 HALF_GREEN = IM_COL32(0, 255, 0, 128);
constexpr ImU32 BLUEISH = IM_COL32(30, 90, 250, 200);

TEST(RasterizerAgainstReference, HandMadeMeshes) {
    // Coordinates of 3e6 lie far outside any buffer and test that huge triangles are still clipped
    // and covered correctly.
    const float big = 3.0e6f;
    // In "zero area", vertices 0–2 all lie on y = x and vertices 3 and 4 coincide, so both
    // triangles have zero area and must paint nothing.
    const std::vector<Mesh> meshes{
        {"sub-pixel triangles",
         {{10.2f, 10.2f, RED}, {10.8f, 10.3f, RED}, {10.4f, 10.9f, RED},
          {20.1f, 20.1f, RED}, {20.4f, 20.1f, RED}, {20.1f, 20.4f, RED},
          {30.5f, 30.0f, RED}, {31.0f, 31.0f, RED}, {30.0f, 31.0f, RED}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"zero area",
         {{5, 5, RED}, {50, 50, RED}, {25, 25, RED}, {60, 5, RED}, {60, 5, RED}, {80, 40, RED}},
         {0, 1, 2, 3, 4, 5}},
        {"both windings and shared edges, translucent",
         {{10, 10, HALF_GREEN}, {60.3f, 12.7f, HALF_GREEN}, {55.1f, 70.9f, HALF_GREEN}, {8.6f, 66.2f, HALF_GREEN}},
         {0, 1, 2, 0, 3, 2}},
        {"translucent fan with a centre vertex",
         {{40, 40, BLUEISH}, {10, 12, BLUEISH}, {70, 15, BLUEISH}, {75, 68, BLUEISH}, {12, 75, BLUEISH}},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
        {"gouraud",
         {{5, 5, IM_COL32(255, 0, 0, 255)}, {90, 20, IM_COL32(0, 255, 0, 200)}, {30, 95, IM_COL32(0, 0, 255, 30)}},
         {0, 1, 2}},
        {"negative coordinates",
         {{-50, -30, RED}, {40.5f, -10, IM_COL32(0, 0, 0, 255)}, {-20, 60.25f, HALF_GREEN}},
         {0, 1, 2}},
        {"huge coordinates",
         {{-big, 10, IM_COL32(255, 0, 0, 255)}, {big, 10, IM_COL32(0, 255, 0, 255)}, {50, big, IM_COL32(0, 0, 255, 255)},
          {-big, -big, HALF_GREEN}, {big, -big, HALF_GREEN}, {70, 70, HALF_GREEN}},
         {0, 1, 2, 3, 4, 5}},
        {"clip rect outside the buffer",
         {{0, 0, RED}, {100, 0, RED}, {100, 100, RED}, {0, 100, RED}},
         {0, 1, 2, 0, 2, 3},
         {150, 150, 300, 300}},
        {"clip rect partly outside, fractional",
         {{0, 0, BLUEISH}, {100, 0, BLUEISH}, {100, 100, BLUEISH}, {0, 100, BLUEISH}},
         {0, 1, 2, 0, 2, 3},
         {-20.0f, 40.5f, 60.3f, 400.0f}},
        {"axis-aligned rectangles at fractional positions",
         {{10.5f, 10.25f, RED}, {30.49f, 10.25f, RED}, {30.49f, 20.75f, RED}, {10.5f, 20.75f, RED},
          {40.7f, 5.5f, HALF_GREEN}, {40.7f, 50.5f, HALF_GREEN}, {80.3f, 50.5f, HALF_GREEN}, {80.3f, 5.5f, HALF_GREEN}},
         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"textured triangle sampling the atlas",
         {{5, 5, IM_COL32(255, 255, 255, 255), 0.0f, 0.0f}, {95, 8, IM_COL32(255, 200, 100, 255), 1.0f, 0.0f},
          {20, 95, IM_COL32(255, 255, 255, 180), 0.0f, 1.0f}},
         {0, 1, 2}},
        {"textured rectangle, stretched",
         {{10, 10, BLUEISH, 0.0f, 0.0f}, {90, 10, BLUEISH, 0.41f, 0.0f}, {90, 90, BLUEISH, 0.41f, 0.23f},
          {10, 90, BLUEISH, 0.0f, 0.23f}},
         {0, 1, 2, 0, 2, 3}},
    };
    for (const Mesh& mesh : meshes) {
        SCOPED_TRACE(mesh.name);
        // A fresh 100×100 harness per mesh keeps the cases independent; no mouse is given, so the
        // default off-screen position applies.
        ImGuiHarness h(100, 100);
        expect_matches_reference(h, [&] { draw_mesh(mesh); });
    }
}

// A translucent quad split along a diagonal must come out even: the shared
// edge is painted once, never twice and never skipped.
TEST(Rasterizer, SharedEdgeIsPaintedOnce) {
    ImGuiHarness h(64, 64);
    const Mesh quad{"quad",
                    // The diagonal 0-2 runs through pixel centres (i + 0.5, i + 0.5).
                    {{2.5f, 2.5f, HALF_GREEN}, {62.0f, 4.0f, HALF_GREEN}, {60.5f, 60.5f, HALF_GREEN}, {3.0f, 58.0f, HALF_GREEN}},
                    {0, 1, 2, 0, 2, 3}};
    const std::vector<std::uint32_t> pixels = render_fresh(h, h.frame([&] { draw_mesh(quad); }));
    // Pixel (32, 32), at row-major index y × 64 + x, lies inside the quad and serves as the colour
    // that every covered pixel must have.
    const std::uint32_t inside = pixels[32 * 64 + 32];
    // Guards against the case where nothing was drawn at all, which would make every comparison
    // below trivially equal.
    EXPECT_NE(inside, SoftwareRenderer::CLEAR_COLOR);
    // Pixel (i, i) sits exactly on the diagonal that both triangles share, and column 30 crosses
    // both triangles. Rows 8 to 55 keep clear of the outer edges, so a double paint or a gap on
    // the diagonal shows up as a different colour.
    for (int i = 8; i < 56; ++i) {
        EXPECT_EQ(pixels[static_cast<std::size_t>(i * 64 + i)], inside) << "diagonal pixel " << i;
        EXPECT_EQ(pixels[static_cast<std::size_t>(i * 64 + 30)], inside) << "column pixel " << i;
    }
}

TEST(Rasterizer, BlendsStraightAlphaInBgraOrder) {
    ImGuiHarness h(8, 8);
    const Mesh quad{"quad",
                    {{0, 0, IM_COL32(200, 100, 50, 128)}, {8, 0, IM_COL32(200, 100, 50, 128)},
                     {8, 8, IM_COL32(200, 100, 50, 128)}, {0, 8, IM_COL32(200, 100, 50, 128)}},
                    {0, 1, 2, 0, 2, 3}};
    const std::vector<std::uint32_t> pixels = render_fresh(h, h.frame([&] { draw_mesh(quad); }));
    // Over opaque black: round(c * 128 / 255); bytes blue, green, red, alpha.
    const std::uint32_t p = pixels[3 * 8 + 3];
    EXPECT_EQ(p & 0xFF, 25u);           // blue 50
    EXPECT_EQ((p >> 8) & 0xFF, 50u);    // green 100
    EXPECT_EQ((p >> 16) & 0xFF, 100u);  // red 200
    // The destination alpha stays 255 whatever the source alpha.
    EXPECT_EQ(p >> 24, 255u);
}

// The buffer holds 16 × 15 = 240 words while the call claims 16×16 = 256. The renderer must report
// no rectangles and leave every word at 7.
TEST(Rasterizer, TooSmallBufferPaintsNothing) {
    ImGuiHarness h(16, 16);
    std::vector<std::uint32_t> pixels(16 * 15, 7u);
    const auto rects = h.renderer().render(h.frame(shapes), pixels, 16, 16);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(16 * 15, 7u));
}

}  // namespace
}  // namespace brindova::test
