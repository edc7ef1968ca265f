// Frame cost on the stand-in against the memory floor of a frame: filling
// 800 x 600 32-bit pixels once and copying them once.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "call_trace.h"
#include "d3d9_control.h"
#include "headless_control.h"
#include "renderer.h"
#include "renderer_state.h"
#include "test_window.h"
#include "window_system_control.h"

// Every allocation of the process is counted, to show that a frame makes none.
// The replacements pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
size_t allocations = 0;
}

void* operator new(size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

const size_t PIXELS = 800 * 600;

struct FloorBuffers {
    std::vector<uint32_t> frame = std::vector<uint32_t>(PIXELS);
    std::vector<uint32_t> shown = std::vector<uint32_t>(PIXELS);

    void run(uint32_t value)
    {
        std::fill(frame.begin(), frame.end(), value);
        std::memcpy(shown.data(), frame.data(), PIXELS * sizeof(uint32_t));
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
};

void BM_Floor(benchmark::State& state)
{
    FloorBuffers buffers;
    uint32_t value = 0;
    for (auto _ : state)
        buffers.run(++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor);

// The renderer on a headless window whose client area is the back buffer's
// size, as a program sees it between set-up and teardown.
class HeadlessRenderer {
public:
    HeadlessRenderer()
    {
        win32::resetWindowSystem();
        headless::reset();
        d3d9::resetSerials();
        rendererState = RendererState{};
        window_ = createTestWindow("Bench");
        ok_ = setupRenderer(window_);
    }
    ~HeadlessRenderer()
    {
        shutdownRenderer();
        DestroyWindow(window_);
    }
    bool ok() const { return ok_; }

private:
    HWND window_;
    bool ok_;
};

void drawFrames(benchmark::State& state, bool traced)
{
    HeadlessRenderer renderer;
    if (!renderer.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int warm = 0; warm < 10; ++warm)
        drawFrame();
    if (traced)
        trace::start();
    size_t allocationsBefore = allocations;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawFrame();
        if (traced && state.iterations() % 256 == 0)
            trace::start();  // keep the record from growing without end
    }
    auto drawn = std::chrono::steady_clock::now() - start;
    size_t frameAllocations = allocations - allocationsBefore;
    trace::stop();

    // The floor, timed the same way over as many frames, right after.
    FloorBuffers floor;
    auto floorStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        floor.run(uint32_t(i));
    auto floorTime = std::chrono::steady_clock::now() - floorStart;

    state.SetItemsProcessed(state.iterations());
    state.counters["floor_ratio"] = double(drawn.count()) / double(floorTime.count());
    if (!traced)
        state.counters["allocs_per_frame"] = double(frameAllocations) / double(state.iterations());
}

void BM_DrawFrame(benchmark::State& state)
{
    drawFrames(state, false);
}
BENCHMARK(BM_DrawFrame);

void BM_DrawFrameTraced(benchmark::State& state)
{
    drawFrames(state, true);
}
BENCHMARK(BM_DrawFrameTraced);

// WinMain from its first call to the first frame's Present reaching the
// window, headless.
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    static char instance;
    char commandLine[] = "";
    for (auto _ : state) {
        win32::resetWindowSystem();
        headless::reset();
        rendererState = RendererState{};
        headless::closeAfterFrame(1);
        std::chrono::steady_clock::time_point start, first;
        headless::onPresent(
            [&](unsigned, const headless::Frame&) { first = std::chrono::steady_clock::now(); });
        start = std::chrono::steady_clock::now();
        WinMain(reinterpret_cast<HINSTANCE>(&instance), nullptr, commandLine, SW_SHOWDEFAULT);
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
