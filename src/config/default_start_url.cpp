#include "config/app_config.h"

namespace brindova {

// Set at configure time from the CMake cache variable of the same name.
const std::string_view DEFAULT_START_URL = BRINDOVA_DEFAULT_START_URL;

}  // namespace brindova
