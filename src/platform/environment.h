#pragma once

#include <string>

#include "common/result.h"

namespace brindova::platform {

// Sets a variable of the own process's environment, replacing any value.
Status set_environment_variable(const std::string& name, const std::string& value);

}  // namespace brindova::platform
