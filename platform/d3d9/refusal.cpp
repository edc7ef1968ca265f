/*
 * Turns the reason a call is refused for into the HRESULT the caller gets and the words a trace
 * shows, both read from one constant table. A check calls refuse(), which only builds the value
 * and records nothing. answer() then ends an API call: it notes the refusal, traces the result and
 * hands back the code. The reason last noted sits in one variable shared by the whole process, and
 * it stays there through later successes until forgetRefusals() clears it.
 */
#include "refusal.h"

#include <cstdint>

#include "call_trace.h"
#include "reason_table.h"
#include "device_limits.h"

namespace d3d9 {

namespace {

// A limit a reason's words end with, as the device states it.
enum class Limit { None, Count, MiB };

// The full text of a reason is `words`, then the limit if there is one, then `tail`. Both strings
// must be non-null, since reasonText() builds a std::string from the first and always appends the
// second.
struct Row {
    Reason reason;
    const char* name;
    HRESULT result;
    const char* words;
    // The defaults let a row without a number stop after `words`; a row with a limit must give
    // `value` too, or its text would state 0.
    Limit limit = Limit::None;
    // A plain number for Limit::Count, but bytes for Limit::MiB, which reasonText() scales down.
    // The rows take it from the same constants acceptParameters() compares against, so a changed
    // limit changes the message with it.
    uint64_t value = 0;
    const char* tail = "";
};

// One row per reason, in the order of the enumeration.
constexpr Row REASONS[] = {
    {Reason::None, "None", D3D_OK, ""},
    {Reason::NoOutPointer, "NoOutPointer", D3DERR_INVALIDCALL, "no out-pointer"},
    {Reason::NoParameters, "NoParameters", D3DERR_INVALIDCALL, "no parameters"},
    {Reason::NoDeviceWindow, "NoDeviceWindow", D3DERR_INVALIDCALL, "no device window"},
    {Reason::NoVertexProcessing, "NoVertexProcessing", D3DERR_INVALIDCALL, "no vertex processing"},
    {Reason::MoreThanOneVertexProcessing, "MoreThanOneVertexProcessing", D3DERR_INVALIDCALL,
        "more than one vertex processing"},
    {Reason::NoSuchAdapter, "NoSuchAdapter", D3DERR_INVALIDCALL, "no such adapter"},
    {Reason::NoSuchDeviceType, "NoSuchDeviceType", D3DERR_NOTAVAILABLE, "no such device type"},
    {Reason::NoSuchSwapEffect, "NoSuchSwapEffect", D3DERR_INVALIDCALL, "no such swap effect"},
    {Reason::TooManyBackBuffers, "TooManyBackBuffers", D3DERR_INVALIDCALL, "more than ",
        Limit::Count, MAX_BACK_BUFFER_COUNT, " back buffers"},
    {Reason::CopyChainOfOneBuffer, "CopyChainOfOneBuffer", D3DERR_INVALIDCALL,
        "a copy chain has one back buffer"},
    {Reason::FullScreen, "FullScreen", D3DERR_NOTAVAILABLE, "full screen"},
    {Reason::DepthBuffer, "DepthBuffer", D3DERR_NOTAVAILABLE, "depth buffer"},
    {Reason::Multisampling, "Multisampling", D3DERR_NOTAVAILABLE, "multisampling"},
    {Reason::BackBufferFormat, "BackBufferFormat", D3DERR_NOTAVAILABLE, "back-buffer format"},
    {Reason::PresentationInterval, "PresentationInterval", D3DERR_INVALIDCALL,
        "presentation interval"},
    {Reason::BackBufferTooLarge, "BackBufferTooLarge", D3DERR_INVALIDCALL,
        "back buffer larger than ", Limit::Count, MAX_BACK_BUFFER_SIZE},
    {Reason::SwapChainTooLarge, "SwapChainTooLarge", D3DERR_OUTOFVIDEOMEMORY,
        "swap chain larger than ", Limit::MiB, MAX_SWAP_CHAIN_BYTES},
    {Reason::LossNotEnded, "LossNotEnded", D3DERR_DEVICELOST, "the loss has not ended yet"},
    {Reason::DefaultPoolBufferAlive, "DefaultPoolBufferAlive", D3DERR_INVALIDCALL,
        "a D3DPOOL_DEFAULT buffer is alive"},
    {Reason::SourceOrDestinationRectangle, "SourceOrDestinationRectangle", E_NOTIMPL,
        "a source or destination rectangle"},
    {Reason::DirtyRegion, "DirtyRegion", E_NOTIMPL, "a dirty region"},
    {Reason::SharedHandle, "SharedHandle", D3DERR_INVALIDCALL, "a shared handle"},
    {Reason::LengthZero, "LengthZero", D3DERR_INVALIDCALL, "length 0"},
    {Reason::NoSuchPool, "NoSuchPool", D3DERR_INVALIDCALL, "no such pool"},
    {Reason::ShorterThanOneVertex, "ShorterThanOneVertex", D3DERR_INVALIDCALL,
        "shorter than one vertex of its format"},
    {Reason::VertexBufferTooLarge, "VertexBufferTooLarge", D3DERR_OUTOFVIDEOMEMORY, "larger than ",
        Limit::MiB, MAX_VERTEX_BUFFER_LENGTH},
    {Reason::AlreadyLocked, "AlreadyLocked", D3DERR_INVALIDCALL, "already locked"},
    {Reason::LockOffsetPastEnd, "LockOffsetPastEnd", D3DERR_INVALIDCALL, "offset past the end"},
    {Reason::LockPastEnd, "LockPastEnd", D3DERR_INVALIDCALL, "past the end"},
    {Reason::AlreadyInScene, "AlreadyInScene", D3DERR_INVALIDCALL, "already in a scene"},
    {Reason::NotInScene, "NotInScene", D3DERR_INVALIDCALL, "not in a scene"},
    {Reason::RectangleCountWithoutRectangles, "RectangleCountWithoutRectangles", D3DERR_INVALIDCALL,
        "a rectangle count without rectangles"},
    {Reason::NoDepthBufferToClear, "NoDepthBufferToClear", D3DERR_INVALIDCALL, "no depth buffer"},
    {Reason::NoStencilBufferToClear, "NoStencilBufferToClear", D3DERR_INVALIDCALL,
        "no stencil buffer"},
    {Reason::NothingToClear, "NothingToClear", D3DERR_INVALIDCALL, "nothing to clear"},
    {Reason::NoSuchTransform, "NoSuchTransform", D3DERR_INVALIDCALL, "no such transform"},
    {Reason::NoMatrix, "NoMatrix", D3DERR_INVALIDCALL, "no matrix"},
    {Reason::StateNotDrawn, "StateNotDrawn", D3DERR_INVALIDCALL,
        "a state or value this device does not draw"},
    {Reason::OutsideScene, "OutsideScene", D3DERR_INVALIDCALL, "outside a scene"},
    {Reason::NoVertexBufferBound, "NoVertexBufferBound", D3DERR_INVALIDCALL,
        "no vertex buffer bound"},
    {Reason::NoSuchPrimitiveType, "NoSuchPrimitiveType", D3DERR_INVALIDCALL,
        "no such primitive type"},
    {Reason::TooManyPrimitives, "TooManyPrimitives", D3DERR_INVALIDCALL,
        "more than MaxPrimitiveCount primitives"},
    {Reason::NoPositionOrColour, "NoPositionOrColour", D3DERR_INVALIDCALL,
        "no position or colour in the vertex format"},
    {Reason::StreamStrideZero, "StreamStrideZero", D3DERR_INVALIDCALL, "stream stride 0"},
    {Reason::StrideSmallerThanVertex, "StrideSmallerThanVertex", D3DERR_INVALIDCALL,
        "stream stride smaller than a vertex"},
    {Reason::PastEndOfVertexBuffer, "PastEndOfVertexBuffer", D3DERR_INVALIDCALL,
        "past the end of the vertex buffer"},
    {Reason::OnlyTriangleLists, "OnlyTriangleLists", E_NOTIMPL, "only triangle lists are drawn"},
    {Reason::OnlyPositionAndColour, "OnlyPositionAndColour", E_NOTIMPL,
        "only D3DFVF_XYZ | D3DFVF_DIFFUSE is drawn"},
    {Reason::NoStreamButZero, "NoStreamButZero", D3DERR_INVALIDCALL, "no stream but 0"},
    {Reason::NotThisDevicesBuffer, "NotThisDevicesBuffer", D3DERR_INVALIDCALL,
        "not this device's buffer"},
    {Reason::StrideBeyondMaximum, "StrideBeyondMaximum", D3DERR_INVALIDCALL,
        "stride beyond MaxStreamStride"},
    {Reason::StreamOffsetPastEnd, "StreamOffsetPastEnd", D3DERR_INVALIDCALL,
        "offset past the end of the buffer"},
    {Reason::NoMemoryForDevice, "NoMemoryForDevice", E_OUTOFMEMORY, "no memory for the device"},
    {Reason::NoMemoryForSwapChain, "NoMemoryForSwapChain", E_OUTOFMEMORY,
        "no memory for the swap chain"},
    {Reason::NoMemoryForFrameShown, "NoMemoryForFrameShown", E_OUTOFMEMORY,
        "no memory for the frame shown"},
    {Reason::NoMemoryForBuffer, "NoMemoryForBuffer", E_OUTOFMEMORY, "no memory for the buffer"},
};

// A new reason needs its row at the matching place in the table. Stopping the build here keeps a
// misplaced row from giving a refusal another reason's result code and words.
static_assert(
    trace::rowsInOrder(REASONS), "one row for every reason, in the order of the enumeration");

const Row& rowOf(Reason reason)
{
    return trace::rowOf(REASONS, reason);
}

// Not kept per device: a refusal noted for one device replaces that of another.
Reason latest = Reason::None;

}  // namespace

// Points at a string literal from the table, so it stays valid for the life of the program and is
// not to be freed.
const char* reasonName(Reason reason)
{
    return rowOf(reason).name;
}

// For TooManyBackBuffers this joins "more than ", the value of MAX_BACK_BUFFER_COUNT and " back
// buffers". Reason::None gives an empty string.
std::string reasonText(Reason reason)
{
    const Row& row = rowOf(reason);
    std::string text = row.words;
    // The shift divides bytes by 1048576 and drops the remainder: 67108864 reads "64 MiB", while
    // 1572864 would read "1 MiB", so only a limit of whole MiB is stated exactly.
    if (row.limit == Limit::Count)
        text += std::to_string(row.value);
    else if (row.limit == Limit::MiB)
        text += std::to_string(row.value >> 20) + " MiB";
    return text + row.tail;
}

// Reason::None means nothing was refused since the start or the last forgetRefusals(), not that
// the latest call succeeded.
Reason lastRefusal()
{
    return latest;
}

// Call this before the calls to be examined, because success alone never resets the reason.
void forgetRefusals()
{
    latest = Reason::None;
}

// The result code comes from the table, so a check names only its reason and the same reason
// cannot be answered with different codes. lastRefusal() does not change until the refusal reaches
// noteRefusal().
Refusal refuse(Reason reason)
{
    return {rowOf(reason).result, reason};
}

// A full-screen refusal reads as its code followed by " (full screen)"; a success is the code
// alone, without empty brackets.
std::string describe(const Refusal& refusal)
{
    // HRESULT is signed and failure codes are negative; the cast keeps the 32-bit pattern, so
    // E_NOTIMPL is passed on as 0x80004001.
    std::string text = trace::hex(uint32_t(refusal.result));
    if (refusal.reason != Reason::None)
        text += " (" + reasonText(refusal.reason) + ")";
    return text;
}

void noteRefusal(const Refusal& refusal)
{
    // A success leaves the earlier reason in place, so a refusal can still be read after later
    // calls that went through.
    if (refusal.reason != Reason::None)
        latest = refusal.reason;
}

// Takes successes as well as refusals: a refusal whose reason is None is traced by its code and
// returned like the others.
HRESULT answer(size_t traceLine, const Refusal& refusal)
{
    // Noted in a statement of its own, outside the trace macro, so that recording the reason does
    // not depend on what the macro does with its arguments.
    noteRefusal(refusal);
    TRACE_RESULT(traceLine, describe(refusal));
    return refusal.result;
}

}  // namespace d3d9
