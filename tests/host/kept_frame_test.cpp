// A discard frame's triangles are kept and drawn where the frame is shown or
// read, never written to the back buffer unless something reads it there.
// Whatever reads it, and at whatever size it is shown, the pixels are those
// of the device that draws each triangle at once: every case runs both ways
// and compares them pixel for pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "d3d9_control.h"
#include "device_kit.h"
#include "headless_control.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "renderer_state.h"
#include "reset_to_process_start.h"
#include "surface.h"
#include "test_window.h"
#include "windowed_parameters.h"

namespace {

// The library's own string hash: optimised even where the tests are not.
size_t hashOf(const std::vector<uint32_t>& pixels)
{
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t)));
}

struct ProgramSize {
    int width, height;
    unsigned frames;
};

void PrintTo(const ProgramSize& s, std::ostream* out)
{
    *out << s.width << " x " << s.height << ", " << s.frames << " frames";
}

class KeptProgramFrames : public HostTest, public ::testing::WithParamInterface<ProgramSize> {
protected:
    // The program's frames at the asked client size, hashed, and how many
    // of them were shown from a triangle kept unwritten.
    std::vector<size_t> programFrames(bool keep, unsigned& framesKept)
    {
        resetToProcessStart();
        d3d9::keepFrames(keep);
        const ProgramSize& s = GetParam();
        std::vector<size_t> hashes;
        framesKept = 0;
        headless::onPresent([&](unsigned, const headless::Frame& f) {
            EXPECT_EQ(f.width, s.width);
            EXPECT_EQ(f.height, s.height);
            hashes.push_back(hashOf(f.pixels));
            framesKept += d3d9::keptTriangles(rendererState.pDevice) > 0;
        });
        headless::resizeBeforeFrame(1, s.width, s.height);
        headless::closeAfterFrame(s.frames);
        EXPECT_EQ(runProgram().exitCode, 0);
        return hashes;
    }
};

TEST_P(KeptProgramFrames, AreTheFramesOfADeviceThatDrawsAtOnce)
{
    unsigned keptByTheReference = 0, keptByTheDevice = 0;
    std::vector<size_t> drawnAtOnce = programFrames(false, keptByTheReference);
    std::vector<size_t> kept = programFrames(true, keptByTheDevice);
    // The reference is another device: it kept nothing, where the kept
    // device showed every frame straight from the triangle, at the back
    // buffer's own size too.
    EXPECT_EQ(keptByTheReference, 0u);
    EXPECT_EQ(keptByTheDevice, GetParam().frames);
    ASSERT_EQ(drawnAtOnce.size(), GetParam().frames);
    ASSERT_EQ(kept.size(), drawnAtOnce.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], drawnAtOnce[i]) << "frame " << i + 1;
    // The triangle turns, so frames differ; on a client a pixel high or
    // wide it may cover nothing at times.
    if (GetParam().width > 1 && GetParam().height > 1) {
        EXPECT_NE(kept.front(), kept.back());
    }
}

// From frame 1 the triangle turns through its edge-on frame (31) to its back.
INSTANTIATE_TEST_SUITE_P(AtEverySize, KeptProgramFrames,
    ::testing::Values(ProgramSize{792, 573, 40},  // the program's own window
        ProgramSize{400, 300, 40}, ProgramSize{1600, 1200, 40}, ProgramSize{3840, 2160, 8},
        ProgramSize{333, 777, 40}, ProgramSize{801, 599, 40}, ProgramSize{1, 600, 40},
        ProgramSize{800, 1, 40}, ProgramSize{1, 1, 10}, ProgramSize{8192, 3, 10},
        ProgramSize{800, 600, 40}),  // unstretched
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// A device on a window whose client area is 792 x 573, with a second window
// of 333 x 777 to present to, and a buffer of triangles of every kind: large
// and small, either way round, reaching past the viewport and clipped.
struct Scene {
    HWND window = nullptr, other = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    std::vector<std::vector<uint32_t>> seen;  // what each read found, in order
    std::vector<size_t> keptBefore;  // the triangles kept unwritten before each read

    static const UINT TRIANGLES = 200;

    // The device and its buffer on `direct3D`; the first answer that is not
    // D3D_OK, or D3D_OK.
    HRESULT open()
    {
        std::vector<Vertex> v(TRIANGLES * 3);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (UINT t = 0; t < TRIANGLES; ++t) {
            // Centres over and past the viewport, sizes from a pixel to
            // twice the screen.
            float cx = float(next() % 2400) / 1000.0f - 1.2f;
            float cy = float(next() % 2400) / 1000.0f - 1.2f;
            float size = std::pow(2.0f, -float(next() % 10));
            for (int i = 0; i < 3; ++i)
                v[t * 3 + i] = Vertex{cx + size * (float(next() % 2000) / 1000.0f - 1.0f),
                    cy + size * (float(next() % 2000) / 1000.0f - 1.0f), 0.5f,
                    D3DCOLOR(next() & 0xFFFFFF)};
        }
        HRESULT hr = createDevice(direct3D, window, &device);
        if (SUCCEEDED(hr))
            hr = createTriangleBuffer(device, v, &buffer);
        if (FAILED(hr))
            return hr;
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(VERTEX_FVF);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        return D3D_OK;
    }

    void close() { releaseAndForget(buffer, device, direct3D); }

    void clear(D3DCOLOR colour)
    {
        EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1, 0), D3D_OK);
    }
    void draw(UINT first, UINT count)
    {
        EXPECT_HR_EQ(device->BeginScene(), D3D_OK);
        EXPECT_HR_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, first * 3, count), D3D_OK);
        EXPECT_HR_EQ(device->EndScene(), D3D_OK);
    }
    void present(HWND to = nullptr)
    {
        keptBefore.push_back(d3d9::keptTriangles(device));
        EXPECT_HR_EQ(device->Present(nullptr, nullptr, to, nullptr), D3D_OK);
        seen.push_back(headless::lastFrame().pixels);
    }
    void read()
    {
        keptBefore.push_back(d3d9::keptTriangles(device));
        seen.push_back(d3d9::backBufferPixels(device));
    }
};

struct Reader {
    const char* name;
    std::function<void(Scene&)> act;
    // Whether a keeping device has triangles kept at some read: a frame
    // that begins with a whole clear and draws within the budget.
    bool keeps = true;
};

void PrintTo(const Reader& r, std::ostream* out)
{
    *out << r.name;
}

const D3DCOLOR CLEAR = 0x00203040;

class KeptFrameReaders : public HostTest, public ::testing::WithParamInterface<Reader> {
protected:
    Scene readings(bool keep)
    {
        resetToProcessStart();
        d3d9::keepFrames(keep);
        Scene scene;
        // The script resizes the newest window: the device's.
        scene.other = createTestWindow("KeptFrameOther", 333 + 8, 777 + 27);
        scene.window = createTestWindow("KeptFrameWindow");
        EXPECT_TRUE(scene.window && scene.other);
        resizeClient(792, 573);
        scene.direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(scene.direct3D, nullptr);
        if (scene.direct3D) {
            EXPECT_HR_EQ(scene.open(), D3D_OK);
        }
        if (scene.device)
            GetParam().act(scene);
        scene.close();
        return scene;
    }

    static bool keptAny(const Scene& scene)
    {
        for (size_t count : scene.keptBefore)
            if (count)
                return true;
        return false;
    }
};

TEST_P(KeptFrameReaders, GetThePixelsOfADeviceThatDrawsAtOnce)
{
    Scene reference = readings(false), keeping = readings(true);
    // Two devices, each its own way: the reference never keeps a triangle.
    EXPECT_FALSE(keptAny(reference)) << "the reference kept triangles";
    EXPECT_EQ(keptAny(keeping), GetParam().keeps)
        << "the keeping device's reads found triangles kept";
    const std::vector<std::vector<uint32_t>>& drawnAtOnce = reference.seen;
    const std::vector<std::vector<uint32_t>>& kept = keeping.seen;
    ASSERT_FALSE(drawnAtOnce.empty());
    ASSERT_EQ(kept.size(), drawnAtOnce.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].size(), drawnAtOnce[i].size()) << "reading " << i;
        size_t differing = 0, first = 0;
        for (size_t p = 0; p < kept[i].size(); ++p)
            if (kept[i][p] != drawnAtOnce[i][p] && differing++ == 0)
                first = p;
        EXPECT_EQ(differing, 0u) << "reading " << i << ", first at pixel " << first;
    }
}

const UINT BUDGET = UINT(d3d9::MAX_KEPT_TRIANGLES);

// A frame of as many triangles as are kept, then one of a triangle more.
void atTheBudgetThenOnePast(Scene& s)
{
    s.clear(CLEAR);
    s.draw(0, BUDGET);
    s.present();
    s.clear(CLEAR);
    s.draw(0, BUDGET + 1);
    s.present();
}

INSTANTIATE_TEST_SUITE_P(Table, KeptFrameReaders,
    ::testing::Values(Reader{"the_accessor_before_Present",
                          [](Scene& s) {
                              s.clear(CLEAR);
                              s.draw(0, 20);
                              s.read();
                              s.present();
                          }},
        Reader{"the_accessor_after_Present",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 20);
                s.present();
                s.read();
            }},
        Reader{"a_Present_to_another_window_then_its_own",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 20);
                s.present(s.other);
                s.present();
            }},
        Reader{"a_resize_between_drawing_and_Present",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 20);
                resizeClient(400, 300);
                s.present();
                resizeClient(1601, 1203);
                s.present();
            }},
        Reader{"a_client_the_back_buffers_size",
            [](Scene& s) {
                resizeClient(800, 600);
                for (UINT frame = 0; frame < 3; ++frame) {
                    s.clear(CLEAR + frame);
                    s.draw(frame * 10, 20);
                    s.present();
                }
            }},
        Reader{"a_frame_at_the_budget_and_one_past_it_the_back_buffers_size",
            [](Scene& s) {
                resizeClient(800, 600);
                atTheBudgetThenOnePast(s);
            }},
        Reader{"a_frame_at_the_budget_and_one_past_it",
            [](Scene& s) {
                atTheBudgetThenOnePast(s);
                s.read();
            }},
        Reader{"a_frame_far_past_the_budget_drawn_in_several_calls",
            [](Scene& s) {
                s.clear(CLEAR);
                for (UINT first = 0; first < Scene::TRIANGLES; first += 50)
                    s.draw(first, 50);
                s.present();
            },
            false},
        Reader{"a_cleared_rectangle_amid_the_triangles",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 10);
                D3DRECT rect{100, 100, 500, 300};
                EXPECT_HR_EQ(s.device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00FF00FF, 1, 0), D3D_OK);
                s.draw(10, 10);  // drawn at once: the rectangle wrote the pixels
                s.present();
            },
            false},
        Reader{"a_clear_after_triangles_drops_them",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 30);
                s.clear(0x00808080);
                s.draw(30, 5);
                s.present();
            }},
        Reader{"triangles_with_no_clear_before_them",
            [](Scene& s) {
                s.draw(0, 10);
                s.present();
                s.draw(10, 10);  // over what the last frame left
                s.present();
                s.read();
            },
            false},
        Reader{"a_clear_alone",
            [](Scene& s) {
                s.clear(CLEAR);
                s.present();
                s.read();
            },
            false},
        Reader{"flat_shading_and_culling",
            [](Scene& s) {
                s.device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
                s.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
                s.clear(CLEAR);
                s.draw(0, 40);
                s.present();
            }},
        Reader{"a_minimised_window_then_restored",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 20);
                reportFromBackend({headless::ScriptedEvent::Minimize});
                s.device->Present(nullptr, nullptr, nullptr, nullptr);
                reportFromBackend({headless::ScriptedEvent::Restore});
                s.present();
            }},
        Reader{"a_device_lost_at_Present",
            [](Scene& s) {
                d3d9::loseDevice(1, 1);
                s.clear(CLEAR);
                s.draw(0, 20);
                EXPECT_HR_EQ(
                    s.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
                s.draw(20, 20);  // not drawn by a lost device
                s.read();
            }},
        Reader{"a_Reset_between_frames",
            [](Scene& s) {
                s.clear(CLEAR);
                s.draw(0, 20);
                s.buffer->Release();
                s.buffer = nullptr;
                D3DPRESENT_PARAMETERS p = windowedParameters(s.window, 640, 480);
                EXPECT_HR_EQ(s.device->Reset(&p), D3D_OK);
                s.read();
                s.present();
            },
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// The budget's edge, with triangles that are all drawn: up to
// MAX_KEPT_TRIANGLES of a frame are kept, and one more has the frame drawn
// into the back buffer, kept triangles first; either way the frame shown is
// the reference's.
struct BudgetCase {
    const char* name;
    std::vector<UINT> draws;  // triangles per DrawPrimitive, in order
    size_t kept;  // kept unwritten at Present
};

void PrintTo(const BudgetCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeptFrameBudget : public HostTest, public ::testing::WithParamInterface<BudgetCase> {
protected:
    static const UINT TRIANGLES = UINT(d3d9::MAX_KEPT_TRIANGLES) + 8;

    // The frame shown, and the triangles kept at its Present.
    std::vector<uint32_t> frame(bool keep, size_t& keptAtPresent)
    {
        resetToProcessStart();
        d3d9::keepFrames(keep);
        HWND window = createTestWindow("KeptFrameBudget");
        EXPECT_NE(window, nullptr);
        resizeClient(792, 573);
        IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        IDirect3DDevice9* device = nullptr;
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_HR_EQ(createDevice(direct3D, window, &device), D3D_OK);
        // One triangle in each cell of a 9 x 9 grid over the viewport, each
        // of its own colour.
        std::vector<Vertex> v(TRIANGLES * 3);
        for (UINT t = 0; t < TRIANGLES; ++t) {
            float x = -1.0f + 2.0f * float(t % 9) / 9.0f, y = -1.0f + 2.0f * float(t / 9) / 9.0f;
            D3DCOLOR colour = 0x00102030u * (t + 1);
            v[t * 3] = Vertex{x + 0.02f, y + 0.02f, 0.5f, colour};
            v[t * 3 + 1] = Vertex{x + 0.1f, y + 0.2f, 0.5f, colour ^ 0xFFu};
            v[t * 3 + 2] = Vertex{x + 0.2f, y + 0.03f, 0.5f, colour ^ 0xFF00u};
        }
        EXPECT_HR_EQ(createTriangleBuffer(device, v, &buffer), D3D_OK);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(VERTEX_FVF);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR, 1, 0), D3D_OK);
        EXPECT_HR_EQ(device->BeginScene(), D3D_OK);
        UINT first = 0;
        for (UINT count : GetParam().draws) {
            EXPECT_HR_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, first * 3, count), D3D_OK);
            first += count;
        }
        EXPECT_HR_EQ(device->EndScene(), D3D_OK);
        keptAtPresent = d3d9::keptTriangles(device);
        EXPECT_HR_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint32_t> shown = headless::lastFrame().pixels;
        buffer->Release();
        device->Release();
        direct3D->Release();
        return shown;
    }
};

TEST_P(KeptFrameBudget, KeepsUpToItsBudgetAndShowsTheReferenceFrame)
{
    size_t keptByTheReference = 0, kept = 0;
    std::vector<uint32_t> reference = frame(false, keptByTheReference);
    std::vector<uint32_t> shown = frame(true, kept);
    EXPECT_EQ(keptByTheReference, 0u);
    EXPECT_EQ(kept, GetParam().kept);
    ASSERT_EQ(shown.size(), reference.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != reference[i];
    EXPECT_EQ(differing, 0u);
}

const UINT MAX_KEPT = UINT(d3d9::MAX_KEPT_TRIANGLES);

INSTANTIATE_TEST_SUITE_P(AtTheEdge, KeptFrameBudget,
    ::testing::Values(BudgetCase{"one", {1}, 1}, BudgetCase{"the_budget", {MAX_KEPT}, MAX_KEPT},
        BudgetCase{"one_past_it", {MAX_KEPT + 1}, 0},
        BudgetCase{"the_budget_in_two_draws", {MAX_KEPT / 2, MAX_KEPT / 2}, MAX_KEPT},
        BudgetCase{"the_budget_then_one_more_draw", {MAX_KEPT, 1}, 0},
        BudgetCase{"far_past_it", {MAX_KEPT + 8}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
