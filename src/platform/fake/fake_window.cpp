#include "platform/fake/fake_window.h"

#include <cmath>
#include <utility>

namespace brindova::platform::fake {

// Builds the fake main window from its attributes; title and inner size start from them, and the
// test changes them later.
FakeWindow::FakeWindow(WindowId id, WindowAttributes attributes)
    : id_(id),
      attributes_(std::move(attributes)),
      inner_size_{static_cast<std::uint32_t>(std::lround(attributes_.inner_size.width)),
                  static_cast<std::uint32_t>(std::lround(attributes_.inner_size.height))},
      title_(attributes_.title) {}

void FakeWindow::request_redraw() {
    ++redraw_requests_;
    // Each request is counted, but pending is a single flag: two requests before a take give one
    // redraw.
    redraw_pending_ = true;
}

bool FakeWindow::take_redraw_request() {
    // Reports whether a request was pending and clears it, so a second take answers false.
    const bool pending = redraw_pending_;
    redraw_pending_ = false;
    return pending;
}

void FakeWindow::set_title(std::string_view title) {
    title_ = std::string(title);
    ++title_changes_;
}

void FakeWindow::set_cursor(CursorShape shape) { cursor_ = shape; }

}  // namespace brindova::platform::fake
