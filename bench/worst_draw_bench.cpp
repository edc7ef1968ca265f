// The costliest frames one DrawPrimitive can ask for, on the largest back
// buffer (8192 x 8192) and from the largest vertex buffer (64 MiB) the
// device accepts, beside the floor of the same pixels written by one fill.
// A draw costs in proportion to the pixels it covers plus a little per
// triangle; nothing a caller passes makes it loop beyond the target.
//   BM_FullScreenTriangles/n: n triangles each covering the whole target
//   BM_LargestBufferUnseen:   every triangle of the largest buffer, none on screen
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "device_kit.h"
#include "device_limits.h"
#include "reset_to_process_start.h"
#include "test_window.h"

namespace {

const UINT SIDE = d3d9::MAX_BACK_BUFFER_SIZE;
const double PIXELS = double(SIDE) * SIDE;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A device on the largest back buffer, drawing unlit and unculled, with a
// buffer of `vertices` bound.
class LargestDevice {
public:
    explicit LargestDevice(const std::vector<Vertex>& vertices)
    {
        resetToProcessStart();
        window_ = createTestWindow("WorstDraw");
        direct3D_ = Direct3DCreate9(D3D_SDK_VERSION);
        createDevice(direct3D_, window_, &device_,
            [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = p.BackBufferHeight = SIDE; });
        createTriangleBuffer(device_, vertices, &buffer_);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetFVF(VERTEX_FVF);
        device_->SetStreamSource(0, buffer_, 0, sizeof(Vertex));
    }
    ~LargestDevice()
    {
        device_->SetStreamSource(0, nullptr, 0, 0);
        buffer_->Release();
        device_->Release();
        direct3D_->Release();
        DestroyWindow(window_);
    }

    HRESULT draw(UINT triangles)
    {
        device_->BeginScene();
        HRESULT hr = device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        device_->EndScene();
        return hr;
    }

    // Seconds spent in draws of `triangles`, one per benchmark iteration.
    double timeDraws(benchmark::State& state, UINT triangles)
    {
        double drawn = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(draw(triangles));
            drawn += seconds(start);
        }
        return drawn;
    }

private:
    HWND window_ = nullptr;
    IDirect3D9* direct3D_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexBuffer9* buffer_ = nullptr;
};

void BM_FullScreenTriangles(benchmark::State& state)
{
    UINT triangles = UINT(state.range(0));
    std::vector<Vertex> vertices;
    for (UINT i = 0; i < triangles; ++i) {
        D3DCOLOR colour = 0xFF000000u | (i * 0x010203u);
        vertices.push_back({-1, -1, 0.5f, colour});
        vertices.push_back({-1, 3, 0.5f, colour});
        vertices.push_back({3, -1, 0.5f, colour});
    }
    LargestDevice device(vertices);
    double drawn = device.timeDraws(state, triangles);

    // The floor: as many pixels written by one fill each.
    std::vector<uint32_t> target(size_t(SIDE) * SIDE);
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i)
        for (UINT t = 0; t < triangles; ++t) {
            std::fill(target.begin(), target.end(), uint32_t(t));
            benchmark::ClobberMemory();
        }
    double floor = seconds(start);
    double covered = PIXELS * triangles * double(state.iterations());
    state.counters["ns_per_pixel"] = drawn / covered * 1e9;
    state.counters["floor_ns_per_pixel"] = floor / covered * 1e9;
    state.counters["floor_ratio"] = drawn / floor;
}
BENCHMARK(BM_FullScreenTriangles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LargestBufferUnseen(benchmark::State& state)
{
    // Every triangle of a 64 MiB buffer, each behind the viewer (w < 0), so
    // that only the per-triangle work is left.
    const UINT triangles = d3d9::MAX_VERTEX_BUFFER_LENGTH / (3 * sizeof(Vertex));
    std::vector<Vertex> vertices(size_t(triangles) * 3, Vertex{0, 0, -2, 0xFFFFFFFF});
    LargestDevice device(vertices);
    double drawn = device.timeDraws(state, triangles);
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] = drawn / (double(triangles) * state.iterations()) * 1e9;
}
BENCHMARK(BM_LargestBufferUnseen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
