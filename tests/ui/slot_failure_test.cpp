// Why an open slot has no page, written where its page would be.

#include <gtest/gtest.h>

#include <string>

#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

// Returns the first Label item whose caption equals the whole text, or nullptr. Any other control
// kind with the same caption is not counted.
const ProbeItem* drawn_text(const UiProbe& probe, const std::string& text) {
    for (const ProbeItem& item : probe.items()) {
        if (item.control == ProbeControl::Label && item.caption == text) return &item;
    }
    return nullptr;
}

// Edges may touch: a rect equal to outer counts as inside.
bool inside(const LogicalRect& inner, const LogicalRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// 300 repeats of the phrase make the text far longer than a page area can show, so it must wrap
// and be clipped.
std::string long_reason() {
    std::string text = "Falha ao criar WebView da janela 2:";
    for (int i = 0; i < 300; ++i) text += " a pasta do perfil não pode ser usada";
    return text;
}

TEST(SlotFailureText, IsDrawnWrappedAndClippedWhereThePageWouldBeInEveryView) {
    struct Case {
        const char* name;
        ViewMode view;
        std::size_t slot;
        std::string text;
        bool longer_than_the_area;
    };
    const Case cases[] = {
        {"grid, short", ViewGrid{}, 1, "Falha ao criar WebView da janela 2: runtime ausente", false},
        {"grid, long", ViewGrid{}, 1, long_reason(), true},
        {"maximised, short", ViewMaximized{2}, 2, "Falha ao criar WebView da janela 3: runtime ausente", false},
        {"maximised, long", ViewMaximized{2}, 2, long_reason(), true},
    };
    // Each case gets a fresh harness, so no failure text or view carries over from the previous
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        ui.view = c.view;
        ui.slots[c.slot].failure = c.text;
        ui.frame();
        const ProbeItem* text = drawn_text(ui.probe(), c.text);
        ASSERT_NE(text, nullptr);
        // The page rect comes from the layouts of the frame just run, for the slot that failed.
        const LogicalRect page = ui.layouts()[c.slot].rect;
        EXPECT_TRUE(inside(text->rect, page)) << text->rect.x << "," << text->rect.y << " " << text->rect.width
                                              << "x" << text->rect.height;
        EXPECT_EQ(text->text_color, 0xE6EAF0u) << "light on the dark panel";
        if (c.longer_than_the_area) {
            // A clipped text ends exactly at the page's bottom edge, not below it.
            EXPECT_FLOAT_EQ(text->rect.y + text->rect.height, page.y + page.height) << "clipped at the bottom";
            EXPECT_LT(text->rect.width, page.width) << "wrapped inside the margins";
        } else {
            // Less than two font sizes tall means no wrap happened.
            EXPECT_LT(text->rect.height, 2.0f * text->font_size) << "one line";
        }
        // Only the failing slot says anything.
        for (const ProbeItem& item : ui.probe().items()) {
            // The drawn failure text itself is skipped. Every other caption must not echo the
            // failure.
            if (&item == text) continue;
            EXPECT_EQ(item.caption.find("Falha ao criar"), std::string::npos) << item.caption;
        }
    }
}

// An inactive slot's failure text is not drawn. The slot shows its open button, whose caption is
// built from the slot's label.
TEST(SlotFailureText, ClosedSlotShowsItsOpenButtonInstead) {
    UiHarness ui;
    ui.config.slots[0].active = false;
    ui.slots[0].failure = "Falha ao criar WebView da janela 1: runtime ausente";
    ui.frame();
    EXPECT_EQ(drawn_text(ui.probe(), *ui.slots[0].failure), nullptr);
    EXPECT_TRUE(ui.shows("+ Abrir Velmarch (" + ui.config.slots[0].label + ")"));
}

}  // namespace
}  // namespace brindova
