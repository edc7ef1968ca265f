// The device-misuse table (tests/misuse/device_misuse.h) on the stand-in:
// each row on a device of its own answers as the table says, touches no
// memory outside the device's own (the asan preset runs these too), and
// leaves nothing alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "call_trace.h"
#include "d3d9_control.h"
#include "device_kit.h"
#include "device_misuse.h"
#include "host_fixture.h"
#include "hresult_assertions.h"
#include "refusal_reason.h"
#include "test_window.h"

namespace misuse {

// A row by its name in a failure's "GetParam() = ...".
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

}  // namespace misuse

namespace {

class DeviceMisuse : public HostTest, public ::testing::WithParamInterface<misuse::Case> { };

TEST_P(DeviceMisuse, AnswersAsTheTableSays)
{
    const misuse::Case& row = GetParam();
    HWND window = createTestWindow("DeviceMisuse");
    ASSERT_NE(window, nullptr);
    misuse::Context c{window, Direct3DCreate9(D3D_SDK_VERSION), nullptr};
    ASSERT_NE(c.direct3D, nullptr);
    ASSERT_HR_EQ(createDevice(c.direct3D, window, &c.device), D3D_OK);
    d3d9::forgetRefusals();
    trace::start();
    HRESULT answered = row.call(c);
    std::vector<std::string> calls = trace::stop();
    EXPECT_HR_EQ(answered, row.standIn);
    // The reason by its name: the check the row means, not one that says
    // the same words.
    EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()), row.reason ? row.reason : "None");
    // A refusal says in the trace which of its checks it met: one call
    // refuses, the row's, for the row's reason.
    std::vector<std::string> refusals;
    for (const std::string& line : calls)
        if (line.find(") -> 0x") != std::string::npos
            && line.find(" (", line.find(") -> 0x")) != std::string::npos)
            refusals.push_back(line);
    if (!row.refusal) {
        EXPECT_EQ(refusals, std::vector<std::string>{}) << "refusals in a row that refuses nothing";
    } else {
        std::string refusal = row.refusal;
        std::string call = "." + refusal.substr(0, refusal.find(": ")) + "(";
        std::string reason = "-> " + trace::hex(uint32_t(row.standIn)) + " ("
            + refusal.substr(refusal.find(": ") + 2) + ")";
        ASSERT_EQ(refusals.size(), 1u) << "one refusal expected, " << row.refusal;
        const std::string& line = refusals[0];
        EXPECT_NE(line.find(call), std::string::npos) << line;
        EXPECT_NE(line.find(reason), std::string::npos) << line;
    }
    EXPECT_EQ(c.device->Release(), 0u);
    EXPECT_EQ(c.direct3D->Release(), 0u);
}

TEST_P(DeviceMisuse, SaysWhyWhereItAnswersOtherwiseThanARealDevice)
{
    const misuse::Case& row = GetParam();
    if (row.standIn != row.wine || row.standIn != row.dxvk)
        EXPECT_TRUE(row.why && *row.why)
            << "no reason given for answering otherwise than Wine's d3d9 or DXVK";
    else
        EXPECT_EQ(row.why, nullptr) << "a reason given where both answer alike";
}

std::string rowName(const ::testing::TestParamInfo<misuse::Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceMisuse, ::testing::ValuesIn(misuse::CASES), rowName);

// CreateVertexBuffer and Lock refuse misuse before they answer an injected
// failure, and CreateVertexBuffer answers the failure before its size limit.
struct FaultOrder {
    const char* name;
    void (*inject)();
    HRESULT (*call)(misuse::Context&);
    HRESULT expected;
    d3d9::Reason reason;
};

const FaultOrder FAULT_ORDERS[] = {
    {"a buffer of no bytes", [] { d3d9::failCreateVertexBuffer(E_OUTOFMEMORY); },
        [](misuse::Context& c) { return misuse::vertexBuffer(c, 0, D3DPOOL_MANAGED); },
        D3DERR_INVALIDCALL, d3d9::Reason::LengthZero},
    {"a buffer in no such pool", [] { d3d9::failCreateVertexBuffer(E_OUTOFMEMORY); },
        [](misuse::Context& c) { return misuse::vertexBuffer(c, 48, 0x80000000u); },
        D3DERR_INVALIDCALL, d3d9::Reason::NoSuchPool},
    {"a buffer past the largest", [] { d3d9::failCreateVertexBuffer(E_OUTOFMEMORY); },
        [](misuse::Context& c) {
            return misuse::vertexBuffer(c, (64u << 20) + 1, D3DPOOL_MANAGED);
        },
        E_OUTOFMEMORY, d3d9::Reason::None},
    {"a buffer as asked", [] { d3d9::failCreateVertexBuffer(E_OUTOFMEMORY); },
        [](misuse::Context& c) { return misuse::vertexBuffer(c, 48, D3DPOOL_MANAGED); },
        E_OUTOFMEMORY, d3d9::Reason::None},
    {"a lock past the end", [] { d3d9::failLock(D3DERR_NOTAVAILABLE); },
        [](misuse::Context& c) { return misuse::lock(c, 40, 16); }, D3DERR_INVALIDCALL,
        d3d9::Reason::LockPastEnd},
    {"a lock with no out-pointer", [] { d3d9::failLock(D3DERR_NOTAVAILABLE); },
        [](misuse::Context& c) {
            IDirect3DVertexBuffer9* buffer = misuse::triangle(c);
            HRESULT hr = buffer ? buffer->Lock(0, 0, nullptr, 0) : misuse::WRONG_OUTPUT;
            if (buffer)
                buffer->Release();
            return hr;
        },
        D3DERR_INVALIDCALL, d3d9::Reason::NoOutPointer},
    {"a lock as asked", [] { d3d9::failLock(D3DERR_NOTAVAILABLE); },
        [](misuse::Context& c) { return misuse::lock(c, 0, 16); }, D3DERR_NOTAVAILABLE,
        d3d9::Reason::None},
};

TEST_F(HostTest, BufferMisuseIsRefusedBeforeAnInjectedFailure)
{
    HWND window = createTestWindow("FaultOrder");
    ASSERT_NE(window, nullptr);
    misuse::Context c{window, Direct3DCreate9(D3D_SDK_VERSION), nullptr};
    ASSERT_NE(c.direct3D, nullptr);
    ASSERT_HR_EQ(createDevice(c.direct3D, window, &c.device), D3D_OK);
    for (const FaultOrder& row : FAULT_ORDERS) {
        SCOPED_TRACE(row.name);
        row.inject();
        d3d9::forgetRefusals();
        EXPECT_HR_EQ(row.call(c), row.expected);
        EXPECT_STREQ(d3d9::reasonName(d3d9::lastRefusal()), d3d9::reasonName(row.reason));
        d3d9::resetFaults();
    }
    EXPECT_EQ(c.device->Release(), 0u);
    EXPECT_EQ(c.direct3D->Release(), 0u);
}

// A 2,000,000 x 1 back buffer is refused (a row of the table); the largest
// and most lopsided sizes accepted are stretched over the client area
// within both buffers' bounds, every pixel shown the cleared colour.
TEST_F(HostTest, TheLargestBackBuffersPresentWithinBounds)
{
    HWND window = createTestWindow("LargestBackBuffers");
    ASSERT_NE(window, nullptr);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    const UINT sizes[][2] = {{8192, 1}, {1, 8192}, {8192, 8192}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        IDirect3DDevice9* device = nullptr;
        ASSERT_HR_EQ(createDevice(direct3D, window, &device,
                         [&](D3DPRESENT_PARAMETERS& p) {
                             p.BackBufferWidth = size[0];
                             p.BackBufferHeight = size[1];
                         }),
            D3D_OK);
        EXPECT_HR_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
        EXPECT_HR_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const headless::Frame& shown = headless::lastFrame();
        EXPECT_EQ(shown.width, 800);
        EXPECT_EQ(shown.height, 600);
        size_t other = 0;
        for (uint32_t pixel : shown.pixels)
            other += pixel != 0x336699;
        EXPECT_EQ(other, 0u) << "pixels not of the cleared colour";
        EXPECT_EQ(device->Release(), 0u);
    }
    EXPECT_EQ(direct3D->Release(), 0u);
}

// What fuzzing found in the window system: a position and size whose sum
// overflowed. Windows keeps a window within bounds; so does the stand-in.
TEST_F(HostTest, WindowsAtTheEdgesOfIntHaveBoundedClientAreas)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EdgeWindows";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    const int edges[][4] = {{INT_MAX, 0, 808, 627}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {0, INT_MAX, INT_MAX, INT_MAX}, {-1, -1, INT_MIN, INT_MIN}};
    for (const auto& e : edges) {
        SCOPED_TRACE(std::to_string(e[0]) + ", " + std::to_string(e[1]) + ", "
            + std::to_string(e[2]) + " x " + std::to_string(e[3]));
        HWND window = CreateWindowExA(0, "EdgeWindows", "", WS_OVERLAPPEDWINDOW, e[0], e[1], e[2],
            e[3], nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_GE(client.right, 0);
        EXPECT_LE(client.right, 8192);
        EXPECT_GE(client.bottom, 0);
        EXPECT_LE(client.bottom, 8192);
        EXPECT_TRUE(DestroyWindow(window));
    }
}

}  // namespace
