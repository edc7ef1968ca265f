// The program as the start-up runs it, on the headless backend, closed by
// the script after a number of frames (60 unless given): for running the
// whole program under valgrind.
#include <windows.h>

#include <cstdlib>

#include "headless_control.h"

int main(int argc, char** argv)
{
    headless::closeAfterFrame(argc > 1 ? unsigned(std::atoi(argv[1])) : 60u);
    static char moduleBase;
    char commandLine[] = "";
    return WinMain(reinterpret_cast<HINSTANCE>(&moduleBase), nullptr, commandLine, SW_SHOWDEFAULT);
}
