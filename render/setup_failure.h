// How a failed set-up step is reported: a debug line for the developer, and
// a message box owned by the program's window for the person, as Windows
// programs do, so that a failed start is never just a window that vanishes.
#pragma once

#include <windows.h>

// One set-up step, in the words of each reader.
struct SetupStep {
    const char* call;  // the debug line's: "CreateDevice"
    const char* failure;  // the person's: "it could not create ..."
    const char* likelyCause;  // one sentence, for when the result says no more
};

// Both return false, for set-up to return. The second shows `hr` by name
// and number.
bool setupFailed(HWND window, const SetupStep& step);
bool setupFailed(HWND window, const SetupStep& step, HRESULT hr);
