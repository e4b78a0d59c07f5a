/*
 * Copies a band of painted rows into the frame, row by row, replacing the pixels of tiles marked
 * one-colour with that tile's colour. start() finishes the previous band before taking the new
 * one. advance() writes the next rows in order, so copying can be interleaved with other work.
 * finish() writes the rest and fences the streaming stores.
 */
#include "render/pixel_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRINDOVA_STREAMING_STORES 1
#endif

namespace brindova::render {
namespace {

constexpr std::int32_t kLinePixels = 16;  // 64-byte cache lines

bool line_aligned(const std::uint32_t* p) { return (reinterpret_cast<std::uintptr_t>(p) & 63u) == 0; }

}  // namespace

void BandWriter::start(const Band& band, std::uint32_t* frame_rows) {
    // Every row of the previous band must reach the frame before its buffer can be reused or
    // replaced.
    finish();
    band_ = band;
    to_ = frame_rows;
    done_ = 0;
}

void BandWriter::advance(std::int32_t rows) {
    // Capped at the band's height, so asking for too many rows is harmless: with 60 of 64 rows
    // done, asking for 8 more stops at 64.
    const std::int32_t end = std::min(band_.rows, done_ + rows);
    for (; done_ < end; ++done_) write_row(done_);
}

void BandWriter::finish() {
    advance(band_.rows);
#ifdef BRINDOVA_STREAMING_STORES
    // Streamed stores are weakly ordered; the fence makes them visible before any later store.
    _mm_sfence();
#endif
}

void BandWriter::write_row(std::int32_t row) {
    const std::int32_t width = band_.width;
    const std::uint32_t* src = band_.pixels + static_cast<std::ptrdiff_t>(row) * width;
    std::uint32_t* dst = to_ + static_cast<std::ptrdiff_t>(row) * width;
    const std::int32_t shift = band_.tile_shift;
    auto pixel = [&](std::int32_t x) {
        // The tile that column x falls in: with shift 6, x 130 is in tile 2.
        const auto tile = static_cast<std::size_t>(x >> shift);
        return band_.one_color[tile] != 0 ? band_.colors[tile] : src[x];
    };
    std::int32_t x = 0;
#ifdef BRINDOVA_STREAMING_STORES
    // Partial cache lines at the ends go through the caches; a partly
    // streamed line costs more than it saves.
    for (; x < width && !line_aligned(dst + x); ++x) dst[x] = pixel(x);
    for (; x + kLinePixels <= width; x += kLinePixels) {
        const auto first = static_cast<std::size_t>(x >> shift);
        const auto last = static_cast<std::size_t>((x + kLinePixels - 1) >> shift);
        auto* out = reinterpret_cast<__m128i*>(dst + x);
        // When the tiles at both ends of the line are one-colour and share that colour, the whole
        // line is broadcast without reading src.
        if (band_.one_color[first] != 0 && band_.one_color[last] != 0 && band_.colors[first] == band_.colors[last]) {
            const __m128i v = _mm_set1_epi32(static_cast<int>(band_.colors[first]));
            _mm_stream_si128(out, v);
            _mm_stream_si128(out + 1, v);
            _mm_stream_si128(out + 2, v);
            _mm_stream_si128(out + 3, v);
            continue;
        }
        const std::uint32_t* from = src + x;
        std::array<std::uint32_t, kLinePixels> mixed{};
        // When only part of the line is one-colour, it is gathered pixel by pixel into a stack
        // buffer, which is then loaded like src.
        if (band_.one_color[first] != 0 || band_.one_color[last] != 0) {
            for (std::int32_t i = 0; i < kLinePixels; ++i) mixed[static_cast<std::size_t>(i)] = pixel(x + i);
            from = mixed.data();
        }
        const auto* in = reinterpret_cast<const __m128i*>(from);
        const __m128i a = _mm_loadu_si128(in);
        const __m128i b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2);
        const __m128i d = _mm_loadu_si128(in + 3);
        _mm_stream_si128(out, a);
        _mm_stream_si128(out + 1, b);
        _mm_stream_si128(out + 2, c);
        _mm_stream_si128(out + 3, d);
    }
#endif
    // Writes the row's tail, or the whole row when streaming stores are not compiled in.
    for (; x < width; ++x) dst[x] = pixel(x);
}

}  // namespace brindova::render
