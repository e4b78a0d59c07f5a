#pragma once

#include <string>

#include "common/result.h"

namespace brindova::platform {

// Opens the address in the user's default web browser through the desktop's
// standard handler. Safe to call from any thread; blocks until the handler
// has been started.
Status open_in_default_browser(const std::string& url);

}  // namespace brindova::platform
