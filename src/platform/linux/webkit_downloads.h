#pragma once

// No slot ever writes a file. Left to itself WebKit saves what a page or any
// of its frames answers as an attachment into the download folder (the home
// folder where there is none) under the name the server chose, replacing a
// file of that name. Here every download is refused before it has a
// destination, so not one byte of it reaches the disk; the browser hands
// its address on instead.

#include <webkit2/webkit2.h>

#include <string>

namespace brindova::platform::linux_gtk {

// Every download of the context is cancelled the moment it starts, with or
// without a browser left to tell of it.
void cancel_every_download(WebKitWebContext* context);

// A response a browser would save rather than show: an attachment, or
// content WebKit cannot show (which WebKit itself would drop). Answers
// without content (204, 205) and failures are no downloads.
bool is_download(WebKitResponsePolicyDecision* decision);

std::string request_address(WebKitURIRequest* request);

}  // namespace brindova::platform::linux_gtk
