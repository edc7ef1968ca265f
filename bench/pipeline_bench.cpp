// What hostile triangles cost beside an ordinary one, and beside the floor
// of writing the 800 x 600 target once. A triangle's work is its clipping,
// at most seven triangles of the fan it leaves, and for each of those one
// step per row of its box, clamped to the target, and one write per pixel:
// so vertices at 1e30 cost what the pixels they cover cost, and a sliver
// that covers next to none costs its rows and no more.
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "device_kit.h"
#include "pipeline.h"
#include "span_writer.h"

namespace {

const int WIDTH = 800, HEIGHT = 600;

// Clip-space triangles (every transform the identity, so w = 1).
const std::vector<Vertex> SHAPES[] = {
    // Covers the target, nothing clipped.
    {{-3, -1, 0.5f, 0xFFFF0000}, {0, 5, 0.5f, 0xFF00FF00}, {3, -1, 0.5f, 0xFF0000FF}},
    // Covers the target from 1e30, clipped to the guard band.
    {{-1e30f, -1e30f, 0.5f, 0xFFFF0000}, {0, 1e30f, 0.5f, 0xFF00FF00},
        {1e30f, -1e30f, 0.5f, 0xFF0000FF}},
    // Crosses the near and far planes and the guard band: nine vertices, a
    // fan of seven.
    {{-36, -22, -0.5f, 0xFFFF0000}, {39, 32, 2.25f, 0xFF00FF00}, {0, -8, 0, 0xFF0000FF}},
    // A sliver a hundredth of a pixel wide across every row of the target,
    // from (0.3, 0) to (800.3, 600): next to no pixel.
    {{0.3f / 400 - 1, 1, 0.5f, 0xFFFF0000}, {800.3f / 400 - 1, -1, 0.5f, 0xFF00FF00},
        {800.31f / 400 - 1, -1, 0.5f, 0xFF0000FF}},
};
const char* const SHAPE_NAMES[] = {"screen_filling", "from_1e30", "nine_clipped", "sliver"};

// Seconds of this thread's processor time: the machine is shared, and the
// draw and its floor are compared by the work they take, not the wall clock.
double cpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Draws `count` copies of one shape per iteration, then times fills of the
// target, the floor of one triangle that covers it.
void BM_Triangles(benchmark::State& state)
{
    const std::vector<Vertex>& shape = SHAPES[state.range(0)];
    std::vector<Vertex> vertices;
    for (int64_t n = 0; n < state.range(1); ++n)
        vertices.insert(vertices.end(), shape.begin(), shape.end());
    d3d9::Surface target(WIDTH, HEIGHT);
    d3d9::DrawState drawState{
        IDENTITY, IDENTITY, IDENTITY, false, D3DCULL_NONE, D3DSHADE_GOURAUD, {0, 0, WIDTH, HEIGHT}};
    double start = cpuSeconds();
    for (auto _ : state) {
        d3d9::drawPrimitives(target, drawState, reinterpret_cast<const uint8_t*>(vertices.data()),
            d3d9::layoutOf(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(Vertex)),
            d3d9::Primitives{D3DPT_TRIANGLELIST, UINT(state.range(1))});
        benchmark::DoNotOptimize(target.resolve().data());
    }
    double drawn = (cpuSeconds() - start) / double(state.iterations());
    long covered = 0;
    for (uint32_t p : target.resolve())
        covered += p != 0;
    // The floor's fills go into memory of the target's own size.
    std::vector<uint32_t> pixels(target.resolve());

    const int fills = 200;
    start = cpuSeconds();
    for (int i = 0; i < fills; ++i) {
        d3d9::fillPixels(pixels.data(), pixels.size(), uint32_t(i));
        benchmark::DoNotOptimize(pixels.data());
    }
    double floor = (cpuSeconds() - start) / fills;

    state.SetLabel(SHAPE_NAMES[state.range(0)]);
    state.counters["pixels"] = double(covered);
    state.counters["us_per_triangle"] = drawn / double(state.range(1)) * 1e6;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["per_triangle_floor_ratio"] = drawn / double(state.range(1)) / floor;
}
BENCHMARK(BM_Triangles)->ArgsProduct({{0, 1, 2, 3}, {1, 64}});

}  // namespace

BENCHMARK_MAIN();
