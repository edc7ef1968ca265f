// For tests: why the stand-in refused a call, by name. Each check of the
// device, its Direct3D object and its vertex buffers has one reason, whose
// words (formatted from the device's limits where it states one) are what
// the call's trace line gives after its result.
#pragma once

#include <string>

namespace d3d9 {

enum class Reason {
    None,  // an answer that refuses nothing, or a fault injected
    // Arguments a call cannot be made with.
    NoOutPointer,
    NoParameters,
    NoDeviceWindow,
    NoVertexProcessing,
    MoreThanOneVertexProcessing,
    NoSuchAdapter,
    NoSuchDeviceType,
    // Presentation parameters.
    NoSuchSwapEffect,
    TooManyBackBuffers,
    CopyChainOfOneBuffer,
    FullScreen,
    DepthBuffer,
    Multisampling,
    BackBufferFormat,
    PresentationInterval,
    BackBufferTooLarge,
    SwapChainTooLarge,
    // Reset and Present.
    LossNotEnded,
    DefaultPoolBufferAlive,
    SourceOrDestinationRectangle,
    DirtyRegion,
    // Vertex buffers and their locks.
    SharedHandle,
    LengthZero,
    NoSuchPool,
    ShorterThanOneVertex,
    VertexBufferTooLarge,
    AlreadyLocked,
    LockOffsetPastEnd,
    LockPastEnd,
    // Scenes, clears and states.
    AlreadyInScene,
    NotInScene,
    RectangleCountWithoutRectangles,
    NoDepthBufferToClear,
    NoStencilBufferToClear,
    NothingToClear,
    NoSuchTransform,
    NoMatrix,
    StateNotDrawn,
    // Draws and streams.
    OutsideScene,
    NoVertexBufferBound,
    NoSuchPrimitiveType,
    TooManyPrimitives,
    NoPositionOrColour,
    StreamStrideZero,
    StrideSmallerThanVertex,
    PastEndOfVertexBuffer,
    OnlyTriangleLists,
    OnlyPositionAndColour,
    NoStreamButZero,
    NotThisDevicesBuffer,
    StrideBeyondMaximum,
    StreamOffsetPastEnd,
    // Memory that could not be had.
    NoMemoryForDevice,
    NoMemoryForSwapChain,
    NoMemoryForFrameShown,
    NoMemoryForBuffer,
    Count
};

// "OutsideScene": the reason's name as written above.
const char* reasonName(Reason reason);
// "outside a scene": the words the trace gives.
std::string reasonText(Reason reason);

// The reason of the latest refusal any call of the stand-in's Direct3D 9
// answered, traced or not; Reason::None if none since forgetRefusals().
Reason lastRefusal();
void forgetRefusals();

}  // namespace d3d9
