// For tests: why the stand-in's window system refused a call, by name. Each
// check of a window function has one reason, whose words are what the
// call's trace line gives after its result where the call traces one
// (RegisterClassExA, CreateWindowExA, PeekMessageA).
#pragma once

#include <string>

namespace win32 {

enum class Reason {
    None,  // an answer that refuses nothing, a fault injected, or a window its own procedure
           // refused
    // Window classes.
    NoClass,
    WrongClassSize,
    NoWindowProcedure,
    NoClassName,
    EmptyClassName,
    ClassAlreadyRegistered,
    // Windows.
    NoSuchClass,
    ParentWindow,
    NoSuchWindow,
    AlreadyBeingDestroyed,
    NoRectangle,
    // Messages: only the unfiltered PeekMessageA is provided.
    NoMessagePointer,
    WindowFilter,
    MessageRangeFilter,
    // Memory, or a native window, that could not be had.
    NoMemoryForClass,
    NoMemoryForWindow,
    NoNativeWindow,
    NoMemoryForMessage,
    Count
};

// "NoSuchWindow": the reason's name as written above.
const char* reasonName(Reason reason);
// "no such window": the words the trace gives.
const char* reasonText(Reason reason);

// The reason of the latest refusal any window function answered, traced or
// not; Reason::None if none since forgetRefusals() or resetWindowSystem().
Reason lastRefusal();
void forgetRefusals();

}  // namespace win32
