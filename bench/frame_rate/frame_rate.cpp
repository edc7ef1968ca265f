// Frames per second of the renderer drawing back to back, in a window whose
// client area is the back buffer's size. The same source runs on the real
// Direct3D 9 (cross-built, under Wine) and on the stand-in.
//   frame_rate [frames]      prints "frames=N seconds=S fps=F"
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "renderer.h"

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FrameRate";
    if (!RegisterClassExA(&wc))
        return 1;
    // 800 x 600 of client area inside the frame both window systems give
    // an overlapped window here: 4 on each side, 23 on top.
    HWND window = CreateWindowExA(
        0, "FrameRate", "frame rate", WS_OVERLAPPEDWINDOW, 0, 0, 808, 627, NULL, NULL, NULL, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    if (!setupRenderer(window))
        return 1;

    for (int n = 0; n < 20; ++n)  // the first frames pay for first use
        drawFrame();
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < frames; ++n) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        drawFrame();
    }
    double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    shutdownRenderer();
    std::printf("frames=%d seconds=%.3f fps=%.1f\n", frames, seconds, frames / seconds);
    return 0;
}
