#pragma once

// Copies finished pixels into the frame's buffer around the caches: the
// buffer is only read again by the presenter, and writing whole cache lines
// directly saves reading each line in before it is overwritten.

#include <cstddef>
#include <cstdint>

namespace brindova::render {

void stream_copy(const std::uint32_t* from, std::uint32_t* to, std::size_t count);

}  // namespace brindova::render
