/*
 * Returns the fixed update package description for Windows builds.
 */
#include "platform/update_package.h"

namespace brindova::platform {

UpdatePackage update_package() { return WINDOWS_UPDATE_PACKAGE; }

}  // namespace brindova::platform
