#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace brindova::platform {

// Sets a variable of the own process's environment, replacing any value.
Status set_environment_variable(const std::string& name, const std::string& value);

// A variable of the own process's environment as a started program (and the
// WebView2 loader) sees it; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace brindova::platform
