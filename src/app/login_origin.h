#pragma once

#include <string>
#include <string_view>

namespace brindova {

// The origin that saved logins are matched against for a document at this
// address, or with this origin: the normalised form, or the empty text when
// it has no scheme and host ("about:blank", "data:...", the opaque origin
// "null"). Such documents neither get nor give logins: their origin is
// shared by documents of any site.
std::string login_origin(std::string_view address);

}  // namespace brindova
