// Every host test starts from resetToProcessStart() (an empty window system
// and script, no faults, a null renderer state) and ends with no Direct3D
// object left alive.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <d3d9.h>

#include <string>
#include <vector>

#include "headless_control.h"

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> trace;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program from WinMain to its return, as the start-up would,
    // with the trace on. The script must end it (closeAfterFrame).
    ProgramRun runProgram();
};

// Only the lines of the trace that start with one of `prefixes`.
std::vector<std::string> linesStartingWith(
    const std::vector<std::string>& trace, const std::vector<std::string>& prefixes);

// The trace reduced to the loop's rhythm: "peek 0" for an empty drain,
// "peek 0x<message>" for each retrieved message, "frame" for each Present.
std::vector<std::string> loopRhythm(const std::vector<std::string>& trace);

// The angle of a traced "D3DXMatrixRotationY(ptr, angle)" line.
float rotationAngle(const std::string& rotationLine);

// More than 200 pixels each of the triangle's blue, green and red.
void expectAllThreeColours(const headless::Frame& frame);

// How the trace ends the line of a call that returned `hr`, so that expected
// lines name their results: "IDirect3DDevice9#1.EndScene()" + returning(D3D_OK).
std::string returning(HRESULT hr);

// The object's reference count, leaving it as it was.
ULONG refCount(IUnknown* object);

// The backend reports `event` for the newest window, and a drain of the
// queue gives the window system's messages to their windows.
void reportFromBackend(const headless::ScriptedEvent& event);
// The backend reports the newest window's client area as `width` x `height`.
void resizeClient(int width, int height);
