#include "device.h"

#include <algorithm>

#include "d3d9_control.h"
#include "device_window.h"
#include "direct3d9.h"
#include "faults.h"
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
    parent_->retain();
    resetState();
}

Device::~Device()
{
    if (stream_)
        stream_->releaseHeld();
    parent_->releaseHeld();
}

void Device::resetState()
{
    backBuffer_.width = int(parameters_.BackBufferWidth);
    backBuffer_.height = int(parameters_.BackBufferHeight);
    backBuffer_.pixels.assign(size_t(backBuffer_.width) * backBuffer_.height, 0u);
    backBuffer_.clearPending = false;
    flipChain_.clear();
    if (parameters_.SwapEffect == D3DSWAPEFFECT_FLIP)
        flipChain_.assign(parameters_.BackBufferCount, backBuffer_.pixels);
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
    if (lost_ && lostChecksLeft_)
        result = D3DERR_DEVICELOST;  // the loss has not ended yet
    else if (!parameters || !parameters->Windowed || parameters->EnableAutoDepthStencil)
        result = D3DERR_INVALIDCALL;
    if (result == D3D_OK) {
        // Everything but managed resources starts again from the defaults.
        if (!parameters->BackBufferCount)
            parameters->BackBufferCount = 1;
        parameters_ = *parameters;
        resetState();
        lost_ = false;
    }
    TRACE_RESULT(line, hr(result));
    return result;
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
            parameters_.SwapEffect == D3DSWAPEFFECT_DISCARD};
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
    if (buffer)
        *buffer = result == D3D_OK ? new VertexBuffer(length) : nullptr;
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
                int x1 = std::max(0, int(rects[i].x1)), y1 = std::max(0, int(rects[i].y1));
                int x2 = std::min(backBuffer_.width, int(rects[i].x2));
                int y2 = std::min(backBuffer_.height, int(rects[i].y2));
                for (int y = y1; y < y2; ++y)
                    std::fill_n(backBuffer_.pixels.data() + size_t(y) * backBuffer_.width + x1,
                        std::max(0, x2 - x1), colour);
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
    HRESULT result = unsigned(state) < renderStates_.size() ? D3D_OK : D3DERR_INVALIDCALL;
    if (result == D3D_OK)
        renderStates_[state] = value;
    TRACE_RESULT(line, hr(result));
    return result;
}

// Not traced, and no faults: the program never asks, only tests do.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || unsigned(state) >= renderStates_.size())
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)
{
    BEGIN_CALL(traceName() + ".DrawPrimitive", type, startVertex, count);
    HRESULT result = D3D_OK;
    UINT size = vertexSize(fvf_);
    uint64_t end
        = uint64_t(streamOffset_) + (uint64_t(startVertex) + uint64_t(count) * 3) * streamStride_;
    if (!inScene_ || !stream_ || !count || streamStride_ < size || !size
        || end > stream_->bytes().size()) {
        result = D3DERR_INVALIDCALL;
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
    if (stream != 0 || (buffer && !ours) || (ours && offset >= ours->bytes().size() && offset)) {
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
