// Frame cost on the stand-in, headless, beside two floors timed the same way
// in the same run: the work of an eager device (filling the 800 x 600 back
// buffer once and writing the window's client area once), and the physical
// one, writing what the window shows once. The headline row is the
// program's own window (800 x 600 outer, so every frame is stretched),
// each frame written whole; one row writes only what changes.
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
#include "reset_to_process_start.h"
#include "span_kernel_control.h"
#include "test_window.h"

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

// The window WinMain makes: 800 x 600 outer, frame and caption included.
const int PROGRAM_WIDTH = 800;
const int PROGRAM_HEIGHT = 600;
const size_t BACK_BUFFER_PIXELS = 800 * 600;

// The least any frame can cost: every back-buffer pixel written once, and,
// where the present copies, every client pixel written once more.
class FrameFloor {
public:
    explicit FrameFloor(size_t clientPixels)
        : back_(BACK_BUFFER_PIXELS)
        , client_(clientPixels)
        , shown_(clientPixels)
    {
    }

    // The frame's clear is black: a byte fill, the fastest the C library has.
    void run()
    {
        std::memset(back_.data(), 0, back_.size() * sizeof(uint32_t));
        if (!client_.empty())
            std::memcpy(shown_.data(), client_.data(), client_.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(back_.data());
        benchmark::DoNotOptimize(shown_.data());
        benchmark::ClobberMemory();
    }

    // Seconds per frame over `frames` frames.
    double time(benchmark::IterationCount frames)
    {
        auto start = std::chrono::steady_clock::now();
        for (benchmark::IterationCount i = 0; i < frames; ++i)
            run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            / double(frames);
    }

private:
    std::vector<uint32_t> back_, client_, shown_;
};

// The renderer on a headless window of the given outer size, as a program
// sees it between set-up and teardown; resized once to `client` if given.
class HeadlessRenderer {
public:
    // Unless `writeChanges`, the client image is taken as unknown at every
    // present, so that every frame is written whole.
    HeadlessRenderer(int outerWidth, int outerHeight, int clientWidth = 0, int clientHeight = 0,
        bool keepFrames = true, bool writeChanges = false)
    {
        resetToProcessStart();
        d3d9::keepFrames(keepFrames);
        headless::keepClientImage(writeChanges);
        window_ = createTestWindow("Bench", outerWidth, outerHeight);
        ok_ = window_ && setupRenderer(window_);
        if (clientWidth > 0)
            headless::resizeBeforeFrame(1, clientWidth, clientHeight);
        drainMessages();  // delivers the resize
    }
    ~HeadlessRenderer()
    {
        shutdownRenderer();
        DestroyWindow(window_);
    }
    bool ok() const { return ok_; }
    const headless::Frame& shown() const { return headless::lastFrame(); }

private:
    static void drainMessages()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND window_;
    bool ok_;
};

// Seconds per frame of one fill of `pixels` pixels, over `frames` frames:
// nothing shows a frame for less than one write of what it shows.
double oneWrite(size_t pixels, benchmark::IterationCount frames)
{
    std::vector<uint32_t> shown(pixels);
    auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < frames; ++i) {
        std::memset(shown.data(), 0, shown.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(shown.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(frames);
}

// Frames back to back, then the floors for as many frames; `fillRatio` adds
// the ratio to one fill of the back buffer alone.
void drawFrames(benchmark::State& state, HeadlessRenderer& renderer, bool traced, bool fillRatio)
{
    if (!renderer.ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int warm = 0; warm < 10; ++warm)  // a new size may allocate once
        drawFrame();
    const size_t clientPixels = renderer.shown().pixels.size();
    if (traced)
        trace::start();
    size_t allocationsBefore = allocations;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawFrame();
        if (traced && state.iterations() % 256 == 0)
            trace::start();  // keep the record from growing without end
    }
    double drawn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(state.iterations());
    size_t frameAllocations = allocations - allocationsBefore;
    trace::stop();

    // The floor of this row: one fill and one copy of the client's bytes.
    double floor = FrameFloor(clientPixels).time(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["floor_us"] = floor * 1e6;
    state.counters["floor_ratio"] = drawn / floor;
    // What the window shows: its client area.
    double write = oneWrite(clientPixels, state.iterations());
    state.counters["write_us"] = write * 1e6;
    state.counters["write_ratio"] = drawn / write;
    if (fillRatio) {
        double fill = FrameFloor(0).time(state.iterations());
        state.counters["fill_us"] = fill * 1e6;
        state.counters["fill_ratio"] = drawn / fill;
    }
    if (!traced)
        state.counters["allocs_per_frame"] = double(frameAllocations) / double(state.iterations());
}

// The headline: the program's own window, its 792 x 573 client area showing
// the 800 x 600 back buffer stretched.
void BM_ProgramWindow(benchmark::State& state)
{
    HeadlessRenderer renderer(PROGRAM_WIDTH, PROGRAM_HEIGHT);
    drawFrames(state, renderer, false, false);
}
BENCHMARK(BM_ProgramWindow);

// The program's window writing only the pixels that can differ from the
// frame before, as a window that keeps its pixels lets it, over ten
// revolutions of the triangle (0.05 radians a frame).
void BM_ProgramWindowWritingChanges(benchmark::State& state)
{
    HeadlessRenderer renderer(PROGRAM_WIDTH, PROGRAM_HEIGHT, 0, 0, true, true);
    drawFrames(state, renderer, false, false);
}
BENCHMARK(BM_ProgramWindowWritingChanges)->Iterations(1257);

// The same with every triangle drawn into the back buffer as it comes: the
// device as it was before frames were kept, for comparison in one run.
void BM_ProgramWindowDrawnAtOnce(benchmark::State& state)
{
    HeadlessRenderer renderer(PROGRAM_WIDTH, PROGRAM_HEIGHT, 0, 0, false);
    drawFrames(state, renderer, false, false);
}
BENCHMARK(BM_ProgramWindowDrawnAtOnce);

// The headline with each span kernel in turn, the portable one being what
// a CPU without SSE2 (ARM64) shades with; a kernel this CPU lacks is skipped.
void BM_ProgramWindowSpanKernel(benchmark::State& state, d3d9::SpanKernel kernel)
{
    HeadlessRenderer renderer(PROGRAM_WIDTH, PROGRAM_HEIGHT);
    if (!d3d9::useSpanKernel(kernel)) {
        state.SkipWithError("this build or CPU has no such kernel");
        return;
    }
    drawFrames(state, renderer, false, false);
    d3d9::useBestSpanKernel();
}
BENCHMARK_CAPTURE(BM_ProgramWindowSpanKernel, AVX2, d3d9::SpanKernel::Avx2);
BENCHMARK_CAPTURE(BM_ProgramWindowSpanKernel, SSE2, d3d9::SpanKernel::Sse2);
BENCHMARK_CAPTURE(BM_ProgramWindowSpanKernel, portable, d3d9::SpanKernel::Portable);

// The program's window resized to the given client area.
void BM_ProgramWindowResized(benchmark::State& state)
{
    HeadlessRenderer renderer(
        PROGRAM_WIDTH, PROGRAM_HEIGHT, int(state.range(0)), int(state.range(1)));
    drawFrames(state, renderer, false, false);
}
BENCHMARK(BM_ProgramWindowResized)
    ->ArgNames({"client_w", "client_h"})
    ->Args({400, 300})
    ->Args({792, 573})
    ->Args({1600, 1200})
    ->Args({3840, 2160});

// A window whose client area is the back buffer's size: the kept frame is
// drawn straight into it, as at any size, against the floor of a device
// that draws into its back buffer and copies it out (one fill and one
// copy), beside the ratio to one fill alone.
void BM_UnstretchedWindow(benchmark::State& state)
{
    HeadlessRenderer renderer(UNSTRETCHED_WIDTH, UNSTRETCHED_HEIGHT);
    drawFrames(state, renderer, false, true);
}
BENCHMARK(BM_UnstretchedWindow);

// The program's own window with every call recorded.
void BM_ProgramWindowTraced(benchmark::State& state)
{
    HeadlessRenderer renderer(PROGRAM_WIDTH, PROGRAM_HEIGHT);
    drawFrames(state, renderer, true, false);
}
BENCHMARK(BM_ProgramWindowTraced);

// WinMain from its first call to the first frame's Present reaching the
// window, headless.
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    static char instance;
    char commandLine[] = "";
    for (auto _ : state) {
        resetToProcessStart();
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
