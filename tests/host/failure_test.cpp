// Set-up failures, a lost device and frames whose every call fails: nothing
// crashes, nothing leaks, and a failed set-up ends at once with exit code 1.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include <cstdio>
#include <functional>

#include "d3d9_control.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "scene_geometry.h"
#include "window_system_control.h"

namespace {

using Lines = std::vector<std::string>;

// The debug output's words for a call that failed with `hr`: its code as
// eight hex digits, as Windows prints a 32-bit HRESULT.
std::string failedWith(const char* call, HRESULT hr)
{
    char code[12];
    std::snprintf(code, sizeof(code), "0x%08X", unsigned(hr));
    return std::string(call) + " failed (" + code + ")";
}

bool mentions(const Lines& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct SetUpFailure {
    const char* name;
    std::function<void()> inject;
    std::string said;  // in the debug output
    Lines neverCalled;  // prefixes of calls that must not follow
    Lines released;  // the releases teardown makes, in order
    // What the message box names (the step, the result), or nothing when
    // there must be no message box.
    Lines shown;
};

void PrintTo(const SetUpFailure& f, std::ostream* out)
{
    *out << f.name;
}

class SetUpFailures : public HostTest, public ::testing::WithParamInterface<SetUpFailure> { };

TEST_P(SetUpFailures, EndAtOnceWithNonZeroAndReleaseOnlyWhatExists)
{
    const SetUpFailure& f = GetParam();
    f.inject();
    headless::closeAfterFrame(3);  // ends a program that wrongly carried on
    ProgramRun run = runProgram();

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(headless::presentedFrames(), 0u);
    Lines debug = linesStartingWith(run.trace, {"OutputDebugStringA"});
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find(f.said), std::string::npos) << debug[0];
    Lines boxes = linesStartingWith(run.trace, {"MessageBoxA"});
    if (f.shown.empty()) {
        EXPECT_EQ(boxes, Lines{});
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        // Owned by the program's window, with an error icon and an OK button.
        const std::string& box = boxes[0];
        EXPECT_EQ(box.rfind("MessageBoxA(hwnd#1, \"", 0), 0u) << box;
        EXPECT_NE(box.find("\", \"D3D9 Quorvell\", 0x10) -> 1"), std::string::npos) << box;
        for (const std::string& words : f.shown)
            EXPECT_TRUE(box.find(words) != std::string::npos)
                << "no \"" << words << "\" in " << box;
    }
    for (const std::string& call : f.neverCalled)
        EXPECT_TRUE(linesStartingWith(run.trace, {call}).empty()) << call << " was called";
    EXPECT_EQ(linesStartingWith(run.trace,
                  {"IDirect3DVertexBuffer9#1.Release", "IDirect3DDevice9#1.Release",
                      "IDirect3D9#1.Release"}),
        f.released);
}

const Lines RENDERER_CALLS = {"Direct3DCreate9", "IDirect"};

INSTANTIATE_TEST_SUITE_P(EachCreationCall, SetUpFailures,
    ::testing::Values(
        SetUpFailure{"RegisterClassExA", [] { win32::failRegisterClass(true); },
            "RegisterClassExA failed", {"CreateWindowExA", "Direct3DCreate9"}, {}, {}},
        SetUpFailure{"CreateWindowExA", [] { win32::failCreateWindow(true); },
            "CreateWindowExA failed", {"ShowWindow", "Direct3DCreate9"}, {}, {}},
        SetUpFailure{"Direct3DCreate9", [] { d3d9::failDirect3DCreate9(true); },
            "Direct3DCreate9 failed", {"IDirect"}, {}, {"Direct3D 9 object"}},
        SetUpFailure{"CreateDeviceNotAvailable",
            [] { d3d9::failCreateDevice(D3DERR_NOTAVAILABLE); },
            failedWith("CreateDevice", D3DERR_NOTAVAILABLE), {"IDirect3DDevice9"},
            {"IDirect3D9#1.Release() -> 0"},
            {"Direct3D 9 device", describeHResult(D3DERR_NOTAVAILABLE),
                "offers no Direct3D 9 device"}},
        SetUpFailure{"CreateDeviceOutOfVideoMemory",
            [] { d3d9::failCreateDevice(D3DERR_OUTOFVIDEOMEMORY); },
            failedWith("CreateDevice", D3DERR_OUTOFVIDEOMEMORY), {"IDirect3DDevice9"},
            {"IDirect3D9#1.Release() -> 0"},
            {"Direct3D 9 device", describeHResult(D3DERR_OUTOFVIDEOMEMORY), "out of video memory"}},
        SetUpFailure{"CreateVertexBuffer",
            [] { d3d9::failCreateVertexBuffer(D3DERR_OUTOFVIDEOMEMORY); },
            failedWith("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY),
            {"IDirect3DVertexBuffer9", "IDirect3DDevice9#1.SetRenderState"},
            {"IDirect3DDevice9#1.Release() -> 0", "IDirect3D9#1.Release() -> 0"},
            {"create the vertex buffer", describeHResult(D3DERR_OUTOFVIDEOMEMORY),
                "out of video memory"}},
        SetUpFailure{"CreateVertexBufferOutOfMemory",
            [] { d3d9::failCreateVertexBuffer(E_OUTOFMEMORY); },
            failedWith("CreateVertexBuffer", E_OUTOFMEMORY),
            {"IDirect3DVertexBuffer9", "IDirect3DDevice9#1.SetRenderState"},
            {"IDirect3DDevice9#1.Release() -> 0", "IDirect3D9#1.Release() -> 0"},
            {"create the vertex buffer", describeHResult(E_OUTOFMEMORY), "out of memory"}},
        SetUpFailure{"Lock", [] { d3d9::failLock(D3DERR_INVALIDCALL); },
            failedWith("Lock of the vertex buffer", D3DERR_INVALIDCALL),
            {"IDirect3DVertexBuffer9#1.Unlock", "IDirect3DDevice9#1.SetRenderState"},
            {"IDirect3DVertexBuffer9#1.Release() -> 0", "IDirect3DDevice9#1.Release() -> 0",
                "IDirect3D9#1.Release() -> 0"},
            {"not lock its vertex buffer", describeHResult(D3DERR_INVALIDCALL)}},
        SetUpFailure{"LockWithAnUnnamedResult", [] { d3d9::failLock(MAKE_D3DHRESULT(4000)); },
            failedWith("Lock of the vertex buffer", MAKE_D3DHRESULT(4000)),
            {"IDirect3DVertexBuffer9#1.Unlock", "IDirect3DDevice9#1.SetRenderState"},
            {"IDirect3DVertexBuffer9#1.Release() -> 0", "IDirect3DDevice9#1.Release() -> 0",
                "IDirect3D9#1.Release() -> 0"},
            {"not lock its vertex buffer", "Error: 0x88760FA0"}},
        // The triangle was written, but the buffer never taken back: nothing
        // may draw from it.
        SetUpFailure{"Unlock", [] { d3d9::failUnlock(D3DERR_INVALIDCALL); },
            failedWith("Unlock of the vertex buffer", D3DERR_INVALIDCALL),
            {"IDirect3DDevice9#1.SetRenderState", "IDirect3DDevice9#1.DrawPrimitive"},
            {"IDirect3DVertexBuffer9#1.Release() -> 0", "IDirect3DDevice9#1.Release() -> 0",
                "IDirect3D9#1.Release() -> 0"},
            {"not unlock its vertex buffer", describeHResult(D3DERR_INVALIDCALL)}}),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceFaults : public HostTest {
protected:
    // The device calls of each frame, with their results: a frame ends with
    // its Present, or with the one check of a device that is still lost.
    static std::vector<Lines> framesOf(const ProgramRun& run)
    {
        std::vector<Lines> frames;
        Lines current;
        for (const std::string& line : linesStartingWith(run.trace, {"IDirect3DDevice9#1."})) {
            bool opens = line.find(".Clear(") != std::string::npos
                || line.find(".TestCooperativeLevel(") != std::string::npos;
            if (current.empty() && !opens)
                continue;  // set-up and teardown
            current.push_back(line);
            if (line.find(".Present(") != std::string::npos
                || line
                    == "IDirect3DDevice9#1.TestCooperativeLevel()" + returning(D3DERR_DEVICELOST)) {
                frames.push_back(current);
                current.clear();
            }
        }
        return frames;
    }

    static float lastAngle(const ProgramRun& run)
    {
        return rotationAngle(linesStartingWith(run.trace, {"D3DXMatrixRotationY"}).back());
    }
};

TEST_F(DeviceFaults, ALostDeviceIsResetOnceItCanBeAndDrawsAgain)
{
    d3d9::loseDevice(3, 4);
    headless::closeAfterFrame(12);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);

    std::vector<Lines> frames = framesOf(run);
    ASSERT_GE(frames.size(), 12u);
    EXPECT_EQ(frames[2].back(),
        "IDirect3DDevice9#1.Present(null, null, null, null)" + returning(D3DERR_DEVICELOST));
    // Frames 4 to 7 only ask, and draw nothing while the loss lasts.
    for (int n = 3; n < 7; ++n)
        EXPECT_EQ(frames[n],
            Lines{"IDirect3DDevice9#1.TestCooperativeLevel()" + returning(D3DERR_DEVICELOST)})
            << "frame " << n + 1;
    // Frame 8 finds the device ready for Reset, resets it with the same
    // parameters, sets the two states again, and draws.
    const Lines& back = frames[7];
    ASSERT_GE(back.size(), 5u);
    EXPECT_EQ(
        back[0], "IDirect3DDevice9#1.TestCooperativeLevel()" + returning(D3DERR_DEVICENOTRESET));
    Lines created = linesStartingWith(run.trace, {"IDirect3D9#1.CreateDevice"});
    ASSERT_EQ(created.size(), 1u);
    std::string parameters = created[0].substr(created[0].find('{'));
    parameters = parameters.substr(0, parameters.find('}') + 1);
    EXPECT_EQ(back[1], "IDirect3DDevice9#1.Reset(" + parameters + ")" + returning(D3D_OK));
    EXPECT_EQ(back[2], "IDirect3DDevice9#1.SetRenderState(137, 0)" + returning(D3D_OK));
    EXPECT_EQ(back[3], "IDirect3DDevice9#1.SetRenderState(22, 1)" + returning(D3D_OK));
    EXPECT_EQ(
        back[4], "IDirect3DDevice9#1.Clear(0, null, 0x1, 0xFF000000, 1, 0)" + returning(D3D_OK));
    EXPECT_EQ(
        back.back(), "IDirect3DDevice9#1.Present(null, null, null, null)" + returning(D3D_OK));

    EXPECT_EQ(headless::presentedFrames(), 2u + 5u);
    // The angle went on turning through the lost frames.
    EXPECT_EQ(lastAngle(run), scene::angleAfter(12));
    expectAllThreeColours(headless::lastFrame());
}

TEST_F(DeviceFaults, FramesWhoseEveryCallFailsShowNothingAndTheNextDrawsAsUsual)
{
    d3d9::failDeviceCalls(3, 5, D3DERR_INVALIDCALL);
    headless::closeAfterFrame(8);
    ProgramRun run = runProgram();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(headless::presentedFrames(), 5u);

    std::vector<Lines> frames = framesOf(run);
    ASSERT_EQ(frames.size(), 8u);
    for (int n = 2; n < 5; ++n)
        for (const std::string& call : frames[n])
            EXPECT_NE(call.find(returning(D3DERR_INVALIDCALL)), std::string::npos) << call;
    // The next frame begins its scene as if nothing had happened.
    for (const std::string& call : frames[5])
        EXPECT_NE(call.find(returning(D3D_OK)), std::string::npos) << call;
    EXPECT_FALSE(mentions(run.trace, "Reset"));
    EXPECT_EQ(lastAngle(run), scene::angleAfter(8));
    expectAllThreeColours(headless::lastFrame());
}

}  // namespace
