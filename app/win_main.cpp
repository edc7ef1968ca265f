// Entry point: one window, the renderer on it, and a message loop that
// never waits for a message: a frame is drawn whenever the queue is empty,
// at the pace Present keeps (the display's refresh).
#include <windows.h>

#include "renderer.h"
#include "main_window_proc.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = "WindowClass";
    // Without a class or a window there is nothing to render into: end at
    // once, and never with the 0 of a normal close.
    if (!RegisterClassExA(&wc)) {
        OutputDebugStringA("Quorvell: RegisterClassExA failed\n");
        return 1;
    }

    // 800 x 600 is the outer size; the client area is smaller and the
    // back buffer is stretched into it.
    HWND window = CreateWindowExA(0, "WindowClass", "D3D9 Quorvell", WS_OVERLAPPEDWINDOW, 0, 0, 800,
        600, NULL, NULL, hInstance, NULL);
    if (!window) {
        OutputDebugStringA("Quorvell: CreateWindowExA failed\n");
        return 1;
    }
    ShowWindow(window, nCmdShow);

    if (!setupRenderer(window)) {
        shutdownRenderer();
        return 1;
    }

    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    for (;;) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (msg.message == WM_QUIT)
            break;
        drawFrame();
    }

    shutdownRenderer();
    return (int)msg.wParam;
}
