// Test helper run under Wine beside the program: reports the main window as
// the window system sees it, and minimises, restores or resizes it.
//   window_probe find             -> "class=<name> window=l,t,r,b client=w,h"
//   window_probe minimize|restore
//   window_probe resize <w> <h>
// Exit code 0 on success, 1 when the window is not there, 2 on bad usage.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    HWND window = FindWindowA("WindowClass", "D3D9 Quorvell");
    if (!window)
        return 1;

    const char* command = argv[1];
    if (strcmp(command, "find") == 0) {
        char className[256] = {};
        GetClassNameA(window, className, sizeof(className));
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        printf("class=%s window=%ld,%ld,%ld,%ld client=%ld,%ld\n", className, outer.left, outer.top,
            outer.right, outer.bottom, client.right - client.left, client.bottom - client.top);
    } else if (strcmp(command, "minimize") == 0) {
        ShowWindow(window, SW_MINIMIZE);
    } else if (strcmp(command, "restore") == 0) {
        ShowWindow(window, SW_RESTORE);
    } else if (strcmp(command, "resize") == 0 && argc == 4) {
        SetWindowPos(window, NULL, 0, 0, atoi(argv[2]), atoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER);
    } else {
        return 2;
    }
    fflush(stdout);
    return 0;
}
