#pragma once

// Instants that may not be set, such as when a slot may try again or when a
// held-back count is due: the loop sleeps until the earliest that is.

#include <optional>

namespace brindova {

template <typename Instant>
std::optional<Instant> earlier(const std::optional<Instant>& a, const std::optional<Instant>& b) {
    if (a && b) return *b < *a ? b : a;
    return a ? a : b;
}

}  // namespace brindova
