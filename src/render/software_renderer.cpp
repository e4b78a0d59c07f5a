#include "render/software_renderer.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <thread>

#include "render/draw_data_scan.h"
#include "render/pixel_math.h"
#include "render/band_writer.h"
#include "render/raster_types.h"
#include "render/tile_painter.h"
#include "render/worker_pool.h"

namespace brindova {
namespace render {

// A bin entry is a shape index; this bit marks a shape that replaces every
// pixel of the tile, so nothing drawn before it in that tile shows.
constexpr std::uint32_t COVERS_TILE = 0x80000000u;
constexpr std::uint64_t EMPTY_TILE_HASH = 0x6A09E667F3BCC909ull;
// Threads that help paint a frame besides the caller's. Painting is bound by
// writing the frame to memory, which a few cores saturate.
constexpr std::size_t MAX_HELPERS = 3;
// Below this many changed tiles (a hovered button, a blinking cursor) waking
// the helpers costs more than it saves.
constexpr std::int32_t PARALLEL_TILES = 32;

struct RendererState {
    Texture font;
    FrameShapes frame;
    std::vector<std::vector<std::uint32_t>> bins;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint64_t> previous_hashes;
    std::vector<std::uint8_t> dirty;
    // Rows of tiles painted in the cache before they are written out; two
    // per thread, so that one is written out while the next is painted.
    struct BandBuffer {
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint8_t> one_color;
        std::vector<std::uint32_t> colors;
    };
    struct WorkerScratch {
        BandBuffer bands[2];
        std::size_t next_band = 0;
        BandWriter writer;
    };
    std::vector<WorkerScratch> scratch;
    // Rows of tiles to paint this frame, with the shapes binned to their
    // changed tiles as a measure of the work.
    struct RowWork {
        std::int32_t row = 0;
        std::size_t shapes = 0;
    };
    std::vector<RowWork> rows_to_paint;
    WorkerPool pool{WorkerPool::helpers_for(std::thread::hardware_concurrency(), MAX_HELPERS)};
    bool repaint_all = true;
    const std::uint32_t* last_pixels = nullptr;
    std::uint32_t last_width = 0;
    std::uint32_t last_height = 0;
};

namespace {

std::uint64_t combine(std::uint64_t tile_hash, std::uint64_t shape_hash) {
    tile_hash ^= shape_hash;
    tile_hash *= 0x9E3779B97F4A7C15ull;
    return tile_hash ^ (tile_hash >> 29);
}

struct TileGrid {
    std::int32_t width = 0;   // pixels
    std::int32_t height = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;

    static constexpr std::int32_t SIZE = static_cast<std::int32_t>(SoftwareRenderer::TILE_SIZE);
    static constexpr std::int32_t SHIFT = std::countr_zero(SoftwareRenderer::TILE_SIZE);
    static_assert((1 << SHIFT) == SIZE, "tiles are a power of two wide");

    TileGrid(std::uint32_t w, std::uint32_t h)
        : width(static_cast<std::int32_t>(w)),
          height(static_cast<std::int32_t>(h)),
          columns((width + SIZE - 1) / SIZE),
          rows((height + SIZE - 1) / SIZE) {}

    std::size_t count() const { return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows); }
    std::size_t index(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
    }
    IRect tile(std::int32_t column, std::int32_t row) const {
        return {column * SIZE, row * SIZE, std::min(width, (column + 1) * SIZE), std::min(height, (row + 1) * SIZE)};
    }
};

void bin_shapes(RendererState& state, const TileGrid& grid) {
    const std::vector<Shape>& shapes = state.frame.shapes;
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const Shape& shape = shapes[s];
        const Triangle* tri = shape.kind == ShapeKind::Triangle ? &state.frame.triangles[shape.triangle] : nullptr;
        const std::int32_t c0 = shape.bounds.x0 / TileGrid::SIZE;
        const std::int32_t c1 = (shape.bounds.x1 - 1) / TileGrid::SIZE;
        const std::int32_t r0 = shape.bounds.y0 / TileGrid::SIZE;
        const std::int32_t r1 = (shape.bounds.y1 - 1) / TileGrid::SIZE;
        const bool single_tile = c0 == c1 && r0 == r1;
        for (std::int32_t row = r0; row <= r1; ++row) {
            for (std::int32_t column = c0; column <= c1; ++column) {
                const IRect tile = grid.tile(column, row);
                const IRect area = tile.intersect(shape.bounds);
                bool covers = shape.opaque && shape.bounds.contains(tile);
                if (tri != nullptr && !single_tile) {
                    if (triangle_misses(*tri, area)) continue;
                    covers = covers && triangle_covers(*tri, tile);
                }
                const std::size_t t = grid.index(column, row);
                state.bins[t].push_back(static_cast<std::uint32_t>(s) | (covers ? COVERS_TILE : 0u));
                state.hashes[t] = combine(state.hashes[t], shape.hash);
            }
        }
    }
}

// Paints one tile. A tile that stays one colour is filled, unless the caller
// takes that colour instead (`keep_one_color`), in which case it is returned
// and no pixel is written.
std::optional<std::uint32_t> paint_tile(const RendererState& state, const IRect& tile,
                                        const std::vector<std::uint32_t>& bin, const PixelTarget& target,
                                        bool keep_one_color = false) {
    // Start at the last shape that replaces the whole tile; without one,
    // start from the clear colour.
    std::size_t start = bin.size();
    while (start > 0 && (bin[start - 1] & COVERS_TILE) == 0) --start;
    // While the tile is one colour, fills over all of it only change that
    // colour; pixels are written once something uneven is drawn.
    std::optional<std::uint32_t> uniform = SoftwareRenderer::CLEAR_COLOR;
    if (start > 0) {
        --start;
        uniform = state.frame.shapes[bin[start] & ~COVERS_TILE].color;
        ++start;
    }
    for (std::size_t i = start; i < bin.size(); ++i) {
        const Shape& shape = state.frame.shapes[bin[i] & ~COVERS_TILE];
        if (uniform && shape.kind == ShapeKind::Fill && shape.bounds.contains(tile)) {
            uniform = blend_over(*uniform, shape.color);
            continue;
        }
        if (uniform) {
            fill_rect(tile, *uniform, target);
            uniform.reset();
        }
        const Triangle* tri = shape.kind == ShapeKind::Triangle ? &state.frame.triangles[shape.triangle] : nullptr;
        paint_shape(shape, tri, tile.intersect(shape.bounds), target);
    }
    if (uniform && !keep_one_color) fill_rect(tile, *uniform, target);
    return keep_one_color ? uniform : std::nullopt;
}

using RowWork = RendererState::RowWork;

// Paints the rows of tiles in `rows_to_paint`, one row per task. Tiles are
// independent and every row lands in its own part of the frame, so rows can
// be painted on any thread in any order with the same result.
class RowPainter final : public PoolJob {
public:
    RowPainter(RendererState& state, const TileGrid& grid, std::uint32_t* frame)
        : state_(state), grid_(grid), frame_(frame) {}

    void run_task(std::size_t worker, std::size_t task) override {
        const std::int32_t row = state_.rows_to_paint[task].row;
        bool whole_row = true;
        for (std::int32_t column = 0; column < grid_.columns && whole_row; ++column) {
            whole_row = state_.dirty[grid_.index(column, row)] != 0;
        }
        if (whole_row) {
            paint_band(state_.scratch[worker], row);
            return;
        }
        // A few tiles: paint them in place.
        const PixelTarget frame_target{frame_, std::int64_t{grid_.width}, 0, 0};
        for (std::int32_t column = 0; column < grid_.columns; ++column) {
            const std::size_t t = grid_.index(column, row);
            if (state_.dirty[t] != 0) paint_tile(state_, grid_.tile(column, row), state_.bins[t], frame_target);
        }
    }

    void worker_done(std::size_t worker) override { state_.scratch[worker].writer.finish(); }

private:
    // A whole row of tiles: painted in a buffer that stays in the cache
    // (tiles of one colour just keep the colour), then its rows, which are
    // contiguous in the frame, written front to back, a few rows after each
    // tile of the thread's next row.
    void paint_band(RendererState::WorkerScratch& scratch, std::int32_t row) {
        const IRect first_tile = grid_.tile(0, row);
        RendererState::BandBuffer& band = scratch.bands[scratch.next_band];
        scratch.next_band ^= 1u;
        std::fill(band.one_color.begin(), band.one_color.end(), std::uint8_t{0});
        const PixelTarget band_target{band.pixels.data(), std::int64_t{grid_.width}, 0, first_tile.y0};
        const std::int32_t rows_per_tile = TileGrid::SIZE / grid_.columns + 1;
        for (std::int32_t column = 0; column < grid_.columns; ++column) {
            const std::optional<std::uint32_t> color =
                paint_tile(state_, grid_.tile(column, row), state_.bins[grid_.index(column, row)], band_target, true);
            if (color) {
                band.one_color[static_cast<std::size_t>(column)] = 1;
                band.colors[static_cast<std::size_t>(column)] = *color;
            }
            scratch.writer.advance(rows_per_tile);
        }
        scratch.writer.start(Band{band.pixels.data(), band.one_color.data(), band.colors.data(), grid_.width,
                                  first_tile.y1 - first_tile.y0, TileGrid::SHIFT},
                             frame_ + static_cast<std::size_t>(first_tile.y0) * static_cast<std::size_t>(grid_.width));
    }

    RendererState& state_;
    const TileGrid& grid_;
    std::uint32_t* frame_;
};

// Joins dirty tiles into few rectangles: runs along each tile row, then runs
// with the same columns on consecutive rows.
std::vector<platform::PixelRect> dirty_rectangles(const std::vector<std::uint8_t>& dirty, const TileGrid& grid) {
    struct Run {
        std::int32_t first_column, last_column, first_row, last_row;
    };
    std::vector<Run> open;
    std::vector<Run> done;
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        std::vector<Run> next;
        std::int32_t column = 0;
        while (column < grid.columns) {
            if (dirty[grid.index(column, row)] == 0) {
                ++column;
                continue;
            }
            const std::int32_t first = column;
            while (column < grid.columns && dirty[grid.index(column, row)] != 0) ++column;
            Run run{first, column - 1, row, row};
            const auto above = std::find_if(open.begin(), open.end(), [&](const Run& r) {
                return r.first_column == run.first_column && r.last_column == run.last_column;
            });
            if (above != open.end()) {
                run.first_row = above->first_row;
                open.erase(above);
            }
            next.push_back(run);
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());

    std::vector<platform::PixelRect> rects;
    rects.reserve(done.size());
    for (const Run& run : done) {
        const IRect top_left = grid.tile(run.first_column, run.first_row);
        const IRect bottom_right = grid.tile(run.last_column, run.last_row);
        rects.push_back({top_left.x0, top_left.y0, bottom_right.x1 - top_left.x0, bottom_right.y1 - top_left.y0});
    }
    return rects;
}

}  // namespace
}  // namespace render

SoftwareRenderer::SoftwareRenderer() : state_(std::make_unique<render::RendererState>()) {}
SoftwareRenderer::~SoftwareRenderer() = default;
SoftwareRenderer::SoftwareRenderer(SoftwareRenderer&&) noexcept = default;
SoftwareRenderer& SoftwareRenderer::operator=(SoftwareRenderer&&) noexcept = default;

void SoftwareRenderer::declare_capabilities(ImGuiIO& io) {
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendRendererName = "brindova_software";
}

void SoftwareRenderer::update_font_texture(ImFontAtlas& atlas) {
    render::Texture& font = state_->font;
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    if (atlas.TexPixelsRGBA32 == nullptr && atlas.TexPixelsAlpha8 == nullptr) {
        atlas.GetTexDataAsAlpha8(&data, &width, &height);
    }
    width = atlas.TexWidth;
    height = atlas.TexHeight;
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    font.width = width;
    font.height = height;
    font.alpha.assign(count, 0);
    font.texels.assign(count, 0);
    font.white = true;
    if (atlas.TexPixelsRGBA32 != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t c = atlas.TexPixelsRGBA32[i];
            font.texels[i] = render::imgui_to_bgra(c);
            font.alpha[i] = static_cast<std::uint8_t>(c >> 24);
            font.white = font.white && (c & 0x00FFFFFFu) == 0x00FFFFFFu;
        }
    } else if (atlas.TexPixelsAlpha8 != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            font.alpha[i] = atlas.TexPixelsAlpha8[i];
            font.texels[i] = 0x00FFFFFFu | (std::uint32_t{atlas.TexPixelsAlpha8[i]} << 24);
        }
    }
    if (count == 0) {
        font.width = 0;
        font.height = 0;
    }
    atlas.SetTexID(static_cast<ImTextureID>(&font));
    state_->repaint_all = true;
}

void SoftwareRenderer::invalidate() { state_->repaint_all = true; }

std::vector<platform::PixelRect> SoftwareRenderer::render(const ImDrawData& data, std::span<std::uint32_t> pixels,
                                                          std::uint32_t width, std::uint32_t height) {
    using namespace render;
    RendererState& state = *state_;
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        pixels.size() < std::size_t{width} * std::size_t{height}) {
        return {};
    }
    const bool repaint_all = state.repaint_all || pixels.data() != state.last_pixels ||
                             width != state.last_width || height != state.last_height;

    const TileGrid grid(width, height);
    state.frame.clear();
    const TextureBinding font{static_cast<ImTextureID>(&state.font), state.font.width > 0 ? &state.font : nullptr};
    if (data.Valid) scan_draw_data(data, font, IRect{0, 0, grid.width, grid.height}, state.frame);

    state.bins.resize(grid.count());
    for (auto& bin : state.bins) bin.clear();
    state.hashes.assign(grid.count(), EMPTY_TILE_HASH);
    bin_shapes(state, grid);

    if (state.previous_hashes.size() != grid.count()) state.previous_hashes.assign(grid.count(), 0);
    state.dirty.assign(grid.count(), 0);
    state.rows_to_paint.clear();
    std::int32_t dirty_tiles = 0;
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        std::int32_t dirty_in_row = 0;
        std::size_t work = 0;
        for (std::int32_t column = 0; column < grid.columns; ++column) {
            const std::size_t t = grid.index(column, row);
            if (!repaint_all && state.hashes[t] == state.previous_hashes[t]) continue;
            state.dirty[t] = 1;
            ++dirty_in_row;
            work += state.bins[t].size();
        }
        if (dirty_in_row == 0) continue;
        state.rows_to_paint.push_back({row, work});
        dirty_tiles += dirty_in_row;
    }
    // The busiest rows (title bars full of text) first, so that no thread is
    // left with one of them when the others have run out of rows.
    std::stable_sort(state.rows_to_paint.begin(), state.rows_to_paint.end(),
                     [](const RowWork& a, const RowWork& b) { return a.shapes > b.shapes; });
    const bool any_dirty = dirty_tiles > 0;
    if (any_dirty) {
        const std::size_t threads = repaint_all || dirty_tiles >= PARALLEL_TILES ? state.pool.thread_count() : 1;
        if (state.scratch.size() < threads) state.scratch.resize(threads);
        // Sized here, so that painting allocates nothing on any thread.
        for (std::size_t i = 0; i < threads; ++i) {
            for (RendererState::BandBuffer& band : state.scratch[i].bands) {
                band.pixels.resize(static_cast<std::size_t>(grid.width) * TileGrid::SIZE);
                band.one_color.resize(static_cast<std::size_t>(grid.columns));
                band.colors.resize(static_cast<std::size_t>(grid.columns));
            }
        }
        RowPainter painter(state, grid, pixels.data());
        if (threads > 1) {
            state.pool.run(state.rows_to_paint.size(), painter);
        } else {
            for (std::size_t i = 0; i < state.rows_to_paint.size(); ++i) painter.run_task(0, i);
            painter.worker_done(0);
        }
    }
    state.previous_hashes.swap(state.hashes);
    state.repaint_all = false;
    state.last_pixels = pixels.data();
    state.last_width = width;
    state.last_height = height;

    if (repaint_all) return {platform::PixelRect{0, 0, grid.width, grid.height}};
    if (!any_dirty) return {};
    return dirty_rectangles(state.dirty, grid);
}

}  // namespace brindova
