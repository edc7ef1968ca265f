// A program whose loop never presents a frame: its window, and a message
// loop that only drains the queue until the quit message. In a page it must
// still let the browser run, so that its close button can end it.
#include <windows.h>

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "NeverPresents";
    if (!RegisterClassExA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, "NeverPresents", "Never presents", WS_OVERLAPPEDWINDOW, 0, 0,
        400, 300, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    for (;;) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (msg.message == WM_QUIT)
            return (int)msg.wParam;
    }
}
