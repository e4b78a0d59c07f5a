#pragma once

// A record of the controls drawn in one frame, for tests that find a control
// by its caption and click it through real input. The program never creates
// one; the frame root only records when it is given a probe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/ui_action.h"

namespace brindova {

enum class ProbeControl : std::uint8_t { Button, Label, TextField, DragField, Dot, Separator };

struct ProbeItem {
    ProbeControl control = ProbeControl::Button;
    std::string caption;             // as shown; empty for fields without text
    LogicalRect rect;                // logical points
    std::string hover_text;          // empty when the control has none
    std::uint32_t text_color = 0;    // 0xRRGGBB
    std::optional<std::uint32_t> fill_color;  // explicit fill, 0xRRGGBB
    float font_size = 0.0f;          // logical points
    std::string text;                // a text field's current text
    bool focused = false;            // holds the keyboard's focus
};

// The hover text drawn in a frame: its box, the free area it had to stay in
// and its lines after wrapping.
struct ShownHover {
    std::string text;
    LogicalRect box;
    LogicalRect area;
    std::vector<std::string> lines;
};

class UiProbe {
public:
    void clear() {
        items_.clear();
        hover_.reset();
    }
    void set_hover_shown(ShownHover hover) { hover_ = std::move(hover); }
    const std::optional<ShownHover>& hover_shown() const { return hover_; }
    void add(ProbeItem item) { items_.push_back(std::move(item)); }
    ProbeItem* last() { return items_.empty() ? nullptr : &items_.back(); }
    const std::vector<ProbeItem>& items() const { return items_; }
    // The nth control (0-based) with exactly this caption, in drawing order.
    const ProbeItem* find(std::string_view caption, std::size_t nth = 0) const {
        for (const ProbeItem& item : items_) {
            if (item.caption == caption) {
                if (nth == 0) return &item;
                --nth;
            }
        }
        return nullptr;
    }
    std::size_t count(std::string_view caption) const {
        std::size_t n = 0;
        for (const ProbeItem& item : items_) n += item.caption == caption ? 1U : 0U;
        return n;
    }

private:
    std::vector<ProbeItem> items_;
    std::optional<ShownHover> hover_;
};

}  // namespace brindova
