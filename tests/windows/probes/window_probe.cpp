// Test helper run under Wine beside the program: reports the main window as
// the window system sees it, and minimises, restores or resizes it.
//   window_probe find             -> "class=<name> window=l,t,r,b client=w,h"
//                                    " style=<flags> exstyle=<flags> classstyle=<flags>"
//   window_probe minimize|restore
//   window_probe resize <w> <h>
// Flags are written as their names joined by '|', any bits without a name as
// hex, and "0" for none. Exit code 0 on success, 1 when the window is not
// there, 2 on bad usage.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Flag {
    DWORD value;
    const char* name;
};

// Single bits only, so that a name is never counted twice: WS_CAPTION is
// WS_BORDER | WS_DLGFRAME.
const Flag WINDOW_STYLES[] = {{WS_POPUP, "WS_POPUP"}, {WS_CHILD, "WS_CHILD"},
    {WS_MINIMIZE, "WS_MINIMIZE"}, {WS_VISIBLE, "WS_VISIBLE"}, {WS_DISABLED, "WS_DISABLED"},
    {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"}, {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"},
    {WS_MAXIMIZE, "WS_MAXIMIZE"}, {WS_BORDER, "WS_BORDER"}, {WS_DLGFRAME, "WS_DLGFRAME"},
    {WS_VSCROLL, "WS_VSCROLL"}, {WS_HSCROLL, "WS_HSCROLL"}, {WS_SYSMENU, "WS_SYSMENU"},
    {WS_THICKFRAME, "WS_THICKFRAME"}, {WS_MINIMIZEBOX, "WS_MINIMIZEBOX"},
    {WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX"}};
const Flag EXTENDED_STYLES[] = {{WS_EX_DLGMODALFRAME, "WS_EX_DLGMODALFRAME"},
    {WS_EX_TOPMOST, "WS_EX_TOPMOST"}, {WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW"},
    {WS_EX_WINDOWEDGE, "WS_EX_WINDOWEDGE"}, {WS_EX_CLIENTEDGE, "WS_EX_CLIENTEDGE"},
    {WS_EX_APPWINDOW, "WS_EX_APPWINDOW"}, {WS_EX_LAYERED, "WS_EX_LAYERED"}};
const Flag CLASS_STYLES[] = {{CS_VREDRAW, "CS_VREDRAW"}, {CS_HREDRAW, "CS_HREDRAW"},
    {CS_DBLCLKS, "CS_DBLCLKS"}, {CS_OWNDC, "CS_OWNDC"}, {CS_CLASSDC, "CS_CLASSDC"},
    {CS_PARENTDC, "CS_PARENTDC"}, {CS_NOCLOSE, "CS_NOCLOSE"}, {CS_SAVEBITS, "CS_SAVEBITS"},
    {CS_GLOBALCLASS, "CS_GLOBALCLASS"}};

template <size_t N> void printFlags(const char* label, DWORD value, const Flag (&flags)[N])
{
    printf(" %s=", label);
    const char* separator = "";
    for (const Flag& flag : flags)
        if (value & flag.value) {
            printf("%s%s", separator, flag.name);
            separator = "|";
            value &= ~flag.value;
        }
    if (value)
        printf("%s0x%lX", separator, (unsigned long)value);
    else if (!*separator)
        printf("0");
}

}  // namespace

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
        printf("class=%s window=%ld,%ld,%ld,%ld client=%ld,%ld", className, outer.left, outer.top,
            outer.right, outer.bottom, client.right - client.left, client.bottom - client.top);
        printFlags("style", DWORD(GetWindowLongA(window, GWL_STYLE)), WINDOW_STYLES);
        printFlags("exstyle", DWORD(GetWindowLongA(window, GWL_EXSTYLE)), EXTENDED_STYLES);
        printFlags("classstyle", DWORD(GetClassLongA(window, GCL_STYLE)), CLASS_STYLES);
        printf("\n");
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
