/*
 * Runs the whole program inside a test and turns what it did into values that tests can compare. A
 * run is recorded between the start and stop of the trace, and the helpers then filter, shorten or
 * parse its lines as plain text, so they depend on the trace's exact wording. Set-up resets the
 * shared process state before each test, and teardown checks that no Direct3D object outlived it.
 */
#include "host_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "call_trace.h"
#include "d3d9_control.h"
#include "image.h"
#include "reset_to_process_start.h"

void HostTest::SetUp()
{
    resetToProcessStart();
}

void HostTest::TearDown()
{
    // runProgram has already stopped its own trace; this also ends one that a test body left
    // running.
    trace::stop();
    EXPECT_EQ(d3d9::liveObjectCount(), 0u) << "a Direct3D object was leaked";
}

ProgramRun HostTest::runProgram()
{
    // Only an address is needed for a non-null instance handle, and a static one stays valid after
    // the return.
    static char instance;
    char commandLine[] = "";
    ProgramRun run;
    trace::start();
    run.exitCode
        = WinMain(reinterpret_cast<HINSTANCE>(&instance), nullptr, commandLine, SW_SHOWDEFAULT);
    run.trace = trace::stop();
    return run;
}

std::vector<std::string> linesStartingWith(
    const std::vector<std::string>& trace, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> kept;
    for (const std::string& line : trace)
        for (const std::string& prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) {
                kept.push_back(line);
                // A line matching several prefixes is kept once, in trace order.
                break;
            }
    return kept;
}

std::vector<std::string> loopRhythm(const std::vector<std::string>& trace)
{
    std::vector<std::string> rhythm;
    for (const std::string& line : trace) {
        if (line.rfind("PeekMessageA(", 0) == 0) {
            size_t result = line.find(" -> ");
            std::string value = line.substr(result + 4);
            if (value == "0") {
                rhythm.push_back("peek 0");
            } else {
                // "1 {hwnd#1, 0x10, 0, 0}": keep the message.
                size_t comma = value.find(", ");
                // Takes the text between the first two commas: "1 {hwnd#1, 0x10, 0, 0}" becomes
                // "peek 0x10".
                rhythm.push_back(
                    "peek " + value.substr(comma + 2, value.find(',', comma + 2) - comma - 2));
            }
        } else if (line.find(".Present(") != std::string::npos) {
            rhythm.push_back("frame");
        }
    }
    return rhythm;
}

float rotationAngle(const std::string& rotationLine)
{
    // strtof stops at the closing bracket, so the tail of the line needs no trimming.
    return std::strtof(rotationLine.substr(rotationLine.find(", ") + 2).c_str(), nullptr);
}

std::string returning(HRESULT hr)
{
    char text[24];
    std::snprintf(text, sizeof(text), " -> 0x%X", unsigned(hr));
    return text;
}

ULONG refCount(IUnknown* object)
{
    // Release returns the count left after undoing the AddRef: 2 goes to 3 and back to 2.
    object->AddRef();
    return object->Release();
}

void expectAllThreeColours(const headless::Frame& frame)
{
    ColourSummary s = summarizeColours(Image{frame.width, frame.height, frame.pixels});
    EXPECT_GT(s.green.count, 200);
    EXPECT_GT(s.red.count, 200);
    EXPECT_GT(s.blue.count, 200);
}

void reportFromBackend(const headless::ScriptedEvent& event)
{
    headless::beforeFrame(1, event);
    MSG msg;
    // Draining until the queue is empty means the window procedures have handled the event before
    // this returns.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void resizeClient(int width, int height)
{
    headless::ScriptedEvent e{headless::ScriptedEvent::Resize};
    e.width = width;
    e.height = height;
    reportFromBackend(e);
}
