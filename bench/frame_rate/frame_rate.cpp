// Frames per second of the renderer drawing back to back, in a window of the
// given outer size: by default the program's own 800 x 600, whose client
// area is smaller than the back buffer, so every frame is stretched. The
// same source runs on the real Direct3D 9 (cross-built, under Wine) and on
// the stand-in, headless or in an SDL window.
//   frame_rate [frames [width height [immediate]]]
//     prints "frames=N seconds=S fps=F"; with "immediate" the device is
//     reset to present without waiting for the vertical retrace.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lighting_and_culling.h"
#include "renderer.h"
#include "renderer_state.h"

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    int width = argc > 3 ? std::atoi(argv[2]) : 800;
    int height = argc > 3 ? std::atoi(argv[3]) : 600;
    bool immediate = argc > 4 && std::strcmp(argv[4], "immediate") == 0;
    if (frames <= 0 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: frame_rate [frames [width height [immediate]]]\n");
        return 2;
    }
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FrameRate";
    if (!RegisterClassExA(&wc))
        return 1;
    // Outer size, as WinMain gives it; 808 x 627 is 800 x 600 of client
    // area inside the frame both window systems give an overlapped window.
    HWND window = CreateWindowExA(0, "FrameRate", "frame rate", WS_OVERLAPPEDWINDOW, 0, 0, width,
        height, NULL, NULL, NULL, NULL);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    if (!setupRenderer(window))
        return 1;
    if (immediate) {
        rendererState.presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(rendererState.pDevice->Reset(&rendererState.presentParameters)))
            return 1;
        turnOffLightingAndCulling();  // Reset restores the default states
    }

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
