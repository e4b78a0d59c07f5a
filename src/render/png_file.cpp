/*
 * Encodes a pixel buffer as an RGBA PNG and writes it to a file. filtered_rows reorders each
 * pixel's bytes into red, green, blue and alpha behind a filter byte per row, and zlib deflates
 * that whole stream in one call. append_chunk then frames the IHDR, IDAT and IEND chunks after the
 * signature, each with its length and CRC. The file is built fully in memory and written in one
 * call.
 */
#include "render/png_file.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace brindova::render {
namespace {

// PNG stores every multi-byte integer most significant byte first.
void append_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void append_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                  std::size_t size) {
    append_u32_be(out, static_cast<std::uint32_t>(size));
    // The CRC covers the type and the data but not the length, so where the type starts is
    // remembered.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Computed over bytes already appended to out; for IHDR that is the 4-byte type plus 13 data
    // bytes, 17 in all.
    crc = crc32_z(crc, out.data() + type_at, 4 + size);
    append_u32_be(out, static_cast<std::uint32_t>(crc));
}

// Each row starts with filter type 0 (none), then red, green, blue, alpha.
std::vector<std::uint8_t> filtered_rows(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                        std::uint32_t height) {
    std::vector<std::uint8_t> rows;
    // Each row takes width * 4 bytes plus its filter byte, so width 3 gives 13 bytes per row.
    rows.reserve((std::size_t{width} * 4 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        const std::uint32_t* row = pixels.data() + std::size_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // For 0xAARRGGBB, a shift by 16 gives red, by 8 green, by 0 blue and by 24 alpha.
            rows.push_back(static_cast<std::uint8_t>(p >> 16));
            rows.push_back(static_cast<std::uint8_t>(p >> 8));
            rows.push_back(static_cast<std::uint8_t>(p));
            rows.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    return rows;
}

}  // namespace

Status write_png(const std::filesystem::path& path, std::span<const std::uint32_t> pixels,
                 std::uint32_t width, std::uint32_t height) {
    // PNG allows at most 2^31 - 1 per dimension.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return make_error("PNG: invalid image size " + std::to_string(width) + "x" +
                          std::to_string(height));
    }
    // Checked so that filtered_rows never reads past the end of the span.
    if (pixels.size() < std::size_t{width} * height) {
        return make_error("PNG: the pixel buffer is smaller than " + std::to_string(width) + "x" +
                          std::to_string(height));
    }
    const std::vector<std::uint8_t> raw = filtered_rows(pixels, width, height);
    // compressBound gives the worst-case size. compress2 then lowers compressed_size to the bytes
    // it actually produced, and only those go into IDAT.
    uLongf compressed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> compressed(compressed_size);
    const int z = compress2(compressed.data(), &compressed_size, raw.data(),
                            static_cast<uLong>(raw.size()), Z_BEST_SPEED);
    if (z != Z_OK) return make_error("PNG: compression failed (zlib error " + std::to_string(z) + ")");

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    append_u32_be(header, width);
    append_u32_be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    // IHDR must come first and holds 13 bytes: width, height and the five format bytes.
    append_chunk(file, "IHDR", header.data(), header.size());
    append_chunk(file, "IDAT", compressed.data(), compressed_size);
    append_chunk(file, "IEND", nullptr, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return make_error(ErrorKind::Io, "PNG: cannot open " + path.string() + " for writing");
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffered bytes, so a failed write may only show in the stream state
    // after this.
    out.close();
    if (!out) return make_error(ErrorKind::Io, "PNG: cannot write " + path.string());
    return ok_status();
}

}  // namespace brindova::render
