#include "render/pixel_stream.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRINDOVA_STREAMING_STORES 1
#endif

namespace brindova::render {

void stream_copy(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
#ifdef BRINDOVA_STREAMING_STORES
    // Only whole cache lines are streamed: a partly streamed line costs more
    // than it saves. The ends go through the caches.
    std::size_t head = 0;
    while (head < count && (reinterpret_cast<std::uintptr_t>(to + head) & 63u) != 0) ++head;
    if (head >= count) {
        std::memcpy(to, from, count * sizeof(std::uint32_t));
        return;
    }
    std::memcpy(to, from, head * sizeof(std::uint32_t));
    std::size_t i = head;
    for (; count - i >= 16; i += 16) {
        const auto* src = reinterpret_cast<const __m128i*>(from + i);
        auto* dst = reinterpret_cast<__m128i*>(to + i);
        const __m128i a = _mm_loadu_si128(src);
        const __m128i b = _mm_loadu_si128(src + 1);
        const __m128i c = _mm_loadu_si128(src + 2);
        const __m128i d = _mm_loadu_si128(src + 3);
        _mm_stream_si128(dst, a);
        _mm_stream_si128(dst + 1, b);
        _mm_stream_si128(dst + 2, c);
        _mm_stream_si128(dst + 3, d);
    }
    std::memcpy(to + i, from + i, (count - i) * sizeof(std::uint32_t));
    _mm_sfence();
#else
    std::memcpy(to, from, count * sizeof(std::uint32_t));
#endif
}

}  // namespace brindova::render
