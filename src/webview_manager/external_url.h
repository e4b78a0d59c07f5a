#pragma once

// Pop-up links go to the user's default browser, never to a window of ours.
// Only absolute http and https addresses without white space are opened, by
// the link queue's worker (external_link_queue.h), so the main thread never
// waits for the browser.

#include <optional>
#include <string>
#include <string_view>

#include "common/burst_limited_log.h"
#include "platform/default_browser.h"

namespace brindova {

// The address to open for `text`, or none when it is not to be opened: the
// text trimmed of Unicode white space, which must start with "http://" or
// "https://" (ASCII letters in any case) followed by at least one character,
// and contain no white space. The address keeps its own letter case.
std::optional<std::string> accept_external_url(std::string_view text);

// Hands an accepted address to `opener` on the calling thread and writes its
// failure, if any, to the standard error stream; a rejected text is dropped
// silently. The slots' opener is a queued one (make_queued_url_opener), which
// returns at once.
void open_external_url(std::string_view text, const platform::UrlOpener& opener);

// The link worker's step for one address: opens it and writes the opener's
// failure, if any, to the standard error stream through `failures`, so a
// system browser that keeps failing on a page's flood of links leaves one
// line per burst.
void open_external_url_thread(std::string address, const platform::UrlOpener& opener, BurstLimitedLog& failures);

// `address` as a log line names it: printable (printable_text), and cut
// after its first few hundred bytes, since a page can make one megabytes
// long (a data: download, a posted link).
std::string address_for_log(std::string_view address);

// The kind of line a failed opening writes, as its burst count names it.
inline constexpr std::string_view EXTERNAL_URL_FAILURE = "Falha ao abrir URL externa no navegador padrão";

}  // namespace brindova
