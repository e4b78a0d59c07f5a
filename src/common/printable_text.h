#pragma once

// Text that a page, a server, a file or the system chose (an address, an
// engine's message, a path read from disk) reaches the log only through
// printable_text: a terminal takes escape sequences, bell and carriage
// return in it as commands, so a page could erase the real line and print a
// forged one.

#include <filesystem>
#include <string>
#include <string_view>

namespace brindova {

// `text` with every control character written as visible text: C0 (ESC, BEL,
// CR, LF, TAB...) and DEL as "\x1b", C1 (U+0080 to U+009F) as "\u009b", and
// the characters that break the line or reorder it (U+2028, U+2029, the
// bidirectional embeddings, overrides and isolates) as "\u202e". Each byte
// that is not well-formed UTF-8 (a lone 0x9B, an overlong form) is written
// as "\x9b". Everything else, accents included, stays as it is.
std::string printable_text(std::string_view text);

// A path as printable UTF-8 text, like the rest of the log, whatever the
// platform's own encoding of it (Windows: UTF-16, not the ANSI code page).
std::string printable_path(const std::filesystem::path& path);

}  // namespace brindova
