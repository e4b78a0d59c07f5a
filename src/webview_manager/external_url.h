#pragma once

// Pop-up links go to the user's default browser, never to a window of ours.
// Only absolute http and https addresses without white space are opened, each
// on a detached worker thread so the main thread never waits for the browser.

#include <optional>
#include <string>
#include <string_view>

#include "platform/default_browser.h"

namespace brindova {

// The address to open for `text`, or none when it is not to be opened: the
// text trimmed of Unicode white space, which must start with "http://" or
// "https://" (ASCII letters in any case) followed by at least one character,
// and contain no white space. The address keeps its own letter case.
std::optional<std::string> accept_external_url(std::string_view text);

// Opens an accepted address with `opener` on a new detached thread; a rejected
// text is dropped silently. A thread that cannot be started ends the program.
void open_external_url(std::string_view text, const platform::UrlOpener& opener);
// The same with the system's default-browser opener.
void open_external_url(std::string_view text);

// The worker's body: opens the address and writes the opener's failure, if
// any, to the standard error stream.
void open_external_url_thread(std::string address, const platform::UrlOpener& opener);

}  // namespace brindova
