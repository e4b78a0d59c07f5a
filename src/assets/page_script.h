#pragma once

#include <string_view>

namespace brindova {

// The script every slot's browser runs at the creation of every document,
// compiled in from assets/page_script.js. Plain ASCII.
std::string_view page_script_source();

}  // namespace brindova
