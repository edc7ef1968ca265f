// The renderer in a real SDL window, drawing only when told: each line read
// from the first descriptor given is a command, answered by one line on the
// second once it is done.
//   native_frames_probe <commands fd> <answers fd>
//   draw N       pumps the window's messages and draws N frames
//   size W H     pumps until the client area is W x H (10 s at most)
//   exposed      pumps until SDL has reported the window exposed since the
//                last such command (10 s at most)
// Each answer is "frames F client W H" or "timeout ...".
#include <SDL.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "renderer.h"

namespace {

int exposures = 0;

int countExposures(void*, SDL_Event* e)
{
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED)
        ++exposures;
    return 0;
}

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps until `done`, or false after 10 s.
template <typename Done> bool pumpUntil(Done done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (pump(); !done(); pump()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    FILE* commands = argc == 3 ? fdopen(std::atoi(argv[1]), "r") : nullptr;
    FILE* answers = argc == 3 ? fdopen(std::atoi(argv[2]), "w") : nullptr;
    if (!commands || !answers) {
        std::fprintf(stderr, "usage: native_frames_probe <commands fd> <answers fd>\n");
        return 2;
    }
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FramesProbe";
    if (!RegisterClassExA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, "FramesProbe", "Quorvell frames probe", WS_OVERLAPPEDWINDOW, 0,
        0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    if (!setupRenderer(window))
        return 1;
    SDL_AddEventWatch(countExposures, nullptr);
    unsigned frames = 0;
    int seen = 0;
    char line[256];
    while (std::fgets(line, sizeof line, commands)) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        bool done = true;
        if (verb == "draw") {
            int count = 0;
            command >> count;
            for (int n = 0; n < count; ++n) {
                pump();
                drawFrame();
                ++frames;
            }
        } else if (verb == "size") {
            int width = 0, height = 0;
            command >> width >> height;
            done = pumpUntil([&] {
                RECT client;
                GetClientRect(window, &client);
                return client.right == width && client.bottom == height;
            });
        } else if (verb == "exposed") {
            done = pumpUntil([&] { return exposures > seen; });
            seen = exposures;
        } else {
            break;
        }
        RECT client;
        GetClientRect(window, &client);
        std::fprintf(answers, "%s %u client %ld %ld\n", done ? "frames" : "timeout", frames,
            long(client.right), long(client.bottom));
        std::fflush(answers);
    }
    shutdownRenderer();
    DestroyWindow(window);
    return 0;
}
