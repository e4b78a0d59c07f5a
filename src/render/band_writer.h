#pragma once

// Writes a painted row of tiles into the frame's buffer. The rows of a band
// are contiguous in the frame, so the frame is written front to back in long
// runs that the hardware prefetches well, instead of 64-pixel pieces of 64
// different rows per tile.

#include <cstddef>
#include <cstdint>

namespace brindova::render {

// One row of tiles ready to go out: tiles that stayed one colour are given
// by that colour (their pixels in `pixels` are not used), the others by
// their painted pixels.
struct Band {
    const std::uint32_t* pixels = nullptr;    // width * rows, stride = width
    const std::uint8_t* one_color = nullptr;  // per tile: 1 when `colors` holds it
    const std::uint32_t* colors = nullptr;    // per tile
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::int32_t tile_shift = 6;  // tiles are 1 << tile_shift pixels wide
};

// Writes a band's rows in pieces, so that the writing can be spread over the
// painting of the next band and overlap with it.
class BandWriter {
public:
    void start(const Band& band, std::uint32_t* frame_rows);
    // Writes `rows` more rows.
    void advance(std::int32_t rows);
    // Writes the rest.
    void finish() { advance(band_.rows); }

private:
    void write_row(std::int32_t row);

    Band band_{};
    std::uint32_t* to_ = nullptr;
    std::int32_t done_ = 0;
};

}  // namespace brindova::render
