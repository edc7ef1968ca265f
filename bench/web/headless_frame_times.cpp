// The whole program on the headless backend, as the page's benchmark sets it
// beside the page: frames drawn back to back, and the milliseconds a frame
// took on average over each block of frames, one line per block.
//
//   headless_frame_times <blocks> <frames per block>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "headless_control.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: headless_frame_times <blocks> <frames per block>\n");
        return 2;
    }
    const unsigned blocks = unsigned(std::atoi(argv[1])), perBlock = unsigned(std::atoi(argv[2]));
    // A first block that is not counted: the caches, the stretch's tables.
    const unsigned warmUp = perBlock;
    using clock = std::chrono::steady_clock;
    clock::time_point blockStart;
    headless::onPresent([&](unsigned frame, const headless::Frame&) {
        if (frame < warmUp)
            return;
        if ((frame - warmUp) % perBlock == 0) {
            clock::time_point now = clock::now();
            if (frame > warmUp)
                std::printf("%.4f\n",
                    std::chrono::duration<double, std::milli>(now - blockStart).count() / perBlock);
            blockStart = now;
        }
    });
    headless::closeAfterFrame(warmUp + blocks * perBlock);
    static char moduleBase;
    char commandLine[] = "";
    return WinMain(reinterpret_cast<HINSTANCE>(&moduleBase), nullptr, commandLine, SW_SHOWDEFAULT);
}
