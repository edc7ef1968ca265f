#include "device.h"

#include <algorithm>
#include <new>

#include "d3d9_control.h"
#include "device_limits.h"
#include "device_window.h"
#include "direct3d9.h"
#include "faults.h"
#include "presentation.h"
#include "vertex_buffer.h"

namespace d3d9 {

namespace {

const D3DMATRIX IDENTITY = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
const DWORD SUPPORTED_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Bytes per vertex for the position and colour formats that are drawn.
UINT vertexSize(DWORD fvf)
{
    return ((fvf & D3DFVF_XYZ) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0);
}

std::string hr(HRESULT value)
{
    return trace::hex(uint32_t(value));
}

// Whether the device draws `value` of render state `state` as documented:
// only these states and values are provided, and anything else is refused
// rather than taken and ignored.
bool provided(D3DRENDERSTATETYPE state, DWORD value)
{
    switch (state) {
    case D3DRS_ZENABLE: return value == FALSE;  // there is no depth buffer
    case D3DRS_FILLMODE: return value == D3DFILL_SOLID;
    case D3DRS_SHADEMODE: return value == D3DSHADE_FLAT || value == D3DSHADE_GOURAUD;
    case D3DRS_CULLMODE: return value >= D3DCULL_NONE && value <= D3DCULL_CCW;
    case D3DRS_LIGHTING: return true;  // any non-zero value is TRUE
    default: return false;
    }
}

// A clear rectangle's span [low, high) on one axis of a target `size` long,
// clamped without arithmetic on the caller's values.
void clampSpan(LONG low, LONG high, int size, int& from, int& to)
{
    from = low < 0 ? 0 : (low > size ? size : int(low));
    to = high < from ? from : (high > size ? size : int(high));
}

}  // namespace

std::string formatParameters(const D3DPRESENT_PARAMETERS* p)
{
    if (!p)
        return "null";
    return "{BackBufferWidth=" + std::to_string(p->BackBufferWidth)
        + ", BackBufferHeight=" + std::to_string(p->BackBufferHeight)
        + ", BackBufferFormat=" + std::to_string(p->BackBufferFormat)
        + ", BackBufferCount=" + std::to_string(p->BackBufferCount)
        + ", MultiSampleType=" + std::to_string(p->MultiSampleType) + ", MultiSampleQuality="
        + std::to_string(p->MultiSampleQuality) + ", SwapEffect=" + std::to_string(p->SwapEffect)
        + ", hDeviceWindow=" + win32::formatWindow(p->hDeviceWindow)
        + ", Windowed=" + std::to_string(p->Windowed) + ", EnableAutoDepthStencil="
        + std::to_string(p->EnableAutoDepthStencil) + ", AutoDepthStencilFormat="
        + std::to_string(p->AutoDepthStencilFormat) + ", Flags=" + std::to_string(p->Flags)
        + ", FullScreen_RefreshRateInHz=" + std::to_string(p->FullScreen_RefreshRateInHz)
        + ", PresentationInterval=" + std::to_string(p->PresentationInterval) + "}";
}

std::string formatMatrix(const D3DMATRIX* matrix)
{
    return matrix ? trace::matrix(matrix->m) : std::string("null");
}

Device::Device(Direct3D9* parent, HWND window, const D3DPRESENT_PARAMETERS& parameters)
    : ComObject("IDirect3DDevice9", nextSerial(Kind::Device))
    , parent_(parent)
    , window_(window)
    , parameters_(parameters)
{
    allocateBuffers(parameters);
    // Only once nothing can fail any more: a failed allocation leaves the
    // Direct3D object as it was.
    parent_->retain();
    resetState();
}

Device::~Device()
{
    if (stream_)
        stream_->releaseHeld();
    parent_->releaseHeld();
}

void Device::allocateBuffers(const D3DPRESENT_PARAMETERS& parameters)
{
    Surface back;
    back.width = int(parameters.BackBufferWidth);
    back.height = int(parameters.BackBufferHeight);
    back.pixels.assign(size_t(back.width) * size_t(back.height), 0u);
    std::vector<std::vector<uint32_t>> chain;
    if (parameters.SwapEffect == D3DSWAPEFFECT_FLIP)
        chain.assign(parameters.BackBufferCount, back.pixels);
    backBuffer_ = std::move(back);
    flipChain_ = std::move(chain);
}

void Device::resetState()
{
    renderStates_.fill(0);
    renderStates_[D3DRS_ZENABLE] = 0;  // no depth buffer
    renderStates_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    world_ = view_ = projection_ = IDENTITY;
    fvf_ = 0;
    if (stream_)
        stream_->releaseHeld();
    stream_ = nullptr;
    streamOffset_ = streamStride_ = 0;
    inScene_ = false;
}

HRESULT Device::injected(unsigned frame) const
{
    const Faults& f = faults();
    return f.failFirst && frame >= f.failFirst && frame <= f.failLast ? f.deviceCalls : D3D_OK;
}

// Each traced method starts with this: the call is recorded, and an
// injected failure ends it before it does anything. The frame under way is
// the one the next Present ends.
#define BEGIN_CALL(...)                            \
    size_t line = TRACE_BEGIN(__VA_ARGS__);        \
    if (HRESULT fault = injected(presents_ + 1)) { \
        TRACE_RESULT(line, hr(fault));             \
        return fault;                              \
    }

HRESULT Device::TestCooperativeLevel()
{
    BEGIN_CALL(traceName() + ".TestCooperativeLevel");
    HRESULT result = D3D_OK;
    if (lost_) {
        result = lostChecksLeft_ ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
        if (lostChecksLeft_)
            --lostChecksLeft_;
    }
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    BEGIN_CALL(traceName() + ".Reset", formatParameters(parameters));
    HRESULT result = D3D_OK;
    if (!parameters)
        result = D3DERR_INVALIDCALL;
    else if (lost_ && lostChecksLeft_)
        result = D3DERR_DEVICELOST;  // the loss has not ended yet
    else
        result = resetChecked(*parameters);
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::resetChecked(D3DPRESENT_PARAMETERS& parameters)
{
    // Direct3D refuses to reset while a D3DPOOL_DEFAULT resource is alive.
    if (*defaultPoolBuffers_)
        return D3DERR_INVALIDCALL;
    HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : window_;
    D3DPRESENT_PARAMETERS accepted = parameters;
    if (HRESULT refused = acceptParameters(window, accepted))
        return refused;
    try {
        allocateBuffers(accepted);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Everything but managed resources starts again from the defaults.
    parameters = accepted;
    parameters_ = accepted;
    window_ = window;
    resetState();
    lost_ = false;
    return D3D_OK;
}

HRESULT Device::Present(
    const RECT* source, const RECT* dest, HWND destWindowOverride, const RGNDATA* dirty)
{
    size_t line = TRACE_BEGIN(traceName() + ".Present", trace::pointer(source),
        trace::pointer(dest), win32::formatWindow(destWindowOverride), trace::pointer(dirty));
    // A failed Present still ends its frame.
    unsigned frame = ++presents_;
    HRESULT result = injected(frame);
    if (FAILED(result)) {
        // an injected failure: nothing else happens
    } else if (lost_) {
        result = D3DERR_DEVICELOST;
    } else if (frame == faults().loseAtFrame) {
        lost_ = true;
        lostChecksLeft_ = faults().lostChecks;
        result = D3DERR_DEVICELOST;
    } else if (source || dest || dirty) {
        result = E_NOTIMPL;  // only the whole back buffer into the whole client area
    } else {
        settle(backBuffer_);
        win32::BackBuffer shown{backBuffer_.pixels, backBuffer_.width, backBuffer_.height,
            parameters_.SwapEffect == D3DSWAPEFFECT_DISCARD,
            parameters_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE};
        win32::presentToWindow(destWindowOverride ? destWindowOverride : window_, shown);
        if (!flipChain_.empty()) {
            // The presented buffer becomes the front one, and the next of
            // the chain the back buffer.
            std::swap(backBuffer_.pixels, flipChain_.front());
            std::rotate(flipChain_.begin(), flipChain_.begin() + 1, flipChain_.end());
        }
    }
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
    IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    size_t line = TRACE_BEGIN(traceName() + ".CreateVertexBuffer", length, trace::hex(usage),
        trace::hex(fvf), pool, trace::pointer(buffer), trace::pointer(shared));
    HRESULT result = injected(presents_ + 1);
    if (result == D3D_OK)
        result = faults().createVertexBuffer;
    if (!buffer || shared || length == 0 || pool > D3DPOOL_SYSTEMMEM
        || (fvf && length < vertexSize(fvf)))
        result = D3DERR_INVALIDCALL;
    else if (result == D3D_OK && length > MAX_VERTEX_BUFFER_LENGTH)
        result = D3DERR_OUTOFVIDEOMEMORY;
    if (buffer)
        *buffer = nullptr;
    if (result == D3D_OK) {
        try {
            *buffer
                = new VertexBuffer(length, pool == D3DPOOL_DEFAULT ? defaultPoolBuffers_ : nullptr);
        } catch (const std::bad_alloc&) {
            result = E_OUTOFMEMORY;
        }
    }
    TRACE_RESULT(line, hr(result) + " " + nameOf(buffer ? asVertexBuffer(*buffer) : nullptr));
    return result;
}

HRESULT Device::BeginScene()
{
    BEGIN_CALL(traceName() + ".BeginScene");
    HRESULT result = inScene_ ? D3DERR_INVALIDCALL : D3D_OK;
    inScene_ = true;
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::EndScene()
{
    BEGIN_CALL(traceName() + ".EndScene");
    HRESULT result = inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
    inScene_ = false;
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::Clear(
    DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    BEGIN_CALL(traceName() + ".Clear", count, trace::pointer(rects), trace::hex(flags),
        trace::hex(colour), z, stencil);
    HRESULT result = D3D_OK;
    // There is no depth or stencil buffer to clear.
    if ((count && !rects) || (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        || !(flags & D3DCLEAR_TARGET)) {
        result = D3DERR_INVALIDCALL;
    } else if (!lost_) {
        // The X8R8G8B8 back buffer's unused byte is kept 0.
        colour &= 0x00FFFFFFu;
        if (!count) {
            clearLater(backBuffer_, colour);  // written with the next triangle
        } else {
            settle(backBuffer_);
            for (DWORD i = 0; i < count; ++i) {
                int x1, x2, y1, y2;
                clampSpan(rects[i].x1, rects[i].x2, backBuffer_.width, x1, x2);
                clampSpan(rects[i].y1, rects[i].y2, backBuffer_.height, y1, y2);
                for (int y = y1; y < y2; ++y)
                    std::fill_n(backBuffer_.pixels.data() + size_t(y) * backBuffer_.width + x1,
                        x2 - x1, colour);
            }
        }
    }
    TRACE_RESULT(line, hr(result));
    return result;
}

D3DMATRIX* Device::transformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_WORLD)
        return &world_;
    if (state == D3DTS_VIEW)
        return &view_;
    if (state == D3DTS_PROJECTION)
        return &projection_;
    return nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    BEGIN_CALL(traceName() + ".SetTransform", state, formatMatrix(matrix));
    D3DMATRIX* slot = transformSlot(state);
    HRESULT result = slot && matrix ? D3D_OK : D3DERR_INVALIDCALL;
    if (result == D3D_OK)
        *slot = *matrix;
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    BEGIN_CALL(traceName() + ".SetRenderState", state, value);
    HRESULT result = provided(state, value) ? D3D_OK : D3DERR_INVALIDCALL;
    if (result == D3D_OK)
        renderStates_[state] = value;
    TRACE_RESULT(line, hr(result));
    return result;
}

// Not traced, and no faults: the program never asks, only tests do.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state >= renderStates_.size() || !provided(state, renderStates_[state]))
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)
{
    BEGIN_CALL(traceName() + ".DrawPrimitive", type, startVertex, count);
    HRESULT result = D3D_OK;
    UINT size = vertexSize(fvf_);
    // At most 2^32 + 3 * 0x555555 vertices of at most MAX_STREAM_STRIDE
    // bytes each: far from wrapping 64 bits.
    static_assert(MAX_STREAM_STRIDE <= 0xFFFFu && MAX_PRIMITIVE_COUNT <= 0xFFFFFFu);
    uint64_t end
        = uint64_t(streamOffset_) + (uint64_t(startVertex) + uint64_t(count) * 3) * streamStride_;
    // Primitive types run from points (1) to fans (6).
    if (!inScene_ || !stream_ || type < 1 || type > 6 || count > MAX_PRIMITIVE_COUNT
        || streamStride_ < size || !size || end > stream_->bytes().size()) {
        result = D3DERR_INVALIDCALL;
    } else if (!count) {
        // nothing to draw, as on Direct3D
    } else if (type != D3DPT_TRIANGLELIST || fvf_ != SUPPORTED_FVF) {
        result = E_NOTIMPL;  // nothing else is drawn by this device
    } else if (!lost_) {
        DrawState state{world_, view_, projection_, renderStates_[D3DRS_LIGHTING] != FALSE,
            renderStates_[D3DRS_CULLMODE], renderStates_[D3DRS_SHADEMODE],
            Viewport{0, 0, backBuffer_.width, backBuffer_.height}};
        drawTriangleList(backBuffer_, state,
            stream_->bytes().data() + streamOffset_ + size_t(startVertex) * streamStride_,
            streamStride_, count);
    }
    TRACE_RESULT(line, hr(result));
    return result;
}

HRESULT Device::SetFVF(DWORD fvf)
{
    BEGIN_CALL(traceName() + ".SetFVF", trace::hex(fvf));
    fvf_ = fvf;
    TRACE_RESULT(line, hr(D3D_OK));
    return D3D_OK;
}

HRESULT Device::SetStreamSource(
    UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    VertexBuffer* ours = buffer ? asVertexBuffer(buffer) : nullptr;
    BEGIN_CALL(traceName() + ".SetStreamSource", stream, nameOf(ours), offset, stride);
    HRESULT result = D3D_OK;
    if (stream != 0 || (buffer && !ours) || stride > MAX_STREAM_STRIDE
        || (ours && offset >= ours->bytes().size() && offset)) {
        result = D3DERR_INVALIDCALL;
    } else {
        // The binding holds a reference on the buffer, taken before the old
        // one is dropped so that rebinding the same buffer is safe.
        if (ours)
            ours->retain();
        if (stream_)
            stream_->releaseHeld();
        stream_ = ours;
        streamOffset_ = offset;
        streamStride_ = stride;
    }
    TRACE_RESULT(line, hr(result));
    return result;
}

const std::vector<uint32_t>& backBufferPixels(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device)->backBuffer().pixels;
}

}  // namespace d3d9
