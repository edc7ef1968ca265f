// Any program of window, Direct3D 9 device, vertex-buffer and D3DX calls,
// with any arguments in any order, decoded from the fuzzer's input, among
// events the backend reports with any sizes, with the call trace on or off,
// and with any allocation of any call made to fail. Each result is checked
// against what the calls document (a refusal where the arguments are wrong,
// outputs that hold what they say, E_OUTOFMEMORY or a null handle where an
// allocation failed, and the same call working once the memory is there),
// no exception may leave a call, every byte a lock hands out is written, and
// when the input ends every reference the program holds is released and no
// object may be left alive.
#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "call_trace.h"
#include "d3d9_control.h"
#include "device_limits.h"
#include "failing_allocator.h"
#include "fuzz_input.h"
#include "headless_control.h"
#include "reset_to_process_start.h"

namespace {

void check(bool ok, const char* what, HRESULT hr = 0)
{
    if (!ok) {
        std::fprintf(stderr, "device_fuzz: %s (HRESULT 0x%08X)\n", what, unsigned(hr));
        std::abort();
    }
}

bool oneOf(HRESULT hr, std::initializer_list<HRESULT> allowed)
{
    for (HRESULT a : allowed)
        if (hr == a)
            return true;
    return false;
}

// An object and the references this program holds on it.
template <typename T> struct Held {
    T* object;
    ULONG references;
};

struct BufferRecord {
    IDirect3DVertexBuffer9* object;
    ULONG references;
    unsigned id;
    UINT length;
    bool locked;
    UINT lockedSpan;  // the bytes the lock handed out
    bool defaultPool;
    unsigned deviceId;  // the device it was made on
};

struct DeviceRecord {
    IDirect3DDevice9* object;
    ULONG references;
    unsigned id;
    IDirect3D9* parent;  // alive while the device is
    HWND window;
    double pixels;  // of its back buffer
    bool inScene;
    unsigned streamId;  // the bound buffer's, 0 for none
    UINT offset, stride;
    // A buffer bound here that the program no longer holds: it lives on,
    // and what it is no longer known.
    bool untracked;
};

bool sameParameters(const D3DPRESENT_PARAMETERS& a, const D3DPRESENT_PARAMETERS& b)
{
    return a.BackBufferWidth == b.BackBufferWidth && a.BackBufferHeight == b.BackBufferHeight
        && a.BackBufferFormat == b.BackBufferFormat && a.BackBufferCount == b.BackBufferCount
        && a.MultiSampleType == b.MultiSampleType && a.MultiSampleQuality == b.MultiSampleQuality
        && a.SwapEffect == b.SwapEffect && a.hDeviceWindow == b.hDeviceWindow
        && a.Windowed == b.Windowed && a.EnableAutoDepthStencil == b.EnableAutoDepthStencil
        && a.AutoDepthStencilFormat == b.AutoDepthStencilFormat && a.Flags == b.Flags
        && a.FullScreen_RefreshRateInHz == b.FullScreen_RefreshRateInHz
        && a.PresentationInterval == b.PresentationInterval;
}

// The largest client area the window system keeps, whatever a backend reports.
const int MAX_CLIENT_EXTENT = 8192;

const size_t MAX_OBJECTS = 2;  // of each kind, to bound the memory an input can take
// The work an input may ask for, in pixels made, cleared, drawn or
// presented, a triangle counted as 4096 pixels besides those it may cover: a
// draw costs in proportion to what it covers and to its triangles, so an
// input of many large triangles on a large back buffer would otherwise take
// minutes under the sanitizers.
const double WORK_BUDGET = double(1u << 28);
const double TRIANGLE_WORK = 4096;

// The vertices `count` primitives of `type` take from the stream, as the
// documentation counts them: none for none, or for a type there is not.
uint64_t verticesTaken(D3DPRIMITIVETYPE type, UINT count)
{
    if (!count)
        return 0;
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return 2 * uint64_t(count);
    case D3DPT_LINESTRIP: return uint64_t(count) + 1;
    case D3DPT_TRIANGLELIST: return 3 * uint64_t(count);
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return uint64_t(count) + 2;
    default: return 0;
    }
}
// A pixel a Present shows, stretched from a small back buffer, takes about
// 100 ns under the sanitizers and the fuzzer's instrumentation, where the
// budget allows about 4 ns a unit: counted as eight, one frame of the
// largest client area ends the input.
const double SHOWN_PIXEL_WORK = 8;

class Program {
public:
    explicit Program(FuzzInput& in)
        : in_(in)
    {
    }

    void run()
    {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DeviceFuzz";
        check(RegisterClassExA(&wc) != 0, "RegisterClassExA");
        for (int step = 0; step < 64 && !in_.empty() && work_ < WORK_BUDGET; ++step)
            call(in_.choose(30));
        end();
    }

private:
    // Makes one call of the stand-in, with the allocation the input chose
    // failing (none unless it chose one), and says whether it failed.
    template <typename Call> auto attempt(const char* name, Call call)
    {
        unsigned n = std::exchange(failing_, 0);
        if (n)
            allocation::failNth(n);
        try {
            auto result = call();
            if (n)
                allocation::stop();
            failed_ = n && allocation::failed();
            failedSinceTraceStart_ |= failed_;
            return result;
        } catch (const std::exception& e) {
            allocation::stop();
            std::fprintf(stderr, "device_fuzz: an exception left %s: %s\n", name, e.what());
            std::abort();
        }
    }

    // The same for a call that documents its answer to a lack of memory:
    // it gives that answer only where an allocation failed, leaves things as
    // they were (`unchanged`), and the same call with the memory it wanted
    // then answers as if nothing had failed. The answer given is the second.
    template <typename Call, typename OutOfMemory, typename Unchanged>
    auto attempt(const char* name, Call call, OutOfMemory outOfMemory, Unchanged unchanged)
    {
        auto result = attempt(name, call);
        if (!outOfMemory(result))
            return result;
        if (!failed_) {
            std::fprintf(
                stderr, "device_fuzz: %s answered a lack of memory with memory to spare\n", name);
            std::abort();
        }
        if (!unchanged()) {
            std::fprintf(stderr, "device_fuzz: %s changed what it answered out of memory\n", name);
            std::abort();
        }
        result = attempt(name, call);
        if (outOfMemory(result)) {
            std::fprintf(stderr, "device_fuzz: %s failed again with memory to spare\n", name);
            std::abort();
        }
        return result;
    }
    static bool nothing() { return true; }

    HWND window()
    {
        size_t pick = in_.choose(windows_.size() + 2);
        if (pick < windows_.size())
            return windows_[pick];
        return pick == windows_.size() ? nullptr : reinterpret_cast<HWND>(uintptr_t(in_.dword()));
    }
    DeviceRecord* device()
    {
        return devices_.empty() ? nullptr : &devices_[in_.choose(devices_.size())];
    }
    BufferRecord* buffer()
    {
        return buffers_.empty() ? nullptr : &buffers_[in_.choose(buffers_.size())];
    }

    D3DPRESENT_PARAMETERS parameters()
    {
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = in_.dword({800, 0, 8192, 8193, 2000000});
        p.BackBufferHeight = in_.dword({600, 0, 1, 8192, 65536});
        p.BackBufferFormat = D3DFORMAT(in_.dword({22, 21, 0, 23}));
        p.BackBufferCount = in_.dword({0, 1, 3, 4});
        p.MultiSampleType = D3DMULTISAMPLE_TYPE(in_.dword({0}));
        p.MultiSampleQuality = in_.dword({0});
        p.SwapEffect = D3DSWAPEFFECT(in_.dword({1, 3, 2, 4}));
        p.hDeviceWindow = window();
        p.Windowed = BOOL(in_.dword({1, 0}));
        p.EnableAutoDepthStencil = BOOL(in_.dword({0}));
        p.AutoDepthStencilFormat = D3DFORMAT(in_.dword({0}));
        p.Flags = in_.dword({0});
        p.FullScreen_RefreshRateInHz = in_.dword({0});
        p.PresentationInterval = in_.dword({0, 1, 0x80000000, 5});
        return p;
    }

    D3DMATRIX matrix()
    {
        D3DMATRIX m;
        for (auto& row : m.m)
            for (float& v : row)
                v = in_.real();
        return m;
    }

    void call(size_t which)
    {
        switch (which) {
        case 0: return createWindow();
        case 1:
            if (!windows_.empty()) {
                HWND w = windows_[in_.choose(windows_.size())];
                attempt("DestroyWindow", [&] { return DestroyWindow(w); });
            }
            return;
        case 2: {
            HWND w = window();
            int show = in_.integer({SW_SHOWNORMAL, SW_MINIMIZE, SW_HIDE});
            attempt("ShowWindow", [&] { return ShowWindow(w, show); });
            return;
        }
        case 3: return pumpMessages();
        case 4: return createDirect3D();
        case 5: return createDevice();
        case 6: return reset();
        case 7: return present();
        case 8: return createVertexBuffer();
        case 9: return lock();
        case 10: return unlock();
        case 11: return scene();
        case 12: return clear();
        case 13: return setTransform();
        case 14: return renderState();
        case 15: return drawPrimitive();
        case 16:
            if (DeviceRecord* d = device()) {
                DWORD fvf = in_.dword({0x42, 0, 0x2, 0x40});
                HRESULT hr = attempt("SetFVF", [&] { return d->object->SetFVF(fvf); });
                check(hr == D3D_OK, "SetFVF", hr);
            }
            return;
        case 17: return setStreamSource();
        case 18: return addRefOrRelease();
        case 19:
            if (DeviceRecord* d = device()) {
                HRESULT hr = attempt(
                    "TestCooperativeLevel", [&] { return d->object->TestCooperativeLevel(); });
                check(oneOf(hr, {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}),
                    "TestCooperativeLevel's result", hr);
            }
            return;
        case 20: d3d9::loseDevice(in_.dword({1, 2, 3}), in_.dword({0, 1, 2})); return;
        case 21: return drawBuffer();
        case 22: return backendEvent();
        // The next call's nth allocation fails; mostly one of its first.
        case 23: failing_ = 1 + unsigned(in_.choose(in_.flag() ? 8 : 256)); return;
        case 24: return traceOnOrOff();
        case 25: return registerClass();
        default: return d3dx(which - 26);
        }
    }

    void createWindow()
    {
        if (windows_.size() >= MAX_OBJECTS)
            return;
        int x = in_.integer({0, 100}), y = in_.integer({0, 100});
        int w = in_.integer({808, 0, 1, 200}), h = in_.integer({627, 0, 1, 200});
        DWORD exStyle = in_.dword({0}), style = in_.dword({WS_OVERLAPPEDWINDOW});
        HWND made = attempt(
            "CreateWindowExA",
            [&] {
                SetLastError(0);
                return CreateWindowExA(exStyle, "DeviceFuzz", "fuzz", style, x, y, w, h, nullptr,
                    nullptr, nullptr, nullptr);
            },
            [](HWND made) { return !made && GetLastError() == ERROR_NOT_ENOUGH_MEMORY; }, nothing);
        check(made != nullptr, "CreateWindowExA of a registered class");
        attempt("ShowWindow", [&] { return ShowWindow(made, SW_SHOWNORMAL); });
        windows_.push_back(made);
    }

    // One of a few more classes: registered once, refused after.
    void registerClass()
    {
        static const char* const names[] = {"DeviceFuzz", "DeviceFuzz1", "DeviceFuzz2"};
        size_t pick = in_.choose(3);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = names[pick];
        ATOM atom = attempt(
            "RegisterClassExA",
            [&] {
                SetLastError(0);
                return RegisterClassExA(&wc);
            },
            [](ATOM atom) { return !atom && GetLastError() == ERROR_NOT_ENOUGH_MEMORY; }, nothing);
        check((atom != 0) == !registered_[pick], "RegisterClassExA of a class not yet registered");
        registered_[pick] = true;
    }

    // The backend's events reach the window system on the next drain, the
    // sizes in them as they come (a user may drag a window to any size, a
    // backend report any).
    void backendEvent()
    {
        headless::ScriptedEvent e{headless::ScriptedEvent::Kind(in_.choose(5))};
        if (e.kind == headless::ScriptedEvent::Message) {
            e.message = in_.dword({WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_CLOSE});
            // A backend reports a size as a resize, never as input: a WM_SIZE
            // posted here would be this program's, not the window system's.
            if (e.message == WM_SIZE)
                e.message = WM_KEYDOWN;
            e.wParam = in_.dword({VK_ESCAPE, VK_F4, 'A'});
            e.lParam = LPARAM(in_.integer());
        } else if (e.kind == headless::ScriptedEvent::Resize) {
            e.width = in_.integer({800, INT_MAX, 16384, 8192, 8193, 1, INT_MAX - 8, 0x80000000});
            e.height = in_.integer({600, INT_MAX, 16384, 8192, 8193, 1, 0x80000000, 0xFFFFFFFF});
        }
        headless::beforeFrame(0, e);
    }

    static bool withinLimits(int extent) { return extent >= 0 && extent <= MAX_CLIENT_EXTENT; }

    // The allocation chosen to fail is the nth of the whole drain, the
    // backend's events and every message's translation and dispatch in it.
    void pumpMessages()
    {
        unsigned n = std::exchange(failing_, 0);
        if (n)
            allocation::failNth(n);
        MSG msg;
        try {
            for (int drained = 0; drained < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
                 ++drained) {
                if (msg.message == WM_SIZE)
                    check(withinLimits(int(msg.lParam & 0xFFFF))
                            && withinLimits(int((msg.lParam >> 16) & 0xFFFF)),
                        "WM_SIZE carries a client area within the window system's limits");
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } catch (const std::exception& e) {
            allocation::stop();
            std::fprintf(stderr, "device_fuzz: an exception left the drain: %s\n", e.what());
            std::abort();
        }
        if (n)
            allocation::stop();
        failedSinceTraceStart_ |= n && allocation::failed();
        // Whatever the backend reported, no window is larger than the
        // window system allows.
        for (HWND w : windows_) {
            RECT client;
            if (GetClientRect(w, &client))
                check(client.left == 0 && client.top == 0 && withinLimits(client.right)
                        && withinLimits(client.bottom),
                    "GetClientRect answers within the window system's limits");
        }
    }

    // The trace on, or off; while it is on, it loses a line only where an
    // allocation failed, never otherwise.
    void traceOnOrOff()
    {
        if (!trace::recording) {
            trace::start();
            failedSinceTraceStart_ = false;
            return;
        }
        trace::stop();
        check(trace::complete() || failedSinceTraceStart_,
            "the trace loses a line only to a failed allocation");
    }

    void createDirect3D()
    {
        if (direct3Ds_.size() >= MAX_OBJECTS)
            return;
        UINT version = in_.dword({D3D_SDK_VERSION});
        IDirect3D9* made = attempt(
            "Direct3DCreate9", [&] { return Direct3DCreate9(version); },
            [&](IDirect3D9* made) { return !made && version == D3D_SDK_VERSION; }, nothing);
        check((made != nullptr) == (version == D3D_SDK_VERSION), "Direct3DCreate9 of the version");
        if (made)
            direct3Ds_.push_back({made, 1});
    }

    // What a CreateDevice must answer with these arguments, when it is clear.
    static void checkCreated(HRESULT hr, const D3DPRESENT_PARAMETERS& asked,
        const D3DPRESENT_PARAMETERS& after, IDirect3DDevice9* made)
    {
        check(oneOf(hr,
                  {D3D_OK, D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE, D3DERR_OUTOFVIDEOMEMORY,
                      E_OUTOFMEMORY}),
            "CreateDevice's result", hr);
        check(
            (made != nullptr) == (hr == D3D_OK), "a device exactly when CreateDevice succeeds", hr);
        if (asked.BackBufferWidth > d3d9::MAX_BACK_BUFFER_SIZE
            || asked.BackBufferHeight > d3d9::MAX_BACK_BUFFER_SIZE || asked.BackBufferCount > 3
            || !asked.Windowed)
            check(FAILED(hr), "CreateDevice refuses a size, count or mode beyond the device's", hr);
        if (hr == D3D_OK) {
            check(after.BackBufferWidth >= 1 && after.BackBufferWidth <= d3d9::MAX_BACK_BUFFER_SIZE
                    && after.BackBufferHeight >= 1
                    && after.BackBufferHeight <= d3d9::MAX_BACK_BUFFER_SIZE,
                "the size a device reports");
            check(after.BackBufferFormat == D3DFMT_X8R8G8B8
                    || after.BackBufferFormat == D3DFMT_A8R8G8B8,
                "the format a device reports");
            check(after.BackBufferCount >= 1 && after.BackBufferCount <= 3,
                "the count a device reports");
        } else {
            check(sameParameters(asked, after), "a refused CreateDevice changes nothing");
        }
    }

    void createDevice()
    {
        if (devices_.size() >= MAX_OBJECTS)
            return;
        IDirect3D9* d3d
            = direct3Ds_.empty() ? nullptr : direct3Ds_[in_.choose(direct3Ds_.size())].object;
        if (!d3d)
            return;
        UINT adapter = in_.dword({0});
        D3DDEVTYPE type = D3DDEVTYPE(in_.dword({1, 2}));
        HWND focus = window();
        DWORD flags = in_.dword({D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0x40, 0x60});
        D3DPRESENT_PARAMETERS asked = parameters(), after = asked;
        bool nullParameters = in_.byte() == 0, nullResult = in_.byte() == 0;
        IDirect3DDevice9* made = reinterpret_cast<IDirect3DDevice9*>(8);
        HRESULT hr = attempt(
            "CreateDevice",
            [&] {
                return d3d->CreateDevice(adapter, type, focus, flags,
                    nullParameters ? nullptr : &after, nullResult ? nullptr : &made);
            },
            [](HRESULT hr) { return hr == E_OUTOFMEMORY; },
            [&] { return sameParameters(asked, after) && made == nullptr; });
        if (nullParameters || nullResult) {
            check(hr == D3DERR_INVALIDCALL, "CreateDevice without parameters or result", hr);
            if (!nullResult)
                check(made == nullptr, "a refused CreateDevice returns no device");
            return;
        }
        checkCreated(hr, asked, after, made);
        if (made)
            work_ += double(after.BackBufferWidth) * after.BackBufferHeight;
        if (made)
            devices_.push_back(
                {made, 1, ++serial_, d3d, after.hDeviceWindow ? after.hDeviceWindow : focus,
                    double(after.BackBufferWidth) * after.BackBufferHeight, false, 0, 0, 0, false});
    }

    void reset()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        if (in_.byte() == 0) {
            HRESULT hr = attempt("Reset", [&] { return d->object->Reset(nullptr); });
            check(hr == D3DERR_INVALIDCALL, "Reset without parameters", hr);
            return;
        }
        D3DPRESENT_PARAMETERS asked = parameters(), after = asked;
        HRESULT hr = attempt(
            "Reset", [&] { return d->object->Reset(&after); },
            [](HRESULT hr) { return hr == E_OUTOFMEMORY; },
            [&] { return sameParameters(asked, after); });
        check(oneOf(hr,
                  {D3D_OK, D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE, D3DERR_OUTOFVIDEOMEMORY,
                      E_OUTOFMEMORY, D3DERR_DEVICELOST}),
            "Reset's result", hr);
        if (hr == D3DERR_DEVICELOST)
            return;
        bool defaultPoolAlive = false, unknown = false;
        for (const BufferRecord& b : buffers_)
            defaultPoolAlive |= b.defaultPool && b.deviceId == d->id;
        for (const DeviceRecord& other : devices_)
            unknown |= other.untracked;
        if (defaultPoolAlive)
            check(hr == D3DERR_INVALIDCALL, "Reset while a D3DPOOL_DEFAULT buffer is alive", hr);
        if (defaultPoolAlive || unknown)
            return;
        // Reset validates as CreateDevice does: the same request to a new
        // device on the same window gets the same answer.
        D3DPRESENT_PARAMETERS again = asked;
        IDirect3DDevice9* other = nullptr;
        HRESULT created = d->parent->CreateDevice(
            0, D3DDEVTYPE_HAL, d->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &again, &other);
        if (other) {
            check(other->Release() == 0, "the comparison device's last Release");
            work_ += 2 * double(again.BackBufferWidth) * again.BackBufferHeight;
        }
        if (created != E_OUTOFMEMORY && hr != E_OUTOFMEMORY) {
            check(hr == created, "Reset answers as CreateDevice does", hr);
            check(sameParameters(after, again),
                "Reset completes the parameters as CreateDevice does");
        }
        if (hr == D3D_OK) {
            if (asked.hDeviceWindow)
                d->window = asked.hDeviceWindow;
            d->pixels = double(after.BackBufferWidth) * after.BackBufferHeight;
            d->inScene = false;
            d->streamId = 0;
            d->untracked = false;
        }
    }

    void present()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        RECT rect = {in_.integer(), in_.integer(), in_.integer(), in_.integer()};
        bool withRect = in_.byte() == 0;
        HWND override = window();
        // A Present stretches its frame over the client area, whatever its size.
        RECT client = {};
        GetClientRect(override ? override : d->window, &client);
        work_ += d->pixels + SHOWN_PIXEL_WORK * double(client.right) * client.bottom;
        unsigned shown = headless::presentedFrames();
        HRESULT hr = attempt(
            "Present",
            [&] {
                return d->object->Present(withRect ? &rect : nullptr, nullptr, override, nullptr);
            },
            [](HRESULT hr) { return hr == E_OUTOFMEMORY; },
            [&] { return headless::presentedFrames() == shown; });
        check(oneOf(hr, {D3D_OK, D3DERR_DEVICELOST, D3DERR_INVALIDCALL, E_NOTIMPL}),
            "Present's result", hr);
    }

    void createVertexBuffer()
    {
        DeviceRecord* d = device();
        if (!d || buffers_.size() >= MAX_OBJECTS)
            return;
        UINT length = in_.dword({48, 16, 15, 0x1000, d3d9::MAX_VERTEX_BUFFER_LENGTH,
            d3d9::MAX_VERTEX_BUFFER_LENGTH + 1});
        DWORD usage = in_.dword({0});
        DWORD fvf = in_.dword({0x42, 0});
        D3DPOOL pool = D3DPOOL(in_.dword({1, 0, 2, 3}));
        bool nullResult = in_.byte() == 0;
        IDirect3DVertexBuffer9* made = reinterpret_cast<IDirect3DVertexBuffer9*>(8);
        HRESULT hr = attempt(
            "CreateVertexBuffer",
            [&] {
                return d->object->CreateVertexBuffer(
                    length, usage, fvf, pool, nullResult ? nullptr : &made, nullptr);
            },
            [](HRESULT hr) { return hr == E_OUTOFMEMORY; }, [&] { return made == nullptr; });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL, D3DERR_OUTOFVIDEOMEMORY, E_OUTOFMEMORY}),
            "CreateVertexBuffer's result", hr);
        if (nullResult || length == 0 || length > d3d9::MAX_VERTEX_BUFFER_LENGTH)
            check(FAILED(hr), "CreateVertexBuffer refuses no result, no bytes and too many", hr);
        if (nullResult)
            return;
        check((made != nullptr) == (hr == D3D_OK),
            "a buffer exactly when CreateVertexBuffer succeeds", hr);
        work_ += length / 4.0;
        if (made)
            buffers_.push_back(
                {made, 1, ++serial_, length, false, 0, pool == D3DPOOL_DEFAULT, d->id});
    }

    void lock()
    {
        BufferRecord* b = buffer();
        if (!b)
            return;
        UINT offset = in_.dword({0, 16, b->length, b->length - 1});
        UINT size = in_.dword({0, 16, b->length});
        DWORD flags = in_.dword({0, D3DLOCK_READONLY});
        bool nullResult = in_.byte() == 0;
        void* data = reinterpret_cast<void*>(8);
        HRESULT hr = attempt("Lock",
            [&] { return b->object->Lock(offset, size, nullResult ? nullptr : &data, flags); });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL}), "Lock's result", hr);
        bool outside = offset > b->length || (size && uint64_t(offset) + size > b->length);
        if (nullResult || b->locked || outside) {
            check(hr == D3DERR_INVALIDCALL,
                "Lock refuses no result, a second lock and a range outside", hr);
            return;
        }
        check(hr == D3D_OK && data, "Lock of a range inside the buffer", hr);
        b->locked = true;
        // Every byte handed out is the caller's to write.
        UINT span = size ? size : b->length - offset;
        b->lockedSpan = span;
        work_ += span / 4.0;
        std::vector<uint8_t> content = in_.bytes(span);
        if (content.empty())
            content.push_back(0xA5);
        auto* bytes = static_cast<uint8_t*>(data);
        // The input's bytes, repeated: each copy doubles what is written.
        UINT done = std::min(span, UINT(content.size()));
        std::memcpy(bytes, content.data(), done);
        while (done < span) {
            UINT n = std::min(done, span - done);
            std::memcpy(bytes + done, bytes, n);
            done += n;
        }
    }

    void unlock()
    {
        BufferRecord* b = buffer();
        if (!b)
            return;
        HRESULT hr = attempt("Unlock", [&] { return b->object->Unlock(); });
        check(hr == D3D_OK, "Unlock, locked or not", hr);
        UINT span = b->locked ? b->lockedSpan : 0;
        b->locked = false;
        if (!trace::recording)
            return;
        // Its line holds the bytes the lock covered, two digits each, and no
        // more; the record starts again after it.
        work_ += span / 2.0;
        std::vector<std::string> lines = trace::stop();
        if (trace::complete() && !lines.empty()) {
            const std::string& line = lines.back();
            size_t at = line.find(" bytes=");
            size_t digits = at == std::string::npos ? 0 : line.size() - at - 7;
            check(line.find(".Unlock()") != std::string::npos && digits == 2 * size_t(span),
                "an Unlock's trace holds the bytes its lock covered");
        } else {
            check(failedSinceTraceStart_, "the trace loses a line only to a failed allocation");
        }
        trace::start();
        failedSinceTraceStart_ = false;
    }

    void scene()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        if (in_.flag()) {
            HRESULT hr = attempt("BeginScene", [&] { return d->object->BeginScene(); });
            check(hr == (d->inScene ? D3DERR_INVALIDCALL : D3D_OK),
                "BeginScene answers by the scene", hr);
            d->inScene = true;
        } else {
            HRESULT hr = attempt("EndScene", [&] { return d->object->EndScene(); });
            check(hr == (d->inScene ? D3D_OK : D3DERR_INVALIDCALL), "EndScene answers by the scene",
                hr);
            d->inScene = false;
        }
    }

    void clear()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        std::vector<D3DRECT> rects(in_.choose(5));
        for (D3DRECT& r : rects)
            r = {in_.integer({0, 1, 0x80000000}), in_.integer({0, 1, 0x80000000}),
                in_.integer({800, 600, 0x7FFFFFFF, 0x80000000}), in_.integer({600, 1, 0x7FFFFFFF})};
        bool nullRects = in_.flag();
        DWORD count = nullRects ? in_.dword({0, 1}) : DWORD(rects.size());
        DWORD flags = in_.dword({D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL, 0});
        work_ += d->pixels * double(rects.size() + 1);
        D3DCOLOR colour = in_.dword();
        float z = in_.real();
        DWORD stencil = in_.dword();
        HRESULT hr = attempt("Clear", [&] {
            return d->object->Clear(
                count, nullRects ? nullptr : rects.data(), flags, colour, z, stencil);
        });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL}), "Clear's result", hr);
        if (nullRects && count)
            check(hr == D3DERR_INVALIDCALL, "Clear of rectangles counted but not given", hr);
    }

    void setTransform()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        D3DTRANSFORMSTATETYPE state = D3DTRANSFORMSTATETYPE(in_.dword({256, 2, 3, 257}));
        D3DMATRIX m = matrix();
        bool nullMatrix = in_.byte() == 0;
        HRESULT hr = attempt("SetTransform",
            [&] { return d->object->SetTransform(state, nullMatrix ? nullptr : &m); });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL}), "SetTransform's result", hr);
        if (nullMatrix)
            check(hr == D3DERR_INVALIDCALL, "SetTransform without a matrix", hr);
    }

    void renderState()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        D3DRENDERSTATETYPE state = D3DRENDERSTATETYPE(in_.dword({7, 8, 9, 22, 137, 27}));
        DWORD value = in_.dword({0, 1, 2, 3});
        HRESULT hr
            = attempt("SetRenderState", [&] { return d->object->SetRenderState(state, value); });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL}), "SetRenderState's result", hr);
        if (state == D3DRS_FILLMODE && value != D3DFILL_SOLID)
            check(hr == D3DERR_INVALIDCALL, "SetRenderState of a fill mode not drawn", hr);
        DWORD got = 0xDEADBEEF;
        HRESULT read = d->object->GetRenderState(state, &got);
        if (hr == D3D_OK)
            check(read == D3D_OK && got == value, "GetRenderState gives what was set", read);
        check(d->object->GetRenderState(state, nullptr) == D3DERR_INVALIDCALL,
            "GetRenderState without a result");
    }

    void drawPrimitive()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        D3DPRIMITIVETYPE type = D3DPRIMITIVETYPE(in_.dword({D3DPT_TRIANGLELIST}));
        UINT start = in_.dword({0, 1, 0xAAAAAAAA});
        UINT count = in_.dword({1, 2, 0, d3d9::MAX_PRIMITIVE_COUNT, d3d9::MAX_PRIMITIVE_COUNT + 1});
        const BufferRecord* bound = bufferById(d->streamId);
        // The range read, in arithmetic that cannot wrap.
        unsigned __int128 end
            = (unsigned __int128)(uint64_t(start) + verticesTaken(type, count)) * d->stride
            + d->offset;
        bool refused = !d->inScene || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN
            || count > d3d9::MAX_PRIMITIVE_COUNT || (bound && end > bound->length)
            || (!bound && !d->untracked);
        if (!refused) {
            // A draw that may be made is made only within the input's budget.
            double work = (d->pixels + TRIANGLE_WORK) * count;
            if (work_ + work > WORK_BUDGET)
                return;
            work_ += work;
        }
        HRESULT hr = attempt(
            "DrawPrimitive", [&] { return d->object->DrawPrimitive(type, start, count); });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL, E_NOTIMPL}), "DrawPrimitive's result", hr);
        if (refused)
            check(hr == D3DERR_INVALIDCALL,
                "DrawPrimitive outside a scene, of no such type or too many, past its buffer or of "
                "none",
                hr);
    }

    // The calls of one draw in the order a program makes them, from a buffer
    // of ours with whatever its bytes hold, so that inputs reach the
    // pipeline often; the oracle of each call still applies.
    void drawBuffer()
    {
        DeviceRecord* d = device();
        BufferRecord* b = buffer();
        if (!d || !b)
            return;
        if (!d->inScene)
            check(d->object->BeginScene() == D3D_OK, "BeginScene outside a scene");
        d->inScene = true;
        check(d->object->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE) == D3D_OK, "SetFVF");
        HRESULT bound = d->object->SetStreamSource(0, b->object, 0, 16);
        check(bound == D3D_OK, "SetStreamSource of a buffer of ours", bound);
        d->streamId = b->id;
        d->untracked = false;
        d->offset = 0;
        d->stride = 16;
        UINT triangles = b->length / 48;
        // As many triangles as the buffer holds and the input's budget allows.
        double affordable = (WORK_BUDGET - work_) / (d->pixels + TRIANGLE_WORK);
        UINT most = UINT(std::clamp(affordable, 1.0, double(std::max(triangles, 1u))));
        UINT count = 1 + UINT(in_.choose(most));
        work_ += (d->pixels + TRIANGLE_WORK) * count;
        HRESULT hr = attempt("DrawPrimitive",
            [&] { return d->object->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count); });
        check(hr == (triangles ? D3D_OK : D3DERR_INVALIDCALL),
            "a draw within its buffer is drawn, one beyond it refused", hr);
        if (in_.flag()) {
            check(d->object->EndScene() == D3D_OK, "EndScene in a scene");
            d->inScene = false;
        }
    }

    void setStreamSource()
    {
        DeviceRecord* d = device();
        if (!d)
            return;
        UINT stream = in_.dword({0, 1});
        BufferRecord* b = in_.flag() ? buffer() : nullptr;
        UINT offset = in_.dword({0, 16});
        UINT stride = in_.dword(
            {16, 12, 0, d3d9::MAX_STREAM_STRIDE, d3d9::MAX_STREAM_STRIDE + 1, 0x80000000});
        HRESULT hr = attempt("SetStreamSource", [&] {
            return d->object->SetStreamSource(stream, b ? b->object : nullptr, offset, stride);
        });
        check(oneOf(hr, {D3D_OK, D3DERR_INVALIDCALL}), "SetStreamSource's result", hr);
        if (stride > d3d9::MAX_STREAM_STRIDE)
            check(hr == D3DERR_INVALIDCALL, "SetStreamSource of a stride no device takes", hr);
        if (hr == D3D_OK) {
            d->streamId = b ? b->id : 0;
            d->untracked = false;
            d->offset = offset;
            d->stride = stride;
        }
    }

    // AddRef and Release answer with the count, which is at least ours.
    template <typename Record> void addRefOrRelease(std::vector<Record>& records)
    {
        if (records.empty())
            return;
        size_t i = in_.choose(records.size());
        Record& r = records[i];
        if (in_.flag()) {
            ULONG count = attempt("AddRef", [&] { return r.object->AddRef(); });
            check(count > r.references, "AddRef's count");
            ++r.references;
            return;
        }
        ULONG count = attempt("Release", [&] { return r.object->Release(); });
        check(count >= r.references - 1, "Release's count");
        if (--r.references == 0)
            forget(records, i);
    }

    void addRefOrRelease()
    {
        switch (in_.choose(3)) {
        case 0: return addRefOrRelease(direct3Ds_);
        case 1: return addRefOrRelease(devices_);
        default: return addRefOrRelease(buffers_);
        }
    }

    void forget(std::vector<Held<IDirect3D9>>& records, size_t i)
    {
        records.erase(records.begin() + long(i));
    }
    void forget(std::vector<DeviceRecord>& records, size_t i)
    {
        records.erase(records.begin() + long(i));
    }
    void forget(std::vector<BufferRecord>& records, size_t i)
    {
        // A bound buffer lives on in its binding, but is no longer ours to use.
        for (DeviceRecord& d : devices_) {
            if (d.streamId == records[i].id) {
                d.streamId = 0;
                d.untracked = true;
            }
        }
        records.erase(records.begin() + long(i));
    }

    const BufferRecord* bufferById(unsigned id) const
    {
        for (const BufferRecord& b : buffers_)
            if (id && b.id == id)
                return &b;
        return nullptr;
    }

    void d3dx(size_t which)
    {
        D3DXMATRIX out;
        switch (which) {
        case 0:
            check(D3DXMatrixRotationY(&out, in_.real()) == &out, "D3DXMatrixRotationY's result");
            return;
        case 1: {
            D3DXVECTOR3 eye(in_.real(), in_.real(), in_.real()),
                at(in_.real(), in_.real(), in_.real()), up(in_.real(), in_.real(), in_.real());
            check(D3DXMatrixLookAtLH(&out, &eye, &at, &up) == &out, "D3DXMatrixLookAtLH's result");
            return;
        }
        case 2:
            check(D3DXMatrixPerspectiveFovLH(&out, in_.real(), in_.real(), in_.real(), in_.real())
                    == &out,
                "D3DXMatrixPerspectiveFovLH's result");
            return;
        default: {
            // The matrix of any D3DX call (or of none) as the world, view
            // or projection of a device.
            if (DeviceRecord* d = device()) {
                D3DMATRIX m = matrix();
                d->object->SetTransform(D3DTRANSFORMSTATETYPE(in_.dword({256, 2, 3})), &m);
            }
            return;
        }
        }
    }

    // Everything this program holds is released, windows destroyed, and
    // nothing of Direct3D may remain.
    void end()
    {
        for (BufferRecord& b : buffers_)
            for (; b.references; --b.references)
                b.object->Release();
        for (DeviceRecord& d : devices_)
            for (; d.references; --d.references)
                d.object->Release();
        for (Held<IDirect3D9>& h : direct3Ds_)
            for (; h.references; --h.references)
                h.object->Release();
        check(d3d9::liveObjectCount() == 0, "an object outlived every reference the program held");
        if (trace::recording)
            traceOnOrOff();
        for (HWND w : windows_)
            DestroyWindow(w);
    }

    FuzzInput& in_;
    std::vector<HWND> windows_;
    std::vector<Held<IDirect3D9>> direct3Ds_;
    std::vector<DeviceRecord> devices_;
    std::vector<BufferRecord> buffers_;
    unsigned serial_ = 0;
    double work_ = 0;
    unsigned failing_ = 0;  // the allocation of the next call to fail, 0 for none
    bool failed_ = false;  // whether an allocation of the last call failed
    bool failedSinceTraceStart_ = false;
    bool registered_[3] = {true, false, false};  // the classes registerClass() picks from
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resetToProcessStart();
    // After every stretched present the client must show what the frame
    // written whole gives, however little of it the present wrote.
    headless::redrawWholeBeside(true);
    headless::onPresent([](unsigned, const headless::Frame& f) {
        check(f.wholeRedraw.empty() || f.pixels == f.wholeRedraw,
            "the client shows the frame written whole");
    });
    FuzzInput in(data, size);
    Program(in).run();
    return 0;
}
