// Every allocation the stand-in makes on the way through set-up, a frame, a
// frame past the kept budget, a resize reported by the backend, Reset and
// teardown, failed in turn: the call it belongs to answers its documented
// failure (or, where the call has none, goes on without what it could not
// have), no exception leaves it, a device whose call failed is as it was,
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
#include <string_view>
#include <vector>

#include "call_trace.h"
#include "d3d9_control.h"
#include "device_kit.h"
#include "failing_allocator.h"
#include "headless_control.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "surface.h"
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
// allocations are counted: the library's own string hash, optimised even
// where the tests are not (the sanitizer build).
uint64_t hashOf(const std::vector<uint32_t>& pixels)
{
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(uint32_t)));
}

// The objects the steps make and use, one set per run, and the parameters
// the device was last made or reset with.
struct World {
    HWND window = nullptr;
    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DVertexBuffer9* repeated = nullptr;  // the triangle again and again
    D3DPRESENT_PARAMETERS parameters = {};
};

// The triangle's 48 bytes, as the program writes them, or shrunk by `scale`.
void writeTriangle(void* bytes, float scale = 1)
{
    const float vertices[12]
        = {3 * scale, -3 * scale, 0, 0, 0, 3 * scale, 0, 0, -3 * scale, -3 * scale, 0, 0};
    std::memcpy(bytes, vertices, sizeof(vertices));
    for (int i = 0; i < 3; ++i) {
        D3DCOLOR colour = 0xFF0000FFu << (8 * i);
        std::memcpy(static_cast<char*>(bytes) + 16 * i + 12, &colour, 4);
    }
}

// What one frame of the triangle at `angle` shows, drawn and presented on
// `device` from `buffer`: the client area's size and pixels, and the back
// buffer's size.
struct Shown {
    int width, height;
    uint64_t pixels;
    size_t backBuffer;
    bool operator==(const Shown& o) const
    {
        return width == o.width && height == o.height && pixels == o.pixels
            && backBuffer == o.backBuffer;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.width << " x " << s.height << " shown from " << s.backBuffer << " pixels, hash "
               << s.pixels;
}

Shown frameShown(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, float angle)
{
    D3DXMATRIX world, view, projection;
    D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixRotationY(&world, angle);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 1, 100);
    EXPECT_HR_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_HR_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_HR_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    EXPECT_HR_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_HR_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    EXPECT_HR_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    EXPECT_HR_EQ(device->SetStreamSource(0, buffer, 0, 16), D3D_OK);
    EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0), D3D_OK);
    EXPECT_HR_EQ(device->BeginScene(), D3D_OK);
    EXPECT_HR_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_HR_EQ(device->EndScene(), D3D_OK);
    EXPECT_HR_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const headless::Frame& f = headless::lastFrame();
    return {f.width, f.height, hashOf(f.pixels), d3d9::backBufferPixels(device).size()};
}

// After a call answered its failed allocation, before it is called again:
// the device is as it was, so that a frame drawn and presented on it shows
// what it shows on a device made with the same parameters that never failed.
void expectLeftAsItWas(World& w)
{
    const float ANGLE = 0.7f;
    Shown after = frameShown(w.device, w.buffer, ANGLE);
    IDirect3DDevice9* fresh = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    void* bytes = nullptr;
    ASSERT_HR_EQ(createDevice(w.direct3D, w.window, &fresh,
                     [&](D3DPRESENT_PARAMETERS& p) { p = w.parameters; }),
        D3D_OK);
    EXPECT_HR_EQ(fresh->CreateVertexBuffer(
                     48, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer, nullptr),
        D3D_OK);
    if (buffer && buffer->Lock(0, 0, &bytes, 0) == D3D_OK) {
        writeTriangle(bytes);
        buffer->Unlock();
    }
    if (buffer) {
        EXPECT_EQ(after, frameShown(fresh, buffer, ANGLE)) << "changed by its failure";
        buffer->Release();
    }
    fresh->Release();
}

struct Step {
    const char* name;
    // Whether the call has a failure to answer with (E_OUTOFMEMORY, a null
    // handle); one that has none goes on without what it could not have.
    bool canFail;
    std::function<Outcome(World&)> call;
    // What the test itself arranges first, with nothing failing.
    std::function<void()> prepare = [] {};
    // Whether an answered failure must leave the device as it was, which
    // is checked before the call is made again.
    bool leavesTheDevice = false;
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
            w.parameters = p;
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
            writeTriangle(bytes);
            return hresult(w.buffer->Unlock(), E_OUTOFMEMORY);
        }},
};

// A buffer of the triangle `count` times over, drawn in one call; small,
// since what counts is how many there are.
Step repeatedTriangle(unsigned count)
{
    return {"CreateVertexBuffer of the triangle repeated", true, [count](World& w) {
                HRESULT hr = w.device->CreateVertexBuffer(48 * count, 0,
                    D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &w.repeated, nullptr);
                void* bytes = nullptr;
                if (hr == D3D_OK && w.repeated->Lock(0, 0, &bytes, 0) == D3D_OK) {
                    for (unsigned i = 0; i < count; ++i)
                        writeTriangle(static_cast<char*>(bytes) + 48 * i, 0.1f);
                    w.repeated->Unlock();
                }
                return answered(hr == D3D_OK && bytes, hr == E_OUTOFMEMORY && !w.repeated);
            }};
}

// One frame of the program, the triangle turned by `angle`; with
// `triangles` past 1, that many from the repeated triangle's buffer.
std::vector<Step> frame(float angle, unsigned triangles = 1)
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
            [triangles](World& w) {
                IDirect3DVertexBuffer9* from = triangles > 1 ? w.repeated : w.buffer;
                return answered(w.device->SetStreamSource(0, from, 0, 16) == D3D_OK, false);
            }},
        {"DrawPrimitive", false,
            [triangles](World& w) {
                return answered(
                    w.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles) == D3D_OK, false);
            }},
        {"EndScene", false,
            [](World& w) { return answered(w.device->EndScene() == D3D_OK, false); }},
        // A Present that cannot have its frame shows nothing and leaves the
        // frame it was given and the last frame shown as they were. The back
        // buffer is not read before it, since reading writes a kept frame
        // out, and the Present would then never draw one straight into the
        // window under the failing allocator.
        {"Present", true,
            [](World& w) {
                size_t kept = d3d9::keptTriangles(w.device);
                unsigned shown = headless::presentedFrames();
                uint64_t last = hashOf(headless::lastFrame().pixels);
                int lastWidth = headless::lastFrame().width;
                HRESULT hr = w.device->Present(nullptr, nullptr, nullptr, nullptr);
                bool untouched = d3d9::keptTriangles(w.device) == kept
                    && headless::presentedFrames() == shown
                    && hashOf(headless::lastFrame().pixels) == last
                    && headless::lastFrame().width == lastWidth;
                return answered(hr == D3D_OK && headless::presentedFrames() == shown + 1,
                    hr == E_OUTOFMEMORY && untouched);
            },
            [] {}, true},
    };
}

// The user resizes the window: the backend reports the new client area,
// which the next drain turns into WM_SIZE, and the next Present stretches to
// a size it has no tables for.
Step resize(int width, int height)
{
    return {"a resize reported by the backend, then the drain", false,
        [](World&) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            return Outcome::Succeeded;
        },
        [width, height] { headless::resizeBeforeFrame(1, width, height); }};
}

// Reset to a back buffer of the client area's size.
const Step RESET = {"Reset", true,
    [](World& w) {
        D3DPRESENT_PARAMETERS p = windowedParameters(w.window, 0, 0);
        HRESULT hr = w.device->Reset(&p);
        if (hr == D3D_OK)
            w.parameters = p;
        return hresult(hr, E_OUTOFMEMORY);
    },
    [] {}, true};

const std::vector<Step> TEAR_DOWN = {
    {"Release of each object", false,
        [](World& w) {
            // The device's binding holds the buffer until the device goes.
            w.buffer->Release();
            if (w.repeated)
                w.repeated->Release();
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
    // Whether it allocates with the trace off: releasing never does.
    bool allocatesUntraced = true;
    // The step whose allocations include an over-aligned one (the device's
    // reservation for the triangles a frame keeps), which the walk must fail.
    const char* alignedIn = nullptr;
};

const std::vector<Stage>& stages()
{
    // A frame of one triangle more than a frame keeps, at a client size the
    // stretch has no tables for yet: the draw past the budget allocates
    // nothing, and neither does the Present that shows it. Last but for
    // teardown, since every stage runs those before it.
    static const std::vector<Stage> all = {
        {"set-up", SET_UP, true, "CreateDevice"},
        {"a frame", frame(0.05f)},
        {"Reset", concat({{RESET}, frame(0.15f)}), true, "Reset"},
        {"a resize", concat({{resize(1024, 768)}, frame(0.2f)})},
        {"a frame past the kept budget",
            concat({{resize(640, 480), repeatedTriangle(unsigned(d3d9::MAX_KEPT_TRIANGLES) + 1)},
                frame(0.1f, unsigned(d3d9::MAX_KEPT_TRIANGLES) + 1)})},
        {"teardown", TEAR_DOWN, false},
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
    struct Walked {
        unsigned allocations = 0;  // asked for by the stage failed
        bool failed = false;  // whether its nth was failed
    };

    // Runs the stages up to `failing` and teardown, failing the nth
    // allocation of stage `failing` (0: none), and says how many allocations
    // that stage asked for.
    Walked run(size_t failing, unsigned n)
    {
        resetToProcessStartForEach();
        World w;
        Walked walked;
        unsigned& made = walked.allocations;
        for (size_t s = 0; s < stages().size(); ++s) {
            // Past the stage failed, only teardown: the stage itself has
            // already shown that the next call works.
            if (s > failing && s + 1 < stages().size())
                continue;
            for (const Step& step : stages()[s].steps) {
                bool armed = s == failing;
                step.prepare();
                // The stage's nth allocation: counted across its steps, so
                // that every step's allocations have their turn.
                if (armed)
                    allocation::failNth(!walked.failed && n > made ? n - made : 0);
                Outcome outcome;
                try {
                    outcome = step.call(w);
                } catch (const std::exception& e) {
                    allocation::stop();
                    ADD_FAILURE() << "an exception left " << step.name << ": " << e.what();
                    return walked;
                }
                bool failedHere = armed && allocation::failed();
                if (failedHere && allocation::failedAligned())
                    alignedFailedIn.insert(step.name);
                if (armed)
                    made += allocation::stop();
                walked.failed |= failedHere;  // the rest of the stage runs with nothing failing
                check(step, outcome, failedHere);
                if (outcome == Outcome::Wrong)
                    return walked;
                if (outcome != Outcome::Succeeded) {
                    if (step.leavesTheDevice) {
                        SCOPED_TRACE(std::string("after the failure of ") + step.name);
                        expectLeftAsItWas(w);
                    }
                    // The next call works: the same call again, with the memory it wanted.
                    if (step.call(w) != Outcome::Succeeded) {
                        ADD_FAILURE() << step.name << " failed again once memory was there";
                        return walked;
                    }
                }
            }
        }
        EXPECT_EQ(d3d9::liveObjectCount(), 0u);
        return walked;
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
    unsigned allocations = run(c.stage, 0).allocations;
    ASSERT_FALSE(HasFailure());
    RecordProperty("allocations", int(allocations));
    // The table walks something: a stage whose allocations went uncounted
    // would fail none and pass.
    if (c.traced || stages()[c.stage].allocatesUntraced)
        ASSERT_GE(allocations, 1u) << "no allocation was counted";
    else
        EXPECT_EQ(allocations, 0u);
    for (unsigned n = 1; n <= allocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
        EXPECT_TRUE(run(c.stage, n).failed) << "the allocation was never failed";
        if (HasFailure())
            break;  // one failing allocation says enough
    }
    if (const char* step = stages()[c.stage].alignedIn) {
        EXPECT_TRUE(alignedFailedIn.count(step))
            << "no over-aligned allocation of " << step << " was failed";
    }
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
        Case{4, false}, Case{5, false}, Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true},
        Case{4, true}, Case{5, true}),
    caseName);

}  // namespace
