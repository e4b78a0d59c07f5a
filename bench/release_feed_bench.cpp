// The release feed reader on a Gitea-shaped feed of about 4 MB: releases
// with many keys the schema skips and a few assets each, streamed as the
// update check reads its body.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "updater/release_feed.h"

namespace {

// One release as text. It has keys the reader skips, such as a nested object, a mixed array,
// escapes and a float, and it ends with eight asset records that differ only in their id.
std::string release_text() {
    std::string text = R"({"id": 123456, "tag_name": "v0.2.1", "target_commitish": "main", "name": "Brindova 0.2.1",
      "body": "Corre\u00e7\u00f5es:\n- a grade\n- o zoom", "draft": false, "prerelease": false,
      "created_at": "2026-12-01T10:00:00Z", "weight": 1.5,
      "author": {"id": 1, "login": "dev", "email": "dev@example.com", "is_admin": false, "ratio": 0.25,
                 "tags": [1, 2, 3, null, true]},
      "assets": [)";
    for (int i = 0; i < 8; ++i) {
        if (i > 0) text += ", ";
        text += R"({"id": )" + std::to_string(1000 + i) +
                R"(, "name": "Brindova-0.2.1-windows-x86_64.zip", "size": 12345678, "download_count": 42,
                   "uuid": "0a1b2c3d-4e5f", "browser_download_url": "https://git.example/attachments/0a1b2c3d"})";
    }
    return text + "]}";
}

const std::string& feed() {
    // Built once, on the first call; every iteration and the byte count reuse the same text.
    static const std::string text = [] {
        const std::string release = release_text();
        std::string all = "[\n";
        // Appends whole records until the text reaches 4 MiB, so the last one overshoots a little.
        // The separator is left out only while the text is still just "[\n", which is two
        // characters.
        while (all.size() < 4 * 1024 * 1024) {
            if (all.size() > 2) all += ",\n";
            all += release;
        }
        return all + "\n]";
    }();
    return text;
}

void BM_ReadReleaseFeed(benchmark::State& state) {
    for (auto _ : state) {
        // Reading uses up the stream, so each iteration needs a fresh one. The callback only
        // counts releases, so nothing is kept.
        std::istringstream body(feed());
        std::size_t count = 0;
        const auto status = brindova::updater::read_release_feed(
            body, [&count](brindova::updater::GiteaRelease&&) { ++count; });
        if (!status.ok()) state.SkipWithError(status.error().message.c_str());
        benchmark::DoNotOptimize(count);
    }
    // Bytes per second come from the full feed size times the number of iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(feed().size()));
}
BENCHMARK(BM_ReadReleaseFeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
