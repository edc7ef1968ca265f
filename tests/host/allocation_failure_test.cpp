// Every allocation the stand-in makes on the way through set-up, a frame, a
// resize reported by the backend, Reset and teardown, failed in turn: the
// call it belongs to answers its documented failure (or, where the call has
// none, goes on without what it could not have), no exception leaves it,
// the next call works, and nothing is left alive or leaked (the asan preset
// runs these too). With the trace on, an allocation the trace loses costs
// the trace a line, never the call.
#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "call_trace.h"
#include "d3d9_control.h"
#include "failing_allocator.h"
#include "headless_control.h"
#include "host_fixture.h"
#include "test_window.h"
#include "windowed_parameters.h"

namespace {

// What one call of a step did.
enum class Outcome { Succeeded, AnsweredFailure, Wrong };

void PrintTo(Outcome o, std::ostream* out)
{
    *out << (o == Outcome::Succeeded        ? "succeeded"
            : o == Outcome::AnsweredFailure ? "answered its failure"
                                            : "wrong");
}

// A hash of pixels, taken without allocating, so that it can be taken while
// allocations are counted.
uint64_t hashOf(const std::vector<uint32_t>& pixels)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

// The objects the steps make and use, one set per run.
struct World {
    HWND window = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
};

struct Step {
    const char* name;
    // Whether the call has a failure to answer with (E_OUTOFMEMORY, a null
    // handle); one that has none goes on without what it could not have.
    bool canFail;
    std::function<Outcome(World&)> call;
    // What the test itself arranges first, with nothing failing.
    std::function<void()> prepare = [] {};
};

Outcome answered(bool succeeded, bool failedAsDocumented)
{
    return succeeded ? Outcome::Succeeded
                     : (failedAsDocumented ? Outcome::AnsweredFailure : Outcome::Wrong);
}

Outcome hresult(HRESULT hr, HRESULT documentedFailure)
{
    return answered(hr == D3D_OK, hr == documentedFailure);
}

const char* CLASS_NAME = "AllocationFailures";

const std::vector<Step> SET_UP = {
    {"RegisterClassExA", true,
        [](World&) {
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = CLASS_NAME;
            SetLastError(0);
            ATOM atom = RegisterClassExA(&wc);
            return answered(atom != 0, GetLastError() == ERROR_NOT_ENOUGH_MEMORY);
        }},
    // The program's window: its client area is smaller than the back
    // buffer, so that every Present stretches.
    {"CreateWindowExA", true,
        [](World& w) {
            SetLastError(0);
            w.window = CreateWindowExA(0, CLASS_NAME, "D3D9 Quorvell", WS_OVERLAPPEDWINDOW, 0, 0,
                800, 600, nullptr, nullptr, nullptr, nullptr);
            return answered(w.window != nullptr, GetLastError() == ERROR_NOT_ENOUGH_MEMORY);
        }},
    {"ShowWindow", false,
        [](World& w) {
            ShowWindow(w.window, SW_SHOWNORMAL);
            return Outcome::Succeeded;
        }},
    {"Direct3DCreate9", true,
        [](World& w) {
            w.direct3D = Direct3DCreate9(D3D_SDK_VERSION);
            return answered(w.direct3D != nullptr, true);
        }},
    // A failed CreateDevice leaves no device, the Direct3D object as it was
    // and the parameters as they were given.
    {"CreateDevice", true,
        [](World& w) {
            D3DPRESENT_PARAMETERS p = windowedParameters(w.window), given = p;
            ULONG references = refCount(w.direct3D);
            HRESULT hr = w.direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w.window,
                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &w.device);
            bool unchanged = !w.device && refCount(w.direct3D) == references
                && std::memcmp(&p, &given, sizeof(p)) == 0;
            return answered(hr == D3D_OK && w.device, hr == E_OUTOFMEMORY && unchanged);
        }},
    {"CreateVertexBuffer", true,
        [](World& w) {
            HRESULT hr = w.device->CreateVertexBuffer(
                48, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &w.buffer, nullptr);
            return answered(hr == D3D_OK && w.buffer, hr == E_OUTOFMEMORY && !w.buffer);
        }},
    {"Lock and Unlock", false,
        [](World& w) {
            void* bytes = nullptr;
            if (w.buffer->Lock(0, 0, &bytes, 0) != D3D_OK)
                return Outcome::Wrong;
            const float vertices[12] = {3, -3, 0, 0, 0, 3, 0, 0, -3, -3, 0, 0};
            std::memcpy(bytes, vertices, sizeof(vertices));
            for (int i = 0; i < 3; ++i) {
                D3DCOLOR colour = 0xFF0000FFu << (8 * i);
                std::memcpy(static_cast<char*>(bytes) + 16 * i + 12, &colour, 4);
            }
            return hresult(w.buffer->Unlock(), E_OUTOFMEMORY);
        }},
};

// One frame of the program, the triangle turned by `angle`.
std::vector<Step> frame(float angle)
{
    return {
        {"Clear", false,
            [](World& w) {
                return answered(
                    w.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0) == D3D_OK, false);
            }},
        {"BeginScene", false,
            [](World& w) { return answered(w.device->BeginScene() == D3D_OK, false); }},
        {"SetRenderState and SetFVF", false,
            [](World& w) {
                bool ok = w.device->SetRenderState(D3DRS_LIGHTING, FALSE) == D3D_OK
                    && w.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE) == D3D_OK
                    && w.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE) == D3D_OK;
                return answered(ok, false);
            }},
        {"SetTransform", false,
            [angle](World& w) {
                D3DXMATRIX world, view, projection;
                D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), up(0, 1, 0);
                D3DXMatrixRotationY(&world, angle);
                D3DXMatrixLookAtLH(&view, &eye, &at, &up);
                D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 1, 100);
                bool ok = w.device->SetTransform(D3DTS_WORLD, &world) == D3D_OK
                    && w.device->SetTransform(D3DTS_VIEW, &view) == D3D_OK
                    && w.device->SetTransform(D3DTS_PROJECTION, &projection) == D3D_OK;
                return answered(ok, false);
            }},
        {"SetStreamSource", false,
            [](World& w) {
                return answered(w.device->SetStreamSource(0, w.buffer, 0, 16) == D3D_OK, false);
            }},
        {"DrawPrimitive", false,
            [](World& w) {
                return answered(w.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1) == D3D_OK, false);
            }},
        {"EndScene", false,
            [](World& w) { return answered(w.device->EndScene() == D3D_OK, false); }},
        // A Present that cannot have its frame shows nothing and leaves the
        // back buffer and the last frame shown as they were.
        {"Present", true,
            [](World& w) {
                uint64_t back = hashOf(d3d9::backBufferPixels(w.device));
                unsigned shown = headless::presentedFrames();
                uint64_t last = hashOf(headless::lastFrame().pixels);
                int lastWidth = headless::lastFrame().width;
                HRESULT hr = w.device->Present(nullptr, nullptr, nullptr, nullptr);
                bool untouched = hashOf(d3d9::backBufferPixels(w.device)) == back
                    && headless::presentedFrames() == shown
                    && hashOf(headless::lastFrame().pixels) == last
                    && headless::lastFrame().width == lastWidth;
                return answered(hr == D3D_OK && headless::presentedFrames() == shown + 1,
                    hr == E_OUTOFMEMORY && untouched);
            }},
    };
}

// The user makes the window larger: the backend reports the new client area,
// which the next drain turns into WM_SIZE, and the next Present stretches to
// a size it has no tables for.
const Step RESIZE = {"a resize reported by the backend, then the drain", false,
    [](World&) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return Outcome::Succeeded;
    },
    [] {
        headless::ScriptedEvent e{headless::ScriptedEvent::Resize};
        e.width = 1024;
        e.height = 768;
        headless::beforeFrame(1, e);
    }};

// What a Reset changes: the back buffer (its size and pixels) and the
// states the frame set, which go back to their defaults.
struct DeviceState {
    size_t pixels;
    uint64_t hash;
    DWORD lighting, culling;

    explicit DeviceState(IDirect3DDevice9* device)
    {
        const std::vector<uint32_t>& back = d3d9::backBufferPixels(device);
        pixels = back.size();
        hash = hashOf(back);
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        device->GetRenderState(D3DRS_CULLMODE, &culling);
    }
    bool operator==(const DeviceState& o) const
    {
        return pixels == o.pixels && hash == o.hash && lighting == o.lighting
            && culling == o.culling;
    }
};

// Reset to a back buffer of the client area's size; a failed one leaves the
// device as it was.
const Step RESET
    = {"Reset", true, [](World& w) {
           DeviceState before(w.device);
           D3DPRESENT_PARAMETERS p = windowedParameters(w.window, 0, 0);
           HRESULT hr = w.device->Reset(&p);
           return answered(hr == D3D_OK, hr == E_OUTOFMEMORY && DeviceState(w.device) == before);
       }};

const std::vector<Step> TEAR_DOWN = {
    {"Release of each object", false,
        [](World& w) {
            // The device's binding holds the buffer until the device goes.
            w.buffer->Release();
            bool ok = w.device->Release() == 0 && w.direct3D->Release() == 0;
            w = World{w.window};
            return answered(ok, false);
        }},
    {"DestroyWindow", false,
        [](World& w) { return answered(DestroyWindow(w.window) == TRUE, false); }},
};

std::vector<Step> concat(std::vector<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The run as stages: the one whose allocations are failed in turn, and the
// others around it, run as they are.
struct Stage {
    const char* name;
    std::vector<Step> steps;
    // The step whose allocations include an over-aligned one (the device's
    // reservation for the triangles a frame keeps), which the walk must fail.
    const char* alignedIn = nullptr;
};

const std::vector<Stage>& stages()
{
    static const std::vector<Stage> all = {
        {"set-up", SET_UP, "CreateDevice"},
        {"a frame", frame(0.05f)},
        {"Reset", concat({{RESET}, frame(0.1f)}), "Reset"},
        {"a resize", concat({{RESIZE}, frame(0.15f)})},
        {"teardown", TEAR_DOWN},
    };
    return all;
}

struct Case {
    size_t stage;
    bool traced;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << stages()[c.stage].name << (c.traced ? ", traced" : "");
}

class AllocationFailure : public HostTest, public ::testing::WithParamInterface<Case> {
protected:
    // Runs the stages up to `failing` and teardown, failing the nth
    // allocation of stage `failing` (0: none), and says how many allocations
    // that stage asked for.
    unsigned run(size_t failing, unsigned n)
    {
        resetToProcessStartForEach();
        World w;
        unsigned made = 0;
        for (size_t s = 0; s < stages().size(); ++s) {
            // Past the stage failed, only teardown: the stage itself has
            // already shown that the next call works.
            if (s > failing && s + 1 < stages().size())
                continue;
            for (const Step& step : stages()[s].steps) {
                bool armed = s == failing;
                step.prepare();
                if (armed)
                    allocation::failNth(n);
                Outcome outcome;
                try {
                    outcome = step.call(w);
                } catch (const std::exception& e) {
                    allocation::stop();
                    ADD_FAILURE() << "an exception left " << step.name << ": " << e.what();
                    return made;
                }
                bool failedHere = armed && allocation::failed();
                if (failedHere && allocation::failedAligned())
                    alignedFailedIn.insert(step.name);
                if (armed)
                    made += allocation::stop();
                if (failedHere && n)
                    n = 0;  // the rest of the stage runs with nothing failing
                check(step, outcome, failedHere);
                if (outcome == Outcome::Wrong)
                    return made;
                if (outcome != Outcome::Succeeded) {
                    // The next call works: the same call again, with the memory it wanted.
                    if (step.call(w) != Outcome::Succeeded) {
                        ADD_FAILURE() << step.name << " failed again once memory was there";
                        return made;
                    }
                }
            }
        }
        EXPECT_EQ(d3d9::liveObjectCount(), 0u);
        return made;
    }

    static void check(const Step& step, Outcome outcome, bool failedHere)
    {
        if (!failedHere) {
            EXPECT_EQ(outcome, Outcome::Succeeded) << step.name << " failed with memory to spare";
            return;
        }
        EXPECT_NE(outcome, Outcome::Wrong) << step.name << " answered a failed allocation wrongly";
        // Where the trace lost a line, the call itself had what it needed.
        bool lostToTheTrace = trace::recording && !trace::complete();
        if (step.canFail && !lostToTheTrace) {
            EXPECT_EQ(outcome, Outcome::AnsweredFailure)
                << step.name << " went on as if its allocation had not failed";
        } else if (!step.canFail) {
            EXPECT_EQ(outcome, Outcome::Succeeded) << step.name << " has no failure to answer with";
        }
    }

    std::set<std::string> alignedFailedIn;  // the steps where one was failed

    void resetToProcessStartForEach()
    {
        HostTest::SetUp();
        if (GetParam().traced)
            trace::start();
    }
};

TEST_P(AllocationFailure, EachAllocationFailedInTurnIsAnsweredAndNothingLeaks)
{
    const Case& c = GetParam();
    unsigned allocations = run(c.stage, 0);
    ASSERT_FALSE(HasFailure());
    RecordProperty("allocations", int(allocations));
    for (unsigned n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
        run(c.stage, n);
        if (HasFailure())
            break;  // one failing allocation says enough
    }
    if (const char* step = stages()[c.stage].alignedIn)
        EXPECT_TRUE(alignedFailedIn.count(step))
            << "no over-aligned allocation of " << step << " was failed";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = stages()[info.param.stage].name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name + (info.param.traced ? "Traced" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryStage, AllocationFailure,
    ::testing::Values(Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false},
        Case{4, false}, Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}),
    caseName);

}  // namespace
