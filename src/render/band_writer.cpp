/*
 * Copies a band's painted rows into the frame, filling each one-colour tile with its colour and
 * copying the other tiles' pixels. start binds a band and its destination, then advance writes
 * rows in order, with done_ marking how far it got.
 */
#include "render/band_writer.h"

#include <algorithm>
#include <cstring>

namespace brindova::render {

void BandWriter::start(const Band& band, std::uint32_t* frame_rows) {
    // Writes any rows still owed from the previous band before its state is replaced.
    finish();
    band_ = band;
    to_ = frame_rows;
    done_ = 0;
}

void BandWriter::advance(std::int32_t rows) {
    const std::int32_t end = std::min(band_.rows, done_ + rows);
    for (; done_ < end; ++done_) write_row(done_);
}

void BandWriter::write_row(std::int32_t row) {
    const std::int32_t width = band_.width;
    const std::uint32_t* src = band_.pixels + static_cast<std::ptrdiff_t>(row) * width;
    std::uint32_t* dst = to_ + static_cast<std::ptrdiff_t>(row) * width;
    const std::int32_t size = 1 << band_.tile_shift;
    for (std::int32_t x0 = 0, tile = 0; x0 < width; x0 += size, ++tile) {
        const std::int32_t x1 = std::min(width, x0 + size);
        const auto t = static_cast<std::size_t>(tile);
        if (band_.one_color[t] != 0) {
            std::fill(dst + x0, dst + x1, band_.colors[t]);
        } else {
            std::memcpy(dst + x0, src + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
        }
    }
}

}  // namespace brindova::render
