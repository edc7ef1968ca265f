// A present writes only the client pixels that can differ from the frame
// before, and the whole client wherever the picture it shows cannot be
// trusted. After every frame the client image must be the whole frame: the
// same frame written whole afresh beside it, and the frame of a device that
// draws every triangle at once, compared pixel for pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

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
#include "reset_to_process_start.h"
#include "surface.h"
#include "test_window.h"
#include "windowed_parameters.h"

namespace {

// What one present left: the client image, the pixels it wrote, and the
// same frame written whole (empty unless asked for).
struct Shown {
    int width = 0, height = 0;
    RECT written{};
    std::vector<uint32_t> pixels, wholeRedraw;

    bool writtenWhole() const
    {
        return written.left == 0 && written.top == 0 && written.right == width
            && written.bottom == height;
    }
    long writtenArea() const
    {
        return long(written.right - written.left) * long(written.bottom - written.top);
    }
};

Shown shownNow(const headless::Frame& f)
{
    return Shown{f.width, f.height, f.written, f.pixels, f.wholeRedraw};
}

std::string text(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-("
        + std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The first pixel where `got` is not `expected`, or success.
::testing::AssertionResult samePixels(
    const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected, int width)
{
    if (got.size() != expected.size())
        return ::testing::AssertionFailure()
            << "expected " << expected.size() << " pixels, got " << got.size();
    if (got == expected)
        return ::testing::AssertionSuccess();
    size_t differing = 0, first = 0;
    for (size_t p = 0; p < got.size(); ++p)
        if (got[p] != expected[p] && differing++ == 0)
            first = p;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << differing << " pixels differ, the first at (" << first % size_t(width) << ", "
        << first / size_t(width) << "): expected " << std::hex << expected[first] << ", got "
        << got[first];
}

struct ProgramSize {
    int width, height;
    unsigned frames;
};

void PrintTo(const ProgramSize& s, std::ostream* out)
{
    *out << s.width << " x " << s.height << ", " << s.frames << " frames";
}

// The library's own string hash: optimised even where the tests are not.
size_t hashOf(const std::vector<uint32_t>& pixels)
{
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t)));
}

// What the client showed after each of the program's frames: its hash, the
// pixels written, and how the client compared with the frame written whole
// beside it.
struct ProgramFrame {
    size_t hash;
    long writtenArea;
    bool writtenWhole;
    ::testing::AssertionResult asWhole = ::testing::AssertionSuccess();
};

class ProgramClientWrites : public HostTest, public ::testing::WithParamInterface<ProgramSize> {
protected:
    std::vector<ProgramFrame> programFrames(bool keep)
    {
        resetToProcessStart();
        d3d9::keepFrames(keep);
        headless::redrawWholeBeside(keep);
        const ProgramSize& s = GetParam();
        std::vector<ProgramFrame> frames;
        headless::onPresent([&](unsigned, const headless::Frame& f) {
            Shown shown{f.width, f.height, f.written, {}, {}};
            frames.push_back(
                ProgramFrame{hashOf(f.pixels), shown.writtenArea(), shown.writtenWhole(),
                    f.wholeRedraw.empty() ? ::testing::AssertionSuccess()
                                          : samePixels(f.pixels, f.wholeRedraw, f.width)});
        });
        headless::resizeBeforeFrame(1, s.width, s.height);
        headless::closeAfterFrame(s.frames);
        EXPECT_EQ(runProgram().exitCode, 0);
        return frames;
    }
};

TEST_P(ProgramClientWrites, ShowTheWholeFrameAfterEveryFrame)
{
    const ProgramSize& s = GetParam();
    std::vector<ProgramFrame> drawnAtOnce = programFrames(false);
    std::vector<ProgramFrame> kept = programFrames(true);
    ASSERT_EQ(drawnAtOnce.size(), s.frames);
    ASSERT_EQ(kept.size(), drawnAtOnce.size());
    long written = 0, whole = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i + 1);
        ASSERT_TRUE(kept[i].asWhole) << "beside the frame written whole";
        ASSERT_EQ(kept[i].hash, drawnAtOnce[i].hash) << "beside the device that draws at once";
        written += kept[i].writtenArea;
        whole += long(s.width) * s.height;
    }
    EXPECT_TRUE(kept.front().writtenWhole) << "the first frame";
    // The triangle's box leaves most of a client of any area unwritten over
    // a revolution, at the back buffer's own size too.
    if (s.width > 1 && s.height > 1) {
        EXPECT_LT(written, whole * 3 / 4) << "of " << whole << " pixels over the run";
    }
}

// The angle passes 2 pi on frame 126: a revolution and more, edge-on both
// ways and the back shown between.
INSTANTIATE_TEST_SUITE_P(AtEverySize, ProgramClientWrites,
    ::testing::Values(ProgramSize{792, 573, 130},  // the program's own window
        ProgramSize{400, 300, 130}, ProgramSize{1600, 1200, 130},
        // Through edge-on (frame 31) alone: a revolution takes longer than
        // a host test may under the sanitizers.
        ProgramSize{3840, 2160, 32}, ProgramSize{333, 777, 130}, ProgramSize{801, 599, 130},
        ProgramSize{1, 600, 130}, ProgramSize{800, 1, 130}, ProgramSize{1, 1, 130},
        ProgramSize{8192, 3, 130}, ProgramSize{800, 600, 130}),  // unstretched
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

const D3DCOLOR CLEAR = 0x00203040;
const UINT TRIANGLES = 80;

// A device on a window whose client area is 792 x 573 (or another size),
// with a second window to present to, and small triangles strewn over the
// viewport: each frame draws a few of them, so that what it covers moves
// from frame to frame.
struct Scene {
    HWND window = nullptr, other = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD;
    unsigned frame = 0;
    std::vector<Shown> seen;  // what the client showed after each present

    // The device and its buffer on `direct3D`; the first answer that is not
    // D3D_OK, or D3D_OK.
    HRESULT open()
    {
        HRESULT hr = createDevice(direct3D, window, &device, [this](D3DPRESENT_PARAMETERS& p) {
            p.SwapEffect = swap;
            if (swap == D3DSWAPEFFECT_FLIP)
                p.BackBufferCount = 2;
        });
        return FAILED(hr) ? hr : fill();
    }

    HRESULT fill()
    {
        std::vector<Vertex> v(TRIANGLES * 3);
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (UINT t = 0; t < TRIANGLES; ++t) {
            float cx = float(next() % 1800) / 1000.0f - 0.9f;
            float cy = float(next() % 1800) / 1000.0f - 0.9f;
            for (int i = 0; i < 3; ++i)
                v[t * 3 + i] = Vertex{cx + 0.1f * (float(next() % 2000) / 1000.0f - 1.0f),
                    cy + 0.1f * (float(next() % 2000) / 1000.0f - 1.0f), 0.5f,
                    D3DCOLOR(next() & 0xFFFFFF)};
        }
        HRESULT hr = createTriangleBuffer(device, v, &buffer);
        return FAILED(hr) ? hr : bind();
    }

    HRESULT bind()
    {
        HRESULT hr = device->SetRenderState(D3DRS_LIGHTING, FALSE);
        if (SUCCEEDED(hr))
            hr = device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        if (SUCCEEDED(hr))
            hr = device->SetFVF(VERTEX_FVF);
        if (SUCCEEDED(hr))
            hr = device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        return hr;
    }

    void close() { releaseAndForget(buffer, device, direct3D); }

    // Reset to `parameters`, the managed buffer released first (as a program
    // does for a default-pool one) and made again after.
    void reset(D3DPRESENT_PARAMETERS parameters)
    {
        releaseAndForget(buffer);
        EXPECT_HR_EQ(device->Reset(&parameters), D3D_OK);
        EXPECT_HR_EQ(fill(), D3D_OK);
    }

    // One frame: the clear, `count` triangles from one that moves on with
    // each frame, and the present.
    void draw(D3DCOLOR clear = CLEAR, UINT count = 3, HWND to = nullptr)
    {
        EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1, 0), D3D_OK);
        EXPECT_HR_EQ(device->BeginScene(), D3D_OK);
        for (UINT drawn = 0; drawn < count; drawn += 20) {
            UINT first = (frame * 3 + drawn) % (TRIANGLES - 20);
            EXPECT_HR_EQ(device->DrawPrimitive(
                             D3DPT_TRIANGLELIST, first * 3, std::min<UINT>(20, count - drawn)),
                D3D_OK);
        }
        EXPECT_HR_EQ(device->EndScene(), D3D_OK);
        ++frame;
        present(to);
    }

    void present(HWND to = nullptr)
    {
        EXPECT_HR_EQ(device->Present(nullptr, nullptr, to, nullptr), D3D_OK);
        seen.push_back(shownNow(headless::lastFrame()));
    }
};

// What a case does between its first frames and the frame that must be
// written whole, which `after` draws (a plain frame unless given).
struct Trigger {
    const char* name;
    std::function<void(Scene&)> before;
    std::function<void(Scene&)> after = [](Scene& s) { s.draw(); };
    D3DSWAPEFFECT swap = D3DSWAPEFFECT_DISCARD;
};

void PrintTo(const Trigger& t, std::ostream* out)
{
    *out << t.name;
}

struct ClientSize {
    int width, height;
};

class WholeWrites : public HostTest,
                    public ::testing::WithParamInterface<std::tuple<Trigger, ClientSize>> {
protected:
    static const int PLAIN_FRAMES = 3;

    std::vector<Shown> run(bool keep)
    {
        resetToProcessStart();
        d3d9::keepFrames(keep);
        headless::redrawWholeBeside(keep);
        const Trigger& trigger = std::get<0>(GetParam());
        const ClientSize& size = std::get<1>(GetParam());
        Scene scene;
        scene.swap = trigger.swap;
        // The script resizes the newest window: the device's.
        scene.other = createTestWindow("WholeWriteOther", size.width + 8, size.height + 27);
        scene.window = createTestWindow("WholeWriteWindow");
        EXPECT_TRUE(scene.window && scene.other);
        resizeClient(size.width, size.height);
        scene.direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(scene.direct3D, nullptr);
        if (scene.direct3D) {
            EXPECT_HR_EQ(scene.open(), D3D_OK);
        }
        if (scene.device) {
            for (int i = 0; i < PLAIN_FRAMES; ++i)
                scene.draw();
            trigger.before(scene);
            trigger.after(scene);
            for (int i = 0; i < PLAIN_FRAMES; ++i)
                scene.draw();
        }
        scene.close();
        return scene.seen;
    }
};

TEST_P(WholeWrites, FollowWhatMakesTheShownPictureUntrusted)
{
    const bool discard = std::get<0>(GetParam()).swap == D3DSWAPEFFECT_DISCARD;
    std::vector<Shown> drawnAtOnce = run(false);
    std::vector<Shown> kept = run(true);
    ASSERT_EQ(kept.size(), drawnAtOnce.size());
    ASSERT_GE(kept.size(), size_t(2 * PLAIN_FRAMES + 1));
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "present " << i + 1 << " of " << kept.size()
                                          << ", written " << text(kept[i].written));
        ASSERT_EQ(kept[i].width, drawnAtOnce[i].width);
        ASSERT_TRUE(samePixels(kept[i].pixels, drawnAtOnce[i].pixels, kept[i].width));
        if (!kept[i].wholeRedraw.empty()) {
            ASSERT_TRUE(samePixels(kept[i].pixels, kept[i].wholeRedraw, kept[i].width));
        }
    }
    // The first frame is written whole and the plain ones after it only
    // where they change; the frame after the trigger whole again, and the
    // plain ones after it only where they change (a copy or flip chain
    // always whole).
    EXPECT_TRUE(kept.front().writtenWhole()) << text(kept.front().written);
    for (int i = 1; i < PLAIN_FRAMES; ++i)
        EXPECT_EQ(kept[size_t(i)].writtenWhole(), !discard)
            << "present " << i + 1 << " wrote " << text(kept[size_t(i)].written);
    const size_t after = kept.size() - PLAIN_FRAMES - 1;
    EXPECT_TRUE(kept[after].writtenWhole())
        << "the frame after the trigger wrote " << text(kept[after].written);
    for (size_t i = after + 2; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].writtenWhole(), !discard)
            << "present " << i + 1 << " wrote " << text(kept[i].written);
}

const UINT BUDGET = UINT(d3d9::MAX_KEPT_TRIANGLES);

INSTANTIATE_TEST_SUITE_P(Table, WholeWrites,
    ::testing::Combine(
        ::testing::Values(Trigger{"a_resize",
                [](Scene& s) {
                    RECT client;
                    GetClientRect(s.window, &client);
                    resizeClient(client.right + 17, client.bottom + 9);
                }},
            Trigger{"a_resize_away_and_back",
                [](Scene& s) {
                    RECT client;
                    GetClientRect(s.window, &client);
                    resizeClient(client.right + 17, client.bottom + 9);
                    resizeClient(client.right, client.bottom);
                }},
            Trigger{"a_new_clear_colour", [](Scene&) {},
                [](Scene& s) { s.draw(0x00102030); }},
            Trigger{"a_frame_past_the_budget", [](Scene& s) { s.draw(CLEAR, BUDGET + 1); }},
            Trigger{"a_frame_at_the_budget_then_past_it",
                [](Scene& s) {
                    s.draw(CLEAR, BUDGET);
                    s.draw(CLEAR, BUDGET + 1);
                }},
            Trigger{"a_read_of_the_back_buffer_before_Present", [](Scene&) {},
                [](Scene& s) {
                    EXPECT_HR_EQ(
                        s.device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR, 1, 0), D3D_OK);
                    EXPECT_HR_EQ(s.device->BeginScene(), D3D_OK);
                    EXPECT_HR_EQ(s.device->DrawPrimitive(D3DPT_TRIANGLELIST, 30, 3), D3D_OK);
                    EXPECT_HR_EQ(s.device->EndScene(), D3D_OK);
                    d3d9::backBufferPixels(s.device);
                    s.present();
                }},
            Trigger{"a_copy_swap_chain", [](Scene&) {}, [](Scene& s) { s.draw(); },
                D3DSWAPEFFECT_COPY},
            Trigger{"a_flip_swap_chain", [](Scene&) {}, [](Scene& s) { s.draw(); },
                D3DSWAPEFFECT_FLIP},
            Trigger{"a_minimised_window_restored",
                [](Scene& s) {
                    reportFromBackend({headless::ScriptedEvent::Minimize});
                    s.draw();
                    s.seen.pop_back();  // nothing was shown
                    reportFromBackend({headless::ScriptedEvent::Restore});
                }},
            Trigger{"a_lost_device_reset",
                [](Scene& s) {
                    d3d9::loseDevice(s.frame + 1, 0);
                    EXPECT_HR_EQ(
                        s.device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR, 1, 0), D3D_OK);
                    EXPECT_HR_EQ(s.device->Present(nullptr, nullptr, nullptr, nullptr),
                        D3DERR_DEVICELOST);
                    s.reset(windowedParameters(s.window));
                }},
            Trigger{"a_Reset_to_the_same_size",
                [](Scene& s) { s.reset(windowedParameters(s.window)); }},
            Trigger{"a_Reset_to_another_back_buffer_size",
                [](Scene& s) { s.reset(windowedParameters(s.window, 640, 480)); }},
            Trigger{"a_present_to_another_window_and_back",
                [](Scene& s) { s.draw(CLEAR, 3, s.other); }}),
        ::testing::Values(ClientSize{792, 573}, ClientSize{400, 300}, ClientSize{1600, 1200})),
    [](const auto& info) {
        const ClientSize& size = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_at_" + std::to_string(size.width)
            + "x" + std::to_string(size.height);
    });

}  // namespace
