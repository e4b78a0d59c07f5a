#pragma once

// Pushes a buffer out of every cache level by writing and reading a larger
// one, so a timed run starts from main memory as a frame after an idle
// wait would.

namespace brindova::bench {

void evict_caches();

}  // namespace brindova::bench
