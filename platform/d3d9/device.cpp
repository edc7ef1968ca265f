// The device's calls: what each accepts, refuses (with the reason the trace
// records) or fails as injected, and what it does to the back buffer, the
// swap chain and the device's states.
#include "device.h"

#include <algorithm>
#include <new>

#include "device_limits.h"
#include "device_trace.h"
#include "device_window.h"
#include "direct3d9.h"
#include "faults.h"
#include "present_parameters.h"
#include "vertex_buffer.h"

namespace d3d9 {

namespace {

const D3DMATRIX IDENTITY = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
const DWORD SUPPORTED_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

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

Device::Device(
    Direct3D9* parent, HWND window, const D3DPRESENT_PARAMETERS& parameters, FrameDrawing drawing)
    : ComObject("IDirect3DDevice9", nextSerial(Kind::Device))
    , parent_(parent)
    , window_(window)
    , parameters_(parameters)
    , drawing_(drawing)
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
    // Only a back buffer that Present does not keep may go unwritten.
    const SwapEffect swap = swapEffectOf(parameters.SwapEffect);
    size_t kept = !swap.keepsBackBuffer && drawing_ == FrameDrawing::Kept ? MAX_KEPT_TRIANGLES : 0;
    Surface back(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight), kept);
    std::vector<std::vector<uint32_t>> chain;
    if (swap.flips)
        chain.assign(parameters.BackBufferCount, back.resolve());
    presented_.reserve(kept, swap.keepsBackBuffer);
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

// Every traced call starts by recording itself and then asks for an injected
// failure, which ends it before it does anything; CreateVertexBuffer and
// Lock, whose injected failures stand for memory they could not have,
// refuse misuse first. The frame under way is the one the next Present ends.

HRESULT Device::TestCooperativeLevel()
{
    size_t line = TRACE_BEGIN(traceName() + ".TestCooperativeLevel");
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    HRESULT result = D3D_OK;
    if (lost_) {
        result = lostChecksLeft_ ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
        if (lostChecksLeft_)
            --lostChecksLeft_;
    }
    return answer(line, result);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    size_t line = TRACE_BEGIN(traceName() + ".Reset", formatParameters(parameters));
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (!parameters)
        return answer(line, refuse(Reason::NoParameters));
    if (lost_ && lostChecksLeft_)
        return answer(line, refuse(Reason::LossNotEnded));
    return answer(line, resetChecked(*parameters));
}

Refusal Device::resetChecked(D3DPRESENT_PARAMETERS& parameters)
{
    // Direct3D refuses to reset while a D3DPOOL_DEFAULT resource is alive.
    if (*defaultPoolBuffers_)
        return refuse(Reason::DefaultPoolBufferAlive);
    HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : window_;
    if (Refusal refused = windowRefusal(window))
        return refused;
    D3DPRESENT_PARAMETERS accepted = parameters;
    if (Refusal refused = acceptParameters(window, accepted))
        return refused;
    try {
        allocateBuffers(accepted);
    } catch (const std::bad_alloc&) {
        return refuse(Reason::NoMemoryForSwapChain);
    }
    // Everything but managed resources starts again from the defaults.
    parameters = accepted;
    parameters_ = accepted;
    window_ = window;
    resetState();
    lost_ = false;
    return {};
}

HRESULT Device::Present(
    const RECT* source, const RECT* dest, HWND destWindowOverride, const RGNDATA* dirty)
{
    size_t line = TRACE_BEGIN(traceName() + ".Present", trace::pointer(source),
        trace::pointer(dest), win32::formatWindow(destWindowOverride), trace::pointer(dirty));
    // A failed Present still ends its frame.
    unsigned frame = ++presents_;
    if (HRESULT fault = injected(frame))
        return answer(line, fault);
    if (lost_)
        return answer(line, D3DERR_DEVICELOST);
    if (frame == faults().loseAtFrame) {
        lost_ = true;
        lostChecksLeft_ = faults().lostChecks;
        // Whatever the window shows by the time drawing resumes, the first
        // frame after is written whole.
        presented_.forgetShown();
        return answer(line, D3DERR_DEVICELOST);
    }
    // Only the whole back buffer into the whole client area.
    if (source || dest)
        return answer(line, refuse(Reason::SourceOrDestinationRectangle));
    if (dirty)
        return answer(line, refuse(Reason::DirtyRegion));

    presented_.use(backBuffer_, parameters_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    if (!win32::presentToWindow(destWindowOverride ? destWindowOverride : window_, presented_))
        return answer(line, refuse(Reason::NoMemoryForFrameShown));
    if (!flipChain_.empty()) {
        // The presented buffer becomes the front one, and the next of the
        // chain the back buffer.
        backBuffer_.exchange(flipChain_.front());
        std::rotate(flipChain_.begin(), flipChain_.begin() + 1, flipChain_.end());
    }
    return answer(line, D3D_OK);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
    IDirect3DVertexBuffer9** buffer, HANDLE* shared)
{
    size_t line = TRACE_BEGIN(traceName() + ".CreateVertexBuffer", length, trace::hex(usage),
        trace::hex(fvf), pool, trace::pointer(buffer), trace::pointer(shared));
    // A creation, like a lock, refuses misuse before it answers an injected
    // failure (which stands for the memory it could not have), and its size
    // after.
    Refusal answered = bufferRefusal(length, fvf, pool, buffer, shared);
    if (!answered)
        answered = Refusal{injected(presents_ + 1)};
    if (!answered)
        answered = Refusal{faults().createVertexBuffer};
    if (!answered && length > MAX_VERTEX_BUFFER_LENGTH)
        answered = refuse(Reason::VertexBufferTooLarge);
    if (buffer)
        *buffer = nullptr;
    if (!answered) {
        try {
            *buffer
                = new VertexBuffer(length, pool == D3DPOOL_DEFAULT ? defaultPoolBuffers_ : nullptr);
        } catch (const std::bad_alloc&) {
            answered = refuse(Reason::NoMemoryForBuffer);
        }
    }
    return answer(
        line, answered, [&] { return " " + nameOf(buffer ? asVertexBuffer(*buffer) : nullptr); });
}

HRESULT Device::BeginScene()
{
    size_t line = TRACE_BEGIN(traceName() + ".BeginScene");
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (inScene_)
        return answer(line, refuse(Reason::AlreadyInScene));
    inScene_ = true;
    return answer(line, D3D_OK);
}

HRESULT Device::EndScene()
{
    size_t line = TRACE_BEGIN(traceName() + ".EndScene");
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (!inScene_)
        return answer(line, refuse(Reason::NotInScene));
    inScene_ = false;
    return answer(line, D3D_OK);
}

Refusal Device::bufferRefusal(
    UINT length, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* shared) const
{
    if (!buffer)
        return refuse(Reason::NoOutPointer);
    if (shared)
        return refuse(Reason::SharedHandle);
    if (length == 0)
        return refuse(Reason::LengthZero);
    if (pool > D3DPOOL_SYSTEMMEM)
        return refuse(Reason::NoSuchPool);
    if (fvf && length < vertexSize(fvf))
        return refuse(Reason::ShorterThanOneVertex);
    return {};
}

Refusal Device::clearRefusal(DWORD count, const D3DRECT* rects, DWORD flags) const
{
    if (count && !rects)
        return refuse(Reason::RectangleCountWithoutRectangles);
    // There is no depth or stencil buffer to clear.
    if (flags & D3DCLEAR_ZBUFFER)
        return refuse(Reason::NoDepthBufferToClear);
    if (flags & D3DCLEAR_STENCIL)
        return refuse(Reason::NoStencilBufferToClear);
    if (!(flags & D3DCLEAR_TARGET))
        return refuse(Reason::NothingToClear);
    return {};
}

HRESULT Device::Clear(
    DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    size_t line = TRACE_BEGIN(traceName() + ".Clear", count, trace::pointer(rects),
        trace::hex(flags), trace::hex(colour), z, stencil);
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (Refusal refused = clearRefusal(count, rects, flags))
        return answer(line, refused);
    if (lost_)
        return answer(line, D3D_OK);
    // The X8R8G8B8 back buffer's unused byte is kept 0.
    colour &= 0x00FFFFFFu;
    if (!count) {
        backBuffer_.clearLater(colour);  // written with the next triangle
        return answer(line, D3D_OK);
    }
    for (DWORD i = 0; i < count; ++i) {
        int x1, x2, y1, y2;
        clampSpan(rects[i].x1, rects[i].x2, backBuffer_.width(), x1, x2);
        clampSpan(rects[i].y1, rects[i].y2, backBuffer_.height(), y1, y2);
        backBuffer_.fill(x1, y1, x2, y2, colour);
    }
    return answer(line, D3D_OK);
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
    size_t line = TRACE_BEGIN(traceName() + ".SetTransform", state, formatMatrix(matrix));
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    D3DMATRIX* slot = transformSlot(state);
    if (!slot)
        return answer(line, refuse(Reason::NoSuchTransform));
    if (!matrix)
        return answer(line, refuse(Reason::NoMatrix));
    *slot = *matrix;
    return answer(line, D3D_OK);
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    size_t line = TRACE_BEGIN(traceName() + ".SetRenderState", state, value);
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (!provided(state, value))
        return answer(line, refuse(Reason::StateNotDrawn));
    renderStates_[state] = value;
    return answer(line, D3D_OK);
}

// Not traced, and no faults: the program never asks, only tests do.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || state >= renderStates_.size() || !provided(state, renderStates_[state]))
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

Refusal Device::drawRefusal(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) const
{
    UINT size = vertexSize(fvf_);
    if (!inScene_)
        return refuse(Reason::OutsideScene);
    if (!stream_)
        return refuse(Reason::NoVertexBufferBound);
    if (!isPrimitiveType(type))
        return refuse(Reason::NoSuchPrimitiveType);
    if (count > MAX_PRIMITIVE_COUNT)
        return refuse(Reason::TooManyPrimitives);
    if (!size)
        return refuse(Reason::NoPositionOrColour);
    if (streamStride_ == 0)
        return refuse(Reason::StreamStrideZero);
    if (streamStride_ < size)
        return refuse(Reason::StrideSmallerThanVertex);
    // The offset and the start are UINTs, the vertices at most three per
    // primitive of a UINT count and the stride at most MAX_STREAM_STRIDE, so
    // the end is below 2^32 + 2^34 * 2^10, about 2^44: far from wrapping 64
    // bits.
    static_assert(MAX_STREAM_STRIDE <= 1024u);
    uint64_t end = uint64_t(streamOffset_)
        + (uint64_t(startVertex) + verticesOf(Primitives{type, count})) * streamStride_;
    if (end > stream_->bytes().size())
        return refuse(Reason::PastEndOfVertexBuffer);
    return {};
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count)
{
    size_t line = TRACE_BEGIN(traceName() + ".DrawPrimitive", type, startVertex, count);
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (Refusal refused = drawRefusal(type, startVertex, count))
        return answer(line, refused);
    if (!count)
        return answer(line, D3D_OK);  // nothing to draw, as on Direct3D
    // Nothing else is drawn by this device.
    if (!isDrawn(type))
        return answer(line, refuse(Reason::OnlyTriangleLists));
    if (fvf_ != SUPPORTED_FVF)
        return answer(line, refuse(Reason::OnlyPositionAndColour));
    if (lost_)
        return answer(line, D3D_OK);
    DrawState state{world_, view_, projection_, renderStates_[D3DRS_LIGHTING] != FALSE,
        renderStates_[D3DRS_CULLMODE], renderStates_[D3DRS_SHADEMODE],
        Viewport{0, 0, backBuffer_.width(), backBuffer_.height()}};
    drawPrimitives(backBuffer_, state,
        stream_->bytes().data() + streamOffset_ + size_t(startVertex) * streamStride_,
        layoutOf(fvf_, streamStride_), Primitives{type, count});
    return answer(line, D3D_OK);
}

HRESULT Device::SetFVF(DWORD fvf)
{
    size_t line = TRACE_BEGIN(traceName() + ".SetFVF", trace::hex(fvf));
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    fvf_ = fvf;
    return answer(line, D3D_OK);
}

Refusal Device::streamRefusal(UINT stream, IDirect3DVertexBuffer9* buffer, const VertexBuffer* ours,
    UINT offset, UINT stride) const
{
    if (stream != 0)
        return refuse(Reason::NoStreamButZero);
    if (buffer && !ours)
        return refuse(Reason::NotThisDevicesBuffer);
    if (stride > MAX_STREAM_STRIDE)
        return refuse(Reason::StrideBeyondMaximum);
    if (ours && offset && offset >= ours->bytes().size())
        return refuse(Reason::StreamOffsetPastEnd);
    return {};
}

HRESULT Device::SetStreamSource(
    UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    VertexBuffer* ours = buffer ? asVertexBuffer(buffer) : nullptr;
    size_t line
        = TRACE_BEGIN(traceName() + ".SetStreamSource", stream, nameOf(ours), offset, stride);
    if (HRESULT fault = injected(presents_ + 1))
        return answer(line, fault);
    if (Refusal refused = streamRefusal(stream, buffer, ours, offset, stride))
        return answer(line, refused);
    // The binding holds a reference on the buffer, taken before the old one
    // is dropped so that rebinding the same buffer is safe.
    if (ours)
        ours->retain();
    if (stream_)
        stream_->releaseHeld();
    stream_ = ours;
    streamOffset_ = offset;
    streamStride_ = stride;
    return answer(line, D3D_OK);
}

}  // namespace d3d9
