/*
 * Reports a failed set-up step twice, first as a debug line and then in a message box, and returns
 * false for the caller to pass on. The overload that takes an HRESULT also looks the code up in a
 * table, which supplies its name and sometimes a cause more telling than the step's own.
 */
#include "setup_failure.h"

#include <windows.h>

#include <d3d9.h>

static const char* const CAPTION = "D3D9 Quorvell";

struct ResultName {
    HRESULT hr;
    const char* name;
    const char* cause;  // null where the step knows better
};

// What the set-up calls are documented to return, and the generic failures.
static const ResultName RESULT_NAMES[] = {
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", NULL},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", NULL},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST",
        "Another program, or a locked screen, holds the display; try again once it is free."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY",
        "The graphics card is out of video memory; closing other programs may free some."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY",
        "The system is out of memory; closing other programs may free some."},
    {E_FAIL, "E_FAIL", NULL},
    {E_NOTIMPL, "E_NOTIMPL", NULL},
};

static const ResultName* findResult(HRESULT hr)
{
    for (const ResultName& r : RESULT_NAMES)
        if (r.hr == hr)
            return &r;
    return NULL;
}

static void show(HWND window, const char* text)
{
    // Blocks until the box is dismissed, so set-up returns to its caller only after that.
    MessageBoxA(window, text, CAPTION, MB_OK | MB_ICONERROR);
}

bool setupFailed(HWND window, const SetupStep& step)
{
    char debugLine[128];
    wsprintfA(debugLine, "Quorvell: %s failed\n", step.call);
    OutputDebugStringA(debugLine);

    char text[512];
    wsprintfA(text, "Quorvell cannot start: %s.\n\n%s", step.failure, step.likelyCause);
    show(window, text);
    return false;
}

bool setupFailed(HWND window, const SetupStep& step, HRESULT hr)
{
    char debugLine[128];
    wsprintfA(debugLine, "Quorvell: %s failed (0x%08X)\n", step.call, (UINT)hr);
    OutputDebugStringA(debugLine);

    const ResultName* result = findResult(hr);
    // E_OUTOFMEMORY has its own cause, which wins over the step's. E_FAIL is listed with a null
    // cause and an unlisted code has no entry, so both fall back on the step's sentence.
    const char* cause = result && result->cause ? result->cause : step.likelyCause;
    char code[64];
    // E_FAIL reads "E_FAIL (0x80004005)"; an unlisted code is shown as its number alone.
    if (result)
        wsprintfA(code, "%s (0x%08X)", result->name, (UINT)hr);
    else
        wsprintfA(code, "0x%08X", (UINT)hr);
    char text[512];
    wsprintfA(text, "Quorvell cannot start: %s.\n\n%s\n\nError: %s", step.failure, cause, code);
    show(window, text);
    return false;
}
