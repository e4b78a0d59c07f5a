#include "cold_cache.h"

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace brindova::bench {

void evict_caches() {
    // Larger than any last-level cache this runs on (32 MiB here).
    static std::vector<std::uint64_t> junk(std::size_t{64} << 20 >> 3);
    static std::uint64_t round = 0;
    ++round;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < junk.size(); i += 8) {
        junk[i] += round;
        sum += junk[i];
    }
    benchmark::DoNotOptimize(sum);
}

}  // namespace brindova::bench
