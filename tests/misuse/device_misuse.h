// Calls a Direct3D 9 device must refuse, or survive, whatever its caller
// passes: wrapped ranges, sizes beyond any device, calls out of order and
// enumerations as any DWORD. Plain Win32 and Direct3D 9 code, so that the same
// table runs on the stand-in (tests/host) and, cross-built, on a real
// Direct3D 9 (probes/device_misuse_probe.exe under Wine, on its own d3d9 and
// on DXVK's); each row says what each answers, and why where they differ.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <limits.h>
#include <string.h>

#include "windowed_parameters.h"

namespace misuse {

// What a row answers when the call succeeded but its output was wrong.
const HRESULT WRONG_OUTPUT = E_FAIL;

// One row's world: a window with an 800 x 600 client area, its Direct3D
// object and a windowed 800 x 600 X8R8G8B8 device made for the row alone.
struct Context {
    // Rows only borrow the window, the Direct3D object and the device: none of them releases one.
    // A row releases just what it made itself, a buffer or a second device.
    HWND window;
    IDirect3D9* direct3D;
    // Rows leave marks on this device that they don't undo, such as a vertex format, a render
    // state or a Reset, so a device shared between rows would make one answer depend on the row
    // before.
    IDirect3DDevice9* device;
};

// A row is one call and three expected answers, so the same lambda serves whichever Direct3D 9 is
// under test. CASES fills the fields by position: a field added or moved here shifts the meaning
// of every row.
struct Case {
    const char* name;
    HRESULT standIn;  // what the stand-in answers
    // Where it refuses, the call that refuses and the reason its trace line
    // gives: "DrawPrimitive: outside a scene"; NULL where it does not.
    const char* refusal;
    // That reason by the stand-in's name for it ("OutsideScene"), which the
    // stand-in reports for the call; NULL where it does not refuse.
    const char* reason;
    // This column and the next may hold FAULTED, which no call returns: for such a row the call
    // does not come back at all.
    HRESULT wine;  // what Wine's own d3d9 answers, as measured
    HRESULT dxvk;  // what DXVK's d3d9 answers, as measured
    const char* why;  // for rows where either differs: why the stand-in does not
    // A plain function pointer, so a row's lambda can capture nothing: whatever it needs must come
    // through the Context or be a constant.
    HRESULT (*call)(Context&);
};

// CreateDevice of `p` as given, releasing any device it makes.
inline HRESULT create(Context& c, D3DPRESENT_PARAMETERS p, DWORD type = D3DDEVTYPE_HAL)
{
    // Starts NULL so that a refusal which leaves the pointer alone releases nothing below.
    IDirect3DDevice9* made = NULL;
    // The type comes as a DWORD and is cast here, so that a row can pass a number outside the
    // enumeration. CreateDevice fills in `p`, but that is this function's own copy and the row
    // never sees the change.
    HRESULT hr = c.direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE(type), c.window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made);
    // A device that was made is released whatever the result says. Success without a device is
    // turned into WRONG_OUTPUT, so a row expecting OK cannot pass on the code alone.
    if (made)
        made->Release();
    else if (SUCCEEDED(hr))
        hr = WRONG_OUTPUT;
    return hr;
}

// Takes the parameters by value, so what Reset writes back into them is lost to the caller. A row
// that has to read them afterwards calls the device's Reset itself, as the 0 x 0 row does.
inline HRESULT reset(Context& c, D3DPRESENT_PARAMETERS p)
{
    return c.device->Reset(&p);
}

// One triangle of position and colour, 48 bytes, in the pool given.
inline IDirect3DVertexBuffer9* triangle(Context& c, DWORD pool = D3DPOOL_MANAGED)
{
    // The caller gets the only reference and must release it; NULL means the buffer could not be
    // made, which the callers answer with WRONG_OUTPUT.
    IDirect3DVertexBuffer9* buffer = NULL;
    // The 48 bytes are three vertices of 16: three floats of position (12) and a DWORD of colour
    // (4). The ranges in the lock and draw rows are chosen against these numbers.
    if (FAILED(c.device->CreateVertexBuffer(
            48, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL(pool), &buffer, NULL)))
        return NULL;
    void* bytes = NULL;
    if (SUCCEEDED(buffer->Lock(0, 0, &bytes, 0))) {
        // Four floats stand for each vertex: x, y, z, and a 0 in the colour's place. The float 0
        // has all its bits clear, so it reads back as the DWORD colour 0.
        const float vertices[12]
            = {-0.5f, -0.5f, 0.5f, 0, 0.0f, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0.5f, 0};
        memcpy(bytes, vertices, sizeof(vertices));
        buffer->Unlock();
    }
    return buffer;
}

// DrawPrimitive of the triangle's buffer bound with `stride`, in a scene.
inline HRESULT draw(
    Context& c, UINT stride, UINT start, UINT count, DWORD type = D3DPT_TRIANGLELIST)
{
    // Each draw makes its own buffer, so nothing about the buffer carries over from another call.
    IDirect3DVertexBuffer9* buffer = triangle(c);
    if (!buffer)
        return WRONG_OUTPUT;
    // This format makes a vertex 16 bytes. It is what the row with a stride of 12 falls short of.
    c.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    HRESULT hr = c.device->SetStreamSource(0, buffer, 0, stride);
    // If the stride is refused, that refusal is the answer: no scene is opened and nothing is
    // drawn.
    if (SUCCEEDED(hr)) {
        c.device->BeginScene();
        // Only this call's result is kept. The rows pick ranges whose end wraps in 32 bits: from
        // vertex 2, 0xAAAAAAAA triangles end at 2 + 3 x 0xAAAAAAAA = 0x200000000, whose low 32
        // bits are 0, and one triangle from 0xFFFFFFFF ends at 0x100000002, which wraps to 2. A
        // bounds check done in 32 bits would take both for ranges inside the buffer.
        hr = c.device->DrawPrimitive(D3DPRIMITIVETYPE(type), start, count);
        // Runs after a refused draw too, so the scene is closed on every path that opened it.
        c.device->EndScene();
    }
    // A bound buffer is also referenced by the device. Unbinding first gives that reference up, so
    // the Release below is the last one and the buffer does not outlive the row.
    c.device->SetStreamSource(0, NULL, 0, 0);
    buffer->Release();
    return hr;
}

// Binds and never draws, so the answer is that of SetStreamSource alone. The rows try 1024, the
// last stride taken, 1025, the first refused, and 0x80000000.
inline HRESULT bindStride(Context& c, UINT stride)
{
    IDirect3DVertexBuffer9* buffer = triangle(c);
    if (!buffer)
        return WRONG_OUTPUT;
    HRESULT hr = c.device->SetStreamSource(0, buffer, 0, stride);
    // Wanted for the bindings that succeed, which have the device hold the buffer; after a refusal
    // stream 0 was empty already and this changes nothing.
    c.device->SetStreamSource(0, NULL, 0, 0);
    buffer->Release();
    return hr;
}

// The pool is a DWORD for the same reason as the device type in create(): one row passes
// 0x80000000. With `fvf` left at 0 the buffer is tied to no vertex format; only the row of no
// bytes gives one.
inline HRESULT vertexBuffer(Context& c, UINT length, DWORD pool, DWORD fvf = 0)
{
    IDirect3DVertexBuffer9* buffer = NULL;
    HRESULT hr = c.device->CreateVertexBuffer(length, 0, fvf, D3DPOOL(pool), &buffer, NULL);
    // The same rule as in create(): release what was made, and count success without a buffer as
    // wrong output.
    if (buffer)
        buffer->Release();
    else if (SUCCEEDED(hr))
        hr = WRONG_OUTPUT;
    return hr;
}

// The corners go in as given, neither sorted nor clipped, because the rows want widths that do not
// fit a LONG. From 1 to INT_MIN is -2147483649, which wraps to INT_MAX; from INT_MIN to INT_MAX is
// 4294967295, which wraps to -1; from INT_MAX to INT_MIN wraps to 1. All three must still answer
// OK, so clip the corners before subtracting them.
inline HRESULT clear(Context& c, LONG x1, LONG y1, LONG x2, LONG y2)
{
    D3DRECT rect = {x1, y1, x2, y2};
    return c.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
}

// Lock of the triangle's buffer; `twice`: while a lock of all of it holds.
inline HRESULT lock(Context& c, UINT offset, UINT size, bool twice = false)
{
    IDirect3DVertexBuffer9* buffer = triangle(c);
    if (!buffer)
        return WRONG_OUTPUT;
    void* bytes = NULL;
    // Offset 0 with size 0 locks the whole buffer. Without `twice` no first lock is taken, and the
    // failure code put in its place keeps the second Unlock below from running.
    HRESULT first = twice ? buffer->Lock(0, 0, &bytes, 0) : D3DERR_INVALIDCALL;
    // The answer of the row. Against 48 bytes, 40 + 16 ends at 56, offset 49 starts one byte past
    // the end, and 16 + 0xFFFFFFFF is 0x10000000F, which in 32 bits is 15 and would look like a
    // range inside the buffer.
    HRESULT hr = buffer->Lock(offset, size, &bytes, 0);
    // Each lock that succeeded gets one Unlock. Where a second lock is allowed both Unlocks run;
    // where it is refused only the first lock's does.
    if (SUCCEEDED(hr))
        buffer->Unlock();
    if (SUCCEEDED(first))
        buffer->Unlock();
    buffer->Release();
    return hr;
}

const HRESULT OK = D3D_OK;
const HRESULT INVALID = D3DERR_INVALIDCALL;
const HRESULT NOT_AVAILABLE = D3DERR_NOTAVAILABLE;
const HRESULT NO_VIDEO_MEMORY = D3DERR_OUTOFVIDEOMEMORY;
// E_INVALIDARG, which the stand-in does not name: Wine's answer to a buffer
// of no bytes.
const HRESULT INVALID_ARGUMENT = HRESULT(0x80070057);
// Not an answer: the call faulted in the caller's process.
const HRESULT FAULTED = HRESULT(0xC0000005);

// Why the stand-in answers otherwise than Wine's own d3d9 or DXVK's.
const char* const NOT_DRAWN = "the device draws only solid, flat or Gouraud-shaded, unlit or "
                              "black-lit triangles with no depth buffer; a state it would not "
                              "draw is refused rather than taken and ignored";
// One triangle from vertex 1 takes vertices 1 to 3, bytes 16 to 64 of a buffer that has 48.
const char* const OWN_MEMORY = "a draw reads only the buffer's own bytes: past them a real device "
                               "reads whatever is there, and the stand-in has nothing to read";
// The buffer's range refuses these first: MaxPrimitiveCount is a cap no
// buffer the stand-in accepts can reach (64 MiB holds 1,398,101 triangles).
const char* const TOO_MANY = "these triangles reach past the buffer's bytes, which a draw never "
                             "reads; more than MaxPrimitiveCount (0x555555, as Wine reports it) "
                             "would be refused too";
// The limit itself is allowed: the row with 1024 answers OK everywhere, and 1025 is the first to
// get this reason.
const char* const NO_STRIDE = "beyond MaxStreamStride (1024, as Wine reports it): refused where "
                              "it is given, so that no draw can reach that far";
const char* const LOCK_OUTSIDE = "a lock outside the buffer would hand out memory it does not own";
// 8192 x 8192 pixels of 4 bytes are 268,435,456 bytes, the 256 MiB named here. The limit holds for
// each side and not for the total: 8193 x 1 is refused though it needs only 32,772 bytes.
const char* const SOFTWARE_SIZE = "beyond the stand-in's stated largest back buffer, 8192 x 8192 "
                                  "(256 MiB of system memory)";
// The rows with this reason pass 0x80000000, which is negative when read as a signed 32-bit
// number, so a check of the upper bound alone could let it through.
const char* const NO_SUCH_VALUE
    = "no such value of the enumeration: the stand-in refuses it rather "
      "than take it for another";
// For the rows where Reset is refused and Wine accepts the same values: 2x multisampling, format
// 99 and a huge back buffer.
const char* const RESET_AS_CREATE
    = "Reset takes exactly what CreateDevice takes; Wine's Reset does "
      "not check this";
// Shared by the CreateDevice and the Reset row, which must answer alike.
const char* const NO_DEPTH = "depth buffers are not provided: the device draws with no depth test, "
                             "so a depth buffer would be taken and never used";
const char* const FULL_SCREEN_RESET
    = "Reset takes exactly what CreateDevice takes: full screen is not provided, "
      "and is refused for that reason as CreateDevice refuses it";
// 64 MiB is 64 << 20, or 67,108,864 bytes. That exact length is accepted and one byte more is
// refused; the table has a row on each side.
const char* const BUFFER_SIZE = "beyond the stand-in's stated largest vertex buffer, 64 MiB";

// The Wine and DXVK columns as device_misuse_probe.exe measured them on each
// Direct3D 9 under Wine; the windows test checks them again on both.
const Case CASES[] = {
    // Ranges and strides.
    {"stride 0x80000000", INVALID, "SetStreamSource: stride beyond MaxStreamStride",
        "StrideBeyondMaximum", OK, OK, NO_STRIDE,
        [](Context& c) { return bindStride(c, 0x80000000u); }},
    {"stride 1025", INVALID, "SetStreamSource: stride beyond MaxStreamStride",
        "StrideBeyondMaximum", OK, OK, NO_STRIDE, [](Context& c) { return bindStride(c, 1025); }},
    {"stride 1024", OK, NULL, NULL, OK, OK, NULL, [](Context& c) { return bindStride(c, 1024); }},
    {"draw of 0xAAAAAAAA triangles from vertex 2", INVALID,
        "DrawPrimitive: more than MaxPrimitiveCount primitives", "TooManyPrimitives", OK, FAULTED,
        TOO_MANY, [](Context& c) { return draw(c, 16, 2, 0xAAAAAAAAu); }},
    {"draw of 0x555556 triangles", INVALID, "DrawPrimitive: more than MaxPrimitiveCount primitives",
        "TooManyPrimitives", OK, OK, TOO_MANY, [](Context& c) { return draw(c, 16, 0, 0x555556); }},
    {"draw one vertex past the buffer", INVALID, "DrawPrimitive: past the end of the vertex buffer",
        "PastEndOfVertexBuffer", OK, OK, OWN_MEMORY, [](Context& c) { return draw(c, 16, 1, 1); }},
    {"draw from vertex 0xFFFFFFFF", INVALID, "DrawPrimitive: past the end of the vertex buffer",
        "PastEndOfVertexBuffer", OK, OK, OWN_MEMORY,
        [](Context& c) { return draw(c, 16, 0xFFFFFFFFu, 1); }},
    {"draw of no triangles", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return draw(c, 16, 0, 0); }},
    {"draw with a stride shorter than the format", INVALID,
        "DrawPrimitive: stream stride smaller than a vertex", "StrideSmallerThanVertex", OK, OK,
        "each vertex would be read over the next one's bytes: a stride is at least the size of the "
        "vertex format",
        [](Context& c) { return draw(c, 12, 0, 1); }},
    {"draw with primitive type 0x80000000", INVALID, "DrawPrimitive: no such primitive type",
        "NoSuchPrimitiveType", OK, OK, NO_SUCH_VALUE,
        [](Context& c) { return draw(c, 16, 0, 1, 0x80000000u); }},
    {"lock past the end", INVALID, "Lock: past the end", "LockPastEnd", OK, OK, LOCK_OUTSIDE,
        [](Context& c) { return lock(c, 40, 16); }},
    {"lock from past the end", INVALID, "Lock: offset past the end", "LockOffsetPastEnd", OK, OK,
        LOCK_OUTSIDE, [](Context& c) { return lock(c, 49, 0); }},
    {"lock of 0xFFFFFFFF bytes from 16", INVALID, "Lock: past the end", "LockPastEnd", OK, OK,
        LOCK_OUTSIDE, [](Context& c) { return lock(c, 16, 0xFFFFFFFFu); }},
    {"lock of a buffer already locked", INVALID, "Lock: already locked", "AlreadyLocked", OK, OK,
        "one lock at a time, so that an Unlock always ends the lock it follows",
        [](Context& c) { return lock(c, 0, 0, true); }},

    // Clears: rectangles anywhere, and what there is to clear.
    {"clear of {1, 0, INT_MIN, 1}", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return clear(c, 1, 0, LONG(INT_MIN), 1); }},
    {"clear of {INT_MIN, INT_MIN, INT_MAX, INT_MAX}", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return clear(c, LONG(INT_MIN), LONG(INT_MIN), INT_MAX, INT_MAX); }},
    {"clear of {INT_MAX, 0, INT_MIN, 600}", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return clear(c, INT_MAX, 0, LONG(INT_MIN), 600); }},
    {"clear of one rectangle not given", INVALID, "Clear: a rectangle count without rectangles",
        "RectangleCountWithoutRectangles", OK, OK,
        "a count of rectangles with none given is refused rather than taken for the whole target",
        [](Context& c) { return c.device->Clear(1, NULL, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0); }},
    {"clear of a depth buffer there is none of", INVALID, "Clear: no depth buffer",
        "NoDepthBufferToClear", INVALID, INVALID, NULL,
        [](Context& c) { return c.device->Clear(0, NULL, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }},

    // Back-buffer sizes.
    {"device of 0xFFFFFFFF x 600", INVALID, "CreateDevice: back buffer larger than 8192",
        "BackBufferTooLarge", NO_VIDEO_MEMORY, NOT_AVAILABLE, SOFTWARE_SIZE,
        [](Context& c) {
            // The device rows start from the same parameters, which are accepted as they stand,
            // and change only what they test. A second wrong value could be refused first, and the
            // row would then name the wrong reason.
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferWidth = 0xFFFFFFFFu;
            return create(c, p);
        }},
    {"device of 65536 x 65536", INVALID, "CreateDevice: back buffer larger than 8192",
        "BackBufferTooLarge", INVALID, NOT_AVAILABLE, SOFTWARE_SIZE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // 65536 x 65536 is 2 to the 32nd, which is 0 in 32 bits: a limit on the area computed
            // that way would see an empty buffer.
            p.BackBufferWidth = p.BackBufferHeight = 65536;
            return create(c, p);
        }},
    {"device of 2000000 x 1", INVALID, "CreateDevice: back buffer larger than 8192",
        "BackBufferTooLarge", OK, NOT_AVAILABLE, SOFTWARE_SIZE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // Only 8,000,000 bytes at 4 a pixel, so memory is no ground to refuse it; the width
            // alone is.
            p.BackBufferWidth = 2000000;
            p.BackBufferHeight = 1;
            return create(c, p);
        }},
    {"device of 8192 x 8192", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // The largest size allowed on both sides at once, so a limit written as "8192 or more"
            // would fail here.
            p.BackBufferWidth = p.BackBufferHeight = 8192;
            return create(c, p);
        }},
    {"device of 8193 x 1", INVALID, "CreateDevice: back buffer larger than 8192",
        "BackBufferTooLarge", OK, OK, SOFTWARE_SIZE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferWidth = 8193;
            p.BackBufferHeight = 1;
            return create(c, p);
        }},
    {"flip chain of four 8192 x 8192 buffers", NO_VIDEO_MEMORY,
        "CreateDevice: swap chain larger than 512 MiB", "SwapChainTooLarge", OK, FAULTED,
        "1 GiB of system memory for one swap chain; the stand-in states 512 MiB as its most",
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferWidth = p.BackBufferHeight = 8192;
            // Direct3D 9 allows several back buffers with the flip and discard effects, but only
            // one with copy, so the effect is set along with the count.
            p.SwapEffect = D3DSWAPEFFECT_FLIP;
            // Three back buffers and the front buffer make the four: 4 x 256 MiB is 1024 MiB, over
            // the 512 allowed. Three is also the largest count accepted and each side is exactly
            // 8192, so only the total is left to refuse.
            p.BackBufferCount = 3;
            return create(c, p);
        }},
    {"device of A8R8G8B8, windowed", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferFormat = D3DFMT_A8R8G8B8;
            return create(c, p);
        }},
    {"device of R5G6B5, windowed", NOT_AVAILABLE, "CreateDevice: back-buffer format",
        "BackBufferFormat", OK, OK,
        "16-bit back buffers are not provided: the device writes 32-bit pixels only",
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferFormat = D3DFORMAT(23);  // R5G6B5, which the stand-in does not name
            return create(c, p);
        }},

    // What the device does not provide: full screen and depth buffers.
    {"device full screen", NOT_AVAILABLE, "CreateDevice: full screen", "FullScreen", NOT_AVAILABLE,
        NOT_AVAILABLE, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.Windowed = FALSE;
            return create(c, p);
        }},
    {"device with a depth buffer", NOT_AVAILABLE, "CreateDevice: depth buffer", "DepthBuffer", OK,
        OK, NO_DEPTH,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // The format on the next line counts only while this is TRUE, so the two must be set
            // together.
            p.EnableAutoDepthStencil = TRUE;
            p.AutoDepthStencilFormat = D3DFORMAT(75);  // D24S8, which the stand-in does not name
            return create(c, p);
        }},
    {"reset to full screen", NOT_AVAILABLE, "Reset: full screen", "FullScreen", INVALID, INVALID,
        FULL_SCREEN_RESET,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.Windowed = FALSE;
            return reset(c, p);
        }},
    {"reset with a depth buffer", NOT_AVAILABLE, "Reset: depth buffer", "DepthBuffer", OK, OK,
        NO_DEPTH,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.EnableAutoDepthStencil = TRUE;
            // The same format as in the CreateDevice row, so that both rows ask for the same depth
            // buffer.
            p.AutoDepthStencilFormat = D3DFORMAT(75);
            return reset(c, p);
        }},

    // Enumerations as any DWORD.
    {"device of type 0x80000000", NOT_AVAILABLE, "CreateDevice: no such device type",
        "NoSuchDeviceType", OK, OK, NO_SUCH_VALUE,
        [](Context& c) { return create(c, windowedParameters(c.window), 0x80000000u); }},
    {"device of format 0x80000000", NOT_AVAILABLE, "CreateDevice: back-buffer format",
        "BackBufferFormat", OK, INVALID, NO_SUCH_VALUE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferFormat = D3DFORMAT(0x80000000u);
            return create(c, p);
        }},
    {"device of swap effect 0x80000000", INVALID, "CreateDevice: no such swap effect",
        "NoSuchSwapEffect", INVALID, INVALID, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.SwapEffect = D3DSWAPEFFECT(0x80000000u);
            return create(c, p);
        }},
    {"device of multisampling 0x80000000", NOT_AVAILABLE, "CreateDevice: multisampling",
        "Multisampling", NOT_AVAILABLE, OK, NO_SUCH_VALUE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.MultiSampleType = D3DMULTISAMPLE_TYPE(0x80000000u);
            return create(c, p);
        }},
    {"vertex buffer in pool 0x80000000", INVALID, "CreateVertexBuffer: no such pool", "NoSuchPool",
        OK, OK, NO_SUCH_VALUE, [](Context& c) { return vertexBuffer(c, 48, 0x80000000u); }},
    {"render state 0x80000000", INVALID,
        "SetRenderState: a state or value this device does not draw", "StateNotDrawn", OK, OK,
        NOT_DRAWN,
        [](Context& c) { return c.device->SetRenderState(D3DRENDERSTATETYPE(0x80000000u), 0); }},
    {"transform 0x80000000", INVALID, "SetTransform: no such transform", "NoSuchTransform", FAULTED,
        FAULTED,
        "Wine's d3d9 writes outside its own state and faults, and DXVK's faults too; the stand-in "
        "holds no such transform",
        [](Context& c) {
            D3DMATRIX m;
            // Gives the call a whole, defined matrix to read, so the transform's number is the
            // only thing wrong with it.
            memset(&m, 0, sizeof(m));
            return c.device->SetTransform(D3DTRANSFORMSTATETYPE(0x80000000u), &m);
        }},

    // Vertex-buffer sizes.
    {"vertex buffer of 0xFFFFFFFF bytes", NO_VIDEO_MEMORY, "CreateVertexBuffer: larger than 64 MiB",
        "VertexBufferTooLarge", OK, FAULTED, BUFFER_SIZE,
        [](Context& c) { return vertexBuffer(c, 0xFFFFFFFFu, D3DPOOL_MANAGED); }},
    {"vertex buffer of 64 MiB and one byte", NO_VIDEO_MEMORY,
        "CreateVertexBuffer: larger than 64 MiB", "VertexBufferTooLarge", OK, OK, BUFFER_SIZE,
        [](Context& c) { return vertexBuffer(c, (64u << 20) + 1, D3DPOOL_MANAGED); }},
    {"vertex buffer of 64 MiB", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return vertexBuffer(c, 64u << 20, D3DPOOL_MANAGED); }},
    {"vertex buffer of no bytes", INVALID, "CreateVertexBuffer: length 0", "LengthZero",
        INVALID_ARGUMENT, INVALID,
        "a buffer of no bytes holds nothing to draw: refused with the device's own result, as DXVK "
        "refuses it",
        [](Context& c) {
            // The one row here that names a vertex format. A length of 0 holds no vertex of it.
            return vertexBuffer(c, 0, D3DPOOL_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE);
        }},

    // Render states: what is taken is drawn.
    {"fill mode wireframe", INVALID, "SetRenderState: a state or value this device does not draw",
        "StateNotDrawn", OK, OK, NOT_DRAWN,
        [](Context& c) { return c.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); }},
    {"fill mode point", INVALID, "SetRenderState: a state or value this device does not draw",
        "StateNotDrawn", OK, OK, NOT_DRAWN,
        [](Context& c) { return c.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT); }},
    {"depth test on", INVALID, "SetRenderState: a state or value this device does not draw",
        "StateNotDrawn", OK, OK, NOT_DRAWN,
        [](Context& c) { return c.device->SetRenderState(D3DRS_ZENABLE, TRUE); }},
    {"alpha blending on", INVALID, "SetRenderState: a state or value this device does not draw",
        "StateNotDrawn", OK, OK, NOT_DRAWN,
        [](Context& c) {
            // D3DRS_ALPHABLENDENABLE, which the stand-in does not name.
            return c.device->SetRenderState(D3DRENDERSTATETYPE(27), TRUE);
        }},
    {"cull mode 0", INVALID, "SetRenderState: a state or value this device does not draw",
        "StateNotDrawn", OK, OK, NOT_DRAWN,
        [](Context& c) { return c.device->SetRenderState(D3DRS_CULLMODE, 0); }},
    {"fill mode solid", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) { return c.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID); }},

    // Reset takes exactly what CreateDevice takes.
    {"reset to swap effect 0", INVALID, "Reset: no such swap effect", "NoSuchSwapEffect", INVALID,
        INVALID, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // One below the lowest effect: discard is 1, flip 2 and copy 3. The next row tries the
            // number just above them.
            p.SwapEffect = D3DSWAPEFFECT(0);
            return reset(c, p);
        }},
    {"reset to swap effect 4", INVALID, "Reset: no such swap effect", "NoSuchSwapEffect", INVALID,
        INVALID, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.SwapEffect = D3DSWAPEFFECT(4);
            return reset(c, p);
        }},
    {"reset to 4 back buffers", INVALID, "Reset: more than 3 back buffers", "TooManyBackBuffers",
        INVALID, INVALID, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // One more than the most allowed; the flip-chain row above uses all 3.
            p.BackBufferCount = 4;
            return reset(c, p);
        }},
    {"reset to 2x multisampling", NOT_AVAILABLE, "Reset: multisampling", "Multisampling", OK,
        NO_VIDEO_MEMORY, RESET_AS_CREATE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.MultiSampleType = D3DMULTISAMPLE_TYPE(2);  // 2 samples: not named by the stand-in
            return reset(c, p);
        }},
    {"reset to format 99", NOT_AVAILABLE, "Reset: back-buffer format", "BackBufferFormat", OK,
        INVALID, RESET_AS_CREATE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferFormat = D3DFORMAT(99);
            return reset(c, p);
        }},
    {"reset to presentation interval 5", INVALID, "Reset: presentation interval",
        "PresentationInterval", INVALID, INVALID, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // The intervals are single bits, 1, 2, 4 and 8 for one to four refreshes. 5 sets two
            // of them, 1 and 4, and so names no interval.
            p.PresentationInterval = 5;
            return reset(c, p);
        }},
    {"reset to 0xFFFFFFFE x 0xFFFFFFFF", INVALID, "Reset: back buffer larger than 8192",
        "BackBufferTooLarge", OK, NO_VIDEO_MEMORY, RESET_AS_CREATE,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            // Chosen so that the product wraps: 0xFFFFFFFE x 0xFFFFFFFF is 2 in 32 bits, which
            // would pass for a buffer of two pixels. Each side has to be checked by itself.
            p.BackBufferWidth = 0xFFFFFFFEu;
            p.BackBufferHeight = 0xFFFFFFFFu;
            return reset(c, p);
        }},
    {"reset to 0 x 0 takes the client area", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) {
            D3DPRESENT_PARAMETERS p = windowedParameters(c.window);
            p.BackBufferWidth = p.BackBufferHeight = 0;
            // Called directly and not through reset(), since the sizes that Reset writes into `p`
            // are what this row checks.
            HRESULT hr = c.device->Reset(&p);
            RECT client;
            GetClientRect(c.window, &client);
            // A client rectangle starts at 0, 0, so its right and bottom are its width and height,
            // 800 and 600 here. A failed Reset keeps its own code; a successful one that left 0 or
            // another size in `p` becomes WRONG_OUTPUT.
            if (SUCCEEDED(hr)
                && (p.BackBufferWidth != UINT(client.right)
                    || p.BackBufferHeight != UINT(client.bottom)))
                hr = WRONG_OUTPUT;
            return hr;
        }},
    {"reset while a D3DPOOL_DEFAULT buffer lives", INVALID,
        "Reset: a D3DPOOL_DEFAULT buffer is alive", "DefaultPoolBufferAlive", INVALID, INVALID,
        NULL,
        [](Context& c) {
            // Direct3D 9 refuses a Reset while a resource in this pool exists, whereas managed
            // ones live through it. That is why triangle() takes the pool as an argument.
            IDirect3DVertexBuffer9* buffer = triangle(c, D3DPOOL_DEFAULT);
            if (!buffer)
                return WRONG_OUTPUT;
            HRESULT hr = reset(c, windowedParameters(c.window));
            // Must stay after the Reset: released any earlier, the buffer would be gone and the
            // Reset would succeed, as in the next row.
            buffer->Release();
            return hr;
        }},
    {"reset once the D3DPOOL_DEFAULT buffer is gone", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) {
            IDirect3DVertexBuffer9* buffer = triangle(c, D3DPOOL_DEFAULT);
            if (!buffer)
                return WRONG_OUTPUT;
            // The buffer was never bound, so this drops its last reference and nothing in the
            // default pool is left to block the Reset.
            buffer->Release();
            return reset(c, windowedParameters(c.window));
        }},

    // Calls out of order.
    {"draw outside a scene", INVALID, "DrawPrimitive: outside a scene", "OutsideScene", OK, OK,
        "drawing belongs between BeginScene and EndScene, as Direct3D documents it",
        [](Context& c) {
            // Spelled out here because draw() always opens a scene. Format, stride 16 and range 0
            // to 3 are all right for the buffer, which leaves the absent scene as the only ground
            // for refusal.
            IDirect3DVertexBuffer9* buffer = triangle(c);
            if (!buffer)
                return WRONG_OUTPUT;
            c.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            c.device->SetStreamSource(0, buffer, 0, 16);
            HRESULT hr = c.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
            // As in draw(), the device has to let go of the buffer before the row's own Release.
            c.device->SetStreamSource(0, NULL, 0, 0);
            buffer->Release();
            return hr;
        }},
    {"end scene without a begin", INVALID, "EndScene: not in a scene", "NotInScene", INVALID,
        INVALID, NULL, [](Context& c) { return c.device->EndScene(); }},
    {"begin scene twice", INVALID, "BeginScene: already in a scene", "AlreadyInScene", INVALID,
        INVALID, NULL,
        [](Context& c) {
            c.device->BeginScene();
            // The second call's answer is the one that counts; the first is there only to open the
            // scene.
            HRESULT hr = c.device->BeginScene();
            // Closes the scene the first call opened, so the device is not left inside one when
            // the row ends.
            c.device->EndScene();
            return hr;
        }},
    {"draw with nothing bound", INVALID, "DrawPrimitive: no vertex buffer bound",
        "NoVertexBufferBound", OK, OK, "there is no buffer to read the vertices from",
        [](Context& c) {
            // The format is set and a scene is open, so the empty stream 0 is all that stands in
            // the way. This relies on the row's device being new, with nothing bound before.
            c.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            c.device->BeginScene();
            HRESULT hr = c.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
            c.device->EndScene();
            return hr;
        }},
    {"unlock of a buffer not locked", OK, NULL, NULL, OK, OK, NULL,
        [](Context& c) {
            IDirect3DVertexBuffer9* buffer = triangle(c);
            if (!buffer)
                return WRONG_OUTPUT;
            // triangle() has already paired its own Lock and Unlock, so this one has no lock to
            // end. The row expects it to succeed all the same.
            HRESULT hr = buffer->Unlock();
            buffer->Release();
            return hr;
        }},
};

}  // namespace misuse
