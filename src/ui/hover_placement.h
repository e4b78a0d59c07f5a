#pragma once

// Where a hover text goes. The slot browsers are native views that lie over
// the interface, so a hover text drawn where one of them is shown would be
// hidden behind it: the text is kept inside the part of the window that no
// shown slot covers, beside the control it explains.

#include "ui/ui_action.h"

namespace brindova {

// The free area around a row of controls: the row's own width, stretched up
// and down as far as no shown slot rectangle (and no window edge) reaches
// into that width. A row that a shown slot overlaps keeps its own height.
LogicalRect hover_area(const LogicalRect& row, const SlotLayouts& layouts, float window_width,
                       float window_height);

// A box of `size` inside `area`: beside the control (on the side with more
// room) when it fits there, else above or below it, else over it; always
// wholly inside `area` as far as the box fits in it.
LogicalRect place_hover_box(const LogicalRect& control, const LogicalRect& area, float box_width,
                            float box_height);

}  // namespace brindova
