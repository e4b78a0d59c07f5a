#pragma once

// Writes a pixel buffer (32-bit words, bytes blue, green, red, alpha from the
// lowest address; stride = width) as an 8-bit RGBA PNG file.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/result.h"

namespace brindova::render {

Status write_png(const std::filesystem::path& path, std::span<const std::uint32_t> pixels,
                 std::uint32_t width, std::uint32_t height);

}  // namespace brindova::render
