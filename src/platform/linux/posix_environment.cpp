/*
 * Sets and reads this process's environment variables through setenv and getenv, with errors that
 * name the variable.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.h"

namespace brindova::platform {

Status set_environment_variable(const std::string& name, const std::string& value) {
    // setenv would silently cut a text at its first NUL.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        return make_error("environment variable " + name + ": text contains a NUL character");
    }
    // The third argument 1 overwrites a value already set.
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        // errno is copied before building the message, since the string work could change it.
        const int error = errno;
        return make_error("environment variable " + name + ": " + std::strerror(error));
    }
    return ok_status();
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, so a later setenv cannot change the text returned.
    return std::string(value);
}

}  // namespace brindova::platform
