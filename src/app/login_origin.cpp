/*
 * Normalises the address and returns the empty text unless "://" has text both before it and after
 * it.
 */
#include "app/login_origin.h"

#include "credentials/saved_credential.h"

namespace brindova {

std::string login_origin(std::string_view address) {
    std::string origin = normalize_origin(address);
    const auto separator = origin.find("://");
    if (separator == std::string::npos || separator == 0 || separator + 3 == origin.size()) return {};
    return origin;
}

}  // namespace brindova
