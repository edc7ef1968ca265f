// A WinMain that reports what the start-up handed it, for windowed_startup_test.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    std::printf("instance=%s previous=%s command=[%s] show=%d\n", hInstance ? "set" : "null",
        hPrevInstance ? "set" : "null", lpCmdLine ? lpCmdLine : "(null)", nCmdShow);
    std::fflush(stdout);
    return 7;
}
