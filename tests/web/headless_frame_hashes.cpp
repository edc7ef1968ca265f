// The program on the headless backend, printing a hash of each frame asked
// for, as the page's tests compare them: "<frame> <width>x<height> <hash>",
// one line each. The hash is FNV-1a over each pixel's red, green and blue
// bytes, row by row, as the page computes it of its canvas.
//
//   headless_frame_hashes [--client <width>x<height>] <frame>...
//
// With --client the client area has that size from the first frame on.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "headless_control.h"

namespace {

uint32_t hashPicture(const headless::Frame& frame)
{
    uint32_t h = 0x811c9dc5u;
    for (uint32_t p : frame.pixels)
        for (int shift : {16, 8, 0})
            h = (h ^ ((p >> shift) & 0xFFu)) * 16777619u;
    return h;
}

int usage()
{
    std::fprintf(stderr, "usage: headless_frame_hashes [--client <width>x<height>] <frame>...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::set<unsigned> asked;
    for (int i = 1; i < argc; ++i) {
        int width = 0, height = 0;
        if (std::strcmp(argv[i], "--client") == 0) {
            if (i + 1 == argc || std::sscanf(argv[++i], "%dx%d", &width, &height) != 2)
                return usage();
            headless::resizeBeforeFrame(1, width, height);
        } else {
            char* end = nullptr;
            unsigned long frame = std::strtoul(argv[i], &end, 10);
            if (*end || frame == 0 || frame > 100000)
                return usage();
            asked.insert(unsigned(frame));
        }
    }
    if (asked.empty())
        return usage();
    headless::onPresent([&](unsigned frame, const headless::Frame& shown) {
        if (asked.count(frame))
            std::printf("%u %dx%d %08x\n", frame, shown.width, shown.height, hashPicture(shown));
    });
    headless::closeAfterFrame(*asked.rbegin());
    static char moduleBase;
    char commandLine[] = "";
    return WinMain(reinterpret_cast<HINSTANCE>(&moduleBase), nullptr, commandLine, SW_SHOWDEFAULT);
}
