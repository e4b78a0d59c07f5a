// The GUI pass, the software renderer (whole frame and hover-only frame),
// SDL2's software renderer on the same draw data, and memset/memcpy of the
// frame's buffer, at three window sizes, for the grid view and for the
// maximised view with the slot editor and the save-password prompt open.
// Timed runs that touch the frame's buffer start from a cold cache.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cold_cache.h"
#include "draw_data_copy.h"
#include "ratio_report.h"
#include "render/software_renderer.h"
#include "sdl_renderer.h"
#include "ui_scene.h"

namespace brindova::bench {
namespace {

struct ScreenSize {
    std::uint32_t width;
    std::uint32_t height;
    float scale;  // pixels per point
    std::string name;
};

// A 4K screen runs at twice the points' size, as desktops set it.
const std::vector<ScreenSize> SIZES{
    {1366, 820, 1.0f, "1366x820"}, {1920, 1080, 1.0f, "1920x1080"}, {3840, 2160, 2.0f, "3840x2160"}};

struct Prepared {
    std::string view_name;
    ScreenSize size;
    std::unique_ptr<UiScene> scene;
    SoftwareRenderer renderer;
    DrawDataCopy frame;    // settled, nothing hovered
    DrawDataCopy hovered;  // the same with one button under the mouse
    std::string hovered_caption;
};

std::unique_ptr<Prepared> prepare(SceneView view, const ScreenSize& size) {
    auto p = std::make_unique<Prepared>();
    p->view_name = view == SceneView::Grid ? "grid" : "maximized";
    p->size = size;
    p->scene = std::make_unique<UiScene>(size.width, size.height, size.scale, view);
    p->scene->pass();  // bakes the fonts for the scale
    p->renderer.update_font_texture(p->scene->atlas());
    p->frame = DrawDataCopy(*p->scene->settle().draw_data);
    // A button without hover text, so that hovering changes its colour only;
    // where every button has one (the grid), a "Max" button and its tooltip.
    const ProbeItem* target = nullptr;
    for (const ProbeItem& item : p->scene->probe().items()) {
        if (item.control == ProbeControl::Button && !item.caption.empty() && item.hover_text.empty()) {
            target = &item;
            break;
        }
    }
    if (target == nullptr) target = p->scene->probe().find("Max");
    if (target != nullptr) {
        p->hovered_caption = target->caption;
        p->scene->move_mouse_to(target->rect.x + target->rect.width / 2, target->rect.y + target->rect.height / 2);
    }
    p->hovered = DrawDataCopy(*p->scene->settle().draw_data);
    p->scene->move_mouse_to(-1000.0f, -1000.0f);
    p->scene->settle();
    return p;
}

template <class Work>
double timed_cold(Work&& work) {
    evict_caches();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// The yardstick, timed in the same loop as what it measures so that both
// see the same load on the machine: a cold memcpy of the frame's buffer.
class MemcpyYardstick {
public:
    explicit MemcpyYardstick(std::size_t pixels) : from_(pixels, 7u), to_(pixels, 1u) {}
    void measure() {
        total_ += timed_cold([&] {
            std::memcpy(to_.data(), from_.data(), from_.size() * sizeof(std::uint32_t));
            benchmark::ClobberMemory();
        });
    }
    double total() const { return total_; }

private:
    std::vector<std::uint32_t> from_;
    std::vector<std::uint32_t> to_;
    double total_ = 0.0;
};

void gui_pass(benchmark::State& state, Prepared* p) {
    for (auto _ : state) {
        ui::GuiPassOutput out = p->scene->pass();
        benchmark::DoNotOptimize(out.draw_data);
    }
    state.counters["vertices"] = static_cast<double>(p->frame.vertex_count());
}

void render_full(benchmark::State& state, Prepared* p) {
    std::vector<std::uint32_t> pixels(std::size_t{p->size.width} * p->size.height);
    MemcpyYardstick memcpy_frame(pixels.size());
    double total = 0.0;
    for (auto _ : state) {
        p->renderer.invalidate();
        const double seconds = timed_cold([&] {
            auto rects = p->renderer.render(p->frame.data(), pixels, p->size.width, p->size.height);
            benchmark::DoNotOptimize(rects.data());
        });
        state.SetIterationTime(seconds);
        total += seconds;
        state.PauseTiming();
        memcpy_frame.measure();
        state.ResumeTiming();
    }
    state.counters["per_memcpy"] = total / memcpy_frame.total();
}

void render_hover(benchmark::State& state, Prepared* p) {
    std::vector<std::uint32_t> pixels(std::size_t{p->size.width} * p->size.height);
    MemcpyYardstick memcpy_frame(pixels.size());
    (void)p->renderer.render(p->frame.data(), pixels, p->size.width, p->size.height);
    bool hovered = false;
    std::int64_t painted = 0;
    double total = 0.0;
    for (auto _ : state) {
        hovered = !hovered;
        const ImDrawData& data = hovered ? p->hovered.data() : p->frame.data();
        std::vector<platform::PixelRect> rects;
        const double seconds = timed_cold([&] { rects = p->renderer.render(data, pixels, p->size.width, p->size.height); });
        state.SetIterationTime(seconds);
        total += seconds;
        if (rects.empty()) {
            state.SkipWithError("hovering the button changed no pixel");
            break;
        }
        for (const auto& r : rects) painted += std::int64_t{r.width} * r.height;
        state.PauseTiming();
        memcpy_frame.measure();
        state.ResumeTiming();
    }
    state.counters["painted_px"] = benchmark::Counter(static_cast<double>(painted), benchmark::Counter::kAvgIterations);
    state.counters["per_memcpy"] = total / memcpy_frame.total();
    state.SetLabel("hovering \"" + p->hovered_caption + "\"");
}

void sdl2_software(benchmark::State& state, Prepared* p) {
    SdlSoftwareRenderer sdl(p->size.width, p->size.height, p->scene->atlas());
    if (!sdl.ok()) {
        state.SkipWithError("SDL2's software renderer could not be created");
        return;
    }
    // Our renderer on the same draw data in the same loop, for the ratio.
    std::vector<std::uint32_t> pixels(std::size_t{p->size.width} * p->size.height);
    double total = 0.0;
    double ours = 0.0;
    for (auto _ : state) {
        const double seconds = timed_cold([&] { sdl.render(p->frame.data()); });
        state.SetIterationTime(seconds);
        total += seconds;
        state.PauseTiming();
        p->renderer.invalidate();
        ours += timed_cold([&] { (void)p->renderer.render(p->frame.data(), pixels, p->size.width, p->size.height); });
        state.ResumeTiming();
    }
    state.counters["per_ours"] = total / ours;
}

void memset_frame(benchmark::State& state, ScreenSize size) {
    std::vector<std::uint32_t> pixels(std::size_t{size.width} * size.height, 1u);
    for (auto _ : state) {
        state.SetIterationTime(timed_cold([&] {
            std::memset(pixels.data(), 0, pixels.size() * sizeof(std::uint32_t));
            benchmark::ClobberMemory();
        }));
    }
}

void memcpy_frame(benchmark::State& state, ScreenSize size) {
    std::vector<std::uint32_t> from(std::size_t{size.width} * size.height, 7u);
    std::vector<std::uint32_t> to(from.size(), 1u);
    for (auto _ : state) {
        state.SetIterationTime(timed_cold([&] {
            std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
            benchmark::ClobberMemory();
        }));
    }
}

}  // namespace
}  // namespace brindova::bench

int main(int argc, char** argv) {
    using namespace brindova::bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::vector<std::unique_ptr<Prepared>> prepared;
    for (const ScreenSize& size : SIZES) {
        for (SceneView view : {SceneView::Grid, SceneView::MaximizedWithEditorAndPrompt}) {
            prepared.push_back(prepare(view, size));
        }
    }
    // Every timed run starts from a cold cache, and evicting it costs far more
    // than the run: a fixed number of runs keeps the whole suite to minutes.
    constexpr int COLD_RUNS = 40;
    constexpr int SDL_RUNS = 12;
    // The machine's load varies; the median of a few repetitions is reported.
    constexpr int REPETITIONS = 3;
    for (const auto& owned : prepared) {
        Prepared* p = owned.get();
        const std::string suffix = "/" + p->view_name + "/" + p->size.name;
        benchmark::RegisterBenchmark(("gui_pass" + suffix).c_str(), gui_pass, p)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("render_full" + suffix).c_str(), render_full, p)
            ->UseManualTime()->Iterations(COLD_RUNS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("render_hover" + suffix).c_str(), render_hover, p)
            ->UseManualTime()->Iterations(COLD_RUNS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("sdl2_software" + suffix).c_str(), sdl2_software, p)
            ->UseManualTime()->Iterations(SDL_RUNS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    }
    for (const ScreenSize& size : SIZES) {
        benchmark::RegisterBenchmark(("memset/" + size.name).c_str(), memset_frame, size)
            ->UseManualTime()->Iterations(COLD_RUNS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memcpy/" + size.name).c_str(), memcpy_frame, size)
            ->UseManualTime()->Iterations(COLD_RUNS)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    }

    RatioReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.print_ratios();
    benchmark::Shutdown();
    return 0;
}
