#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace brindova::platform {

// Opens the address in the user's default web browser through the desktop's
// standard handler. Safe to call from any thread; blocks until the handler
// has been started.
Status open_in_default_browser(const std::string& url);

// Something that opens an address the way open_in_default_browser does;
// lets the callers be tested without starting a browser.
using UrlOpener = std::function<Status(const std::string& url)>;

}  // namespace brindova::platform
