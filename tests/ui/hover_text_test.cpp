// Hover texts: shown in the frame the pointer arrives in, and kept where no
// slot browser (a native view over the interface) can cover them.

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/hover_placement.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

// Tolerance for the edge checks in inside, so a box that ends exactly on an edge of its area still
// passes when float rounding puts it a thousandth past that edge.
constexpr float EPSILON = 0.001f;

// True when each of the four edges of inner lies on or within the matching edge of outer, with
// EPSILON of slack; for example, {0, 0, 10, 10} is inside {0, 0, 10, 10}.
bool inside(const LogicalRect& inner, const LogicalRect& outer) {
    return inner.x >= outer.x - EPSILON && inner.y >= outer.y - EPSILON &&
           inner.x + inner.width <= outer.x + outer.width + EPSILON &&
           inner.y + inner.height <= outer.y + outer.height + EPSILON;
}

// Strict comparisons, so rectangles that only share an edge do not count: a {0, 0, 10, 10} and b
// {10, 0, 5, 5} fail at 10 < 10. A hover box may therefore sit flush against a slot or its
// control.
bool overlap(const LogicalRect& a, const LogicalRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Joins with one space between lines and none before the first. Comparing the result with the
// original text checks that wrapping split only at single spaces and lost no characters.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

// The last draw list is the hover text's, starting with its fill at the box.
void expect_drawn(const ImDrawData& data, const LogicalRect& box) {
    // Needs at least one list before the hover's own, so the hover box is not the only thing drawn
    // in that frame.
    ASSERT_GE(data.CmdListsCount, 2);
    const ImDrawList& list = *data.CmdLists[data.CmdListsCount - 1];
    // A filled rectangle needs four vertices. The first one must carry the fill colour at the
    // box's top-left corner, which shows that the fill is the first thing the hover list draws.
    ASSERT_GE(list.VtxBuffer.Size, 4);
    EXPECT_EQ(list.VtxBuffer[0].col, IM_COL32(0x12, 0x15, 0x1C, 0xFF));
    EXPECT_FLOAT_EQ(list.VtxBuffer[0].pos.x, box.x);
    EXPECT_FLOAT_EQ(list.VtxBuffer[0].pos.y, box.y);
}

// One hover scenario. set_up changes harness state before the first frame, and control finds the
// probed item after that frame. text is the expected hover text, and width and height give the
// window size, 1366 x 820 unless a case sets them.
struct Case {
    const char* name;
    std::function<void(UiHarness&)> set_up;
    std::function<const ProbeItem&(const UiHarness&)> control;
    std::string text;
    float width = 1366.0f;
    float height = 820.0f;
};

// Used both as the failed update status and as the expected hover text, so the failure controls
// must show the whole message as their hover text.
const std::string FAILURE =
    "Falha ao verificar atualizações: não foi possível conectar ao servidor de atualização "
    "(tempo esgotado após 30 segundos)";
const std::string ECO = "Modo Eco: economiza CPU/RAM (reduz FPS em segundo plano/grade e bloqueia streams Twitch)";

// Puts the brand bar into its failure state, which shows the "Falha ao verificar" label and the
// "Verificar" button.
void failed(UiHarness& ui) { ui.update_status = update_status::Failed{FAILURE}; }
void maximized(UiHarness& ui) { ui.view = ViewMaximized{0}; }
void nothing(UiHarness&) {}

// Covers grid headers, the brand bar, an open colour editor and the maximised bar. Some cases use
// a 960 x 600 window, which leaves less free area.
std::vector<Case> cases() {
    return {
        {"Max of the upper right cell", nothing, [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Max", 1); },
         "Maximizar (Ctrl+2)"},
        {"close of the lower right cell", nothing, [](const UiHarness& ui) -> const ProbeItem& { return ui.control("×", 3); },
         "Fechar janela"},
        {"swatch of the lower left cell", nothing,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control_with_hover("Personalizar cor e nome desta janela", 2); },
         "Personalizar cor e nome desta janela"},
        {"label of the first cell", nothing,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control_with_hover("Clique para alterar o nome", 0); },
         "Clique para alterar o nome"},
        {"failure label in the brand bar", failed,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Falha ao verificar"); }, FAILURE},
        {"failure button in the brand bar", failed,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Verificar"); }, FAILURE},
        {"failure in a small window", failed,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Verificar"); }, FAILURE, 960.0f, 600.0f},
        {"palette of an open editor", [](UiHarness& ui) { ui.color_editor_slot = 1; },
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control_with_hover("Rosa"); }, "Rosa"},
        {"Grade in the maximised bar", maximized,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Grade"); }, "Voltar para as 4 janelas (Ctrl+G)"},
        {"Eco in the maximised bar", maximized, [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Eco"); }, ECO},
        {"Eco in a small maximised window", maximized,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("Eco"); }, ECO, 960.0f, 600.0f},
        {"slot button in the maximised bar", maximized,
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("4"); }, "Ir para Janela 4 (Ctrl+4)"},
        {"zoom out with the prompt open", [](UiHarness& ui) {
             // The pending credential adds the prompt bar to the maximised view, so the hover text
             // for "-" must also keep clear of the content pushed down by that bar.
             maximized(ui);
             ui.pending = PendingCredential{"https://velmarch.test", "ana", "segredo", 0};
         },
         [](const UiHarness& ui) -> const ProbeItem& { return ui.control("-"); }, "Diminuir zoom"},
    };
}

TEST(HoverText, ShowsOnTheFirstRestBesideItsControlWhereNoSlotCoversIt) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        UiHarness ui(c.width, c.height);
        c.set_up(ui);
        // A first frame with the pointer away from every control shows no hover, so any hover seen
        // later comes from the single move.
        ui.frame();
        EXPECT_FALSE(ui.probe().hover_shown().has_value());
        // Copied by value, so its rect stays the one from this frame while later frames run.
        const ProbeItem control = c.control(ui);
        ASSERT_EQ(control.hover_text, c.text);

        // One move onto the control, then nothing more: the frame that the
        // move asks for already shows the text.
        ui.move_to(control.rect.x + control.rect.width * 0.5f, control.rect.y + control.rect.height * 0.5f);
        const ui::GuiPassOutput first = ui.frame();
        ASSERT_TRUE(ui.probe().hover_shown().has_value());
        const ShownHover shown = *ui.probe().hover_shown();
        // Checks the draw data of that same frame, not a later one, so the text is really drawn on
        // the first rest and not only recorded.
        expect_drawn(*first.draw_data, shown.box);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(joined(shown.lines), c.text);
        // After settling, the box must stay where it first appeared and not jump in later frames.
        ui.settle();
        ASSERT_TRUE(ui.probe().hover_shown().has_value());
        EXPECT_EQ(ui.probe().hover_shown()->box, shown.box);

        const LogicalRect window{0.0f, 0.0f, c.width, c.height};
        // The box stays within the free area from hover_area, and that area stays within the
        // window.
        EXPECT_TRUE(inside(shown.box, shown.area));
        EXPECT_TRUE(inside(shown.area, window));
        for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
            const SlotLayout& layout = ui.layouts()[slot];
            // Only visible slots are checked. Hidden ones may lie under the free area, which
            // hover_area extends over them.
            if (layout.visible) {
                EXPECT_FALSE(overlap(shown.box, layout.rect)) << "slot " << slot;
            }
        }
        // The box must not cover the control it describes either.
        EXPECT_FALSE(overlap(shown.box, control.rect));
    }
}

TEST(HoverText, LongTextsWrapInsideTheFreeAreaAndAreCutOnlyWhenTheyCannotFit) {
    // The prefix plus five repeated phrases is long enough to wrap in a 960-wide window but still
    // fits whole. endless is 41 copies of it and cannot fit.
    std::string long_message = "Falha ao verificar atualizações:";
    for (int i = 0; i < 5; ++i) long_message += " resposta inesperada do servidor de versões";
    std::string endless = long_message;
    for (int i = 0; i < 40; ++i) endless += long_message;
    for (const std::string* message : {&long_message, &endless}) {
        SCOPED_TRACE(message->size());
        UiHarness ui(960.0f, 600.0f);
        ui.update_status = update_status::Failed{*message};
        ui.frame();
        const ProbeItem control = ui.control("Falha ao verificar");
        // Two points in from the control's top-left corner is still inside it.
        ui.move_to(control.rect.x + 2.0f, control.rect.y + 2.0f);
        ui.frame();
        ASSERT_TRUE(ui.probe().hover_shown().has_value());
        const ShownHover& shown = *ui.probe().hover_shown();
        EXPECT_GT(shown.lines.size(), 1U);
        EXPECT_TRUE(inside(shown.box, shown.area));
        for (const std::string& line : shown.lines) {
            // Uses ImGui's own text metrics, so every wrapped line must fit the box width as
            // drawn.
            EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x, shown.box.width) << line;
        }
        // The message that fits must survive wrapping whole. The one that cannot fit is cut, and
        // its last line ends in "...".
        if (message == &long_message) {
            EXPECT_EQ(joined(shown.lines), long_message);
        } else {
            EXPECT_EQ(shown.lines.back().substr(shown.lines.back().size() - 3), "...");
        }
    }
}

TEST(HoverText, FreeAreaAndPlacement) {
    // Grid at 1366 x 820: the upper cells' content starts at y 55.
    SlotLayouts layouts{};
    // Mirrors the 1366 x 820 grid content rectangles. Slot 3 is hidden, so the area below the
    // right header can reach the window's bottom.
    layouts[0] = SlotLayout{{20.0f, 55.0f, 640.0f, 360.0f}, 0.35, true};
    layouts[1] = SlotLayout{{700.0f, 55.0f, 640.0f, 360.0f}, 0.35, true};
    layouts[2] = SlotLayout{{20.0f, 450.0f, 640.0f, 360.0f}, 0.35, true};
    layouts[3] = SlotLayout{{700.0f, 450.0f, 640.0f, 360.0f}, 0.35, false};
    struct AreaCase {
        LogicalRect row;
        LogicalRect expected;
    };
    // Lower header: the upper slot ends at 55 + 360 = 415 and the lower one starts at 450, giving
    // y 415 and height 35. Over hidden slot 3 the area runs from 415 to 820, giving 405. Upper
    // rows reach y 0 because no slot lies above them.
    const AreaCase areas[] = {
        {{0, 0, 1366, 24}, {0, 0, 1366, 55}},               // brand bar: down to the upper slots
        {{7, 31, 671, 24}, {7, 0, 671, 55}},                // upper header
        {{7, 424, 671, 24}, {7, 415, 671, 35}},             // lower header between two shown slots
        {{688, 424, 671, 24}, {688, 415, 671, 405}},        // above a hidden slot: to the window's bottom
        {{0, 0, 2000, 24}, {0, 0, 1366, 55}},               // never past the window's edge
        {{20, 100, 100, 24}, {20, 100, 100, 24}},           // a row a slot overlaps keeps its own height
    };
    for (const AreaCase& c : areas) EXPECT_EQ(hover_area(c.row, layouts, 1366.0f, 820.0f), c.expected);

    const LogicalRect area{0, 0, 1000, 55};
    struct PlaceCase {
        LogicalRect control;
        float w, h;
        LogicalRect expected;
    };
    // The expected boxes fit a gap of 4: right x 144 = 100 + 40 + 4, left x 696 = 900 - 4 - 200,
    // above y 8 = 31 - 4 - 19, below y 25 = 3 + 18 + 4. At 700 wide neither side fits (556 on the
    // right, 396 on the left), so the box is centred: x 70 = 420 - 350. The 990 x 50 box fits
    // nowhere, so it is centred on the control's middle, y 27 - 25 = 2, and x -75 is pulled to 0.
    const PlaceCase places[] = {
        {{100, 31, 40, 18}, 200, 19, {144, 30, 200, 19}},  // right: more room there
        {{900, 31, 40, 18}, 200, 19, {696, 30, 200, 19}},  // left
        {{400, 31, 40, 18}, 700, 19, {70, 8, 700, 19}},    // too wide for a side: above
        {{400, 3, 40, 18}, 700, 19, {70, 25, 700, 19}},    // below when above has no room
        {{400, 3, 40, 48}, 990, 50, {0, 2, 990, 50}},      // over it, still inside the area
    };
    for (const PlaceCase& c : places) EXPECT_EQ(place_hover_box(c.control, area, c.w, c.h), c.expected);
}

}  // namespace
}  // namespace brindova
