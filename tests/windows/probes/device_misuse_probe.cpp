// The device-misuse table run on a real Direct3D 9: each row on a device of
// its own, its answer printed as soon as it is known.
//   device_misuse_probe [first]   -> "begin <i>" before row i, then
//                                    "row <i> <HRESULT as 0x%08X>"
// A row that faults prints "fault <i>" and ends the process with code 3; rows
// run from `first` (0 if not given), so that a caller can go on past it.
// Exit code 0 when every row ran, 1 when the window, Direct3D or a row's
// device could not be made.
#include <stdio.h>
#include <stdlib.h>

#include "device_misuse.h"

namespace {

unsigned currentRow;

LONG WINAPI reportFault(EXCEPTION_POINTERS*)
{
    printf("fault %u\n", currentRow);
    fflush(stdout);
    ExitProcess(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportFault);
    size_t first = argc > 1 ? size_t(strtoul(argv[1], NULL, 10)) : 0;
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DeviceMisuseProbe";
    RECT outer = {0, 0, 800, 600};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = RegisterClassExA(&wc)
        ? CreateWindowExA(0, wc.lpszClassName, "device misuse", WS_OVERLAPPEDWINDOW, 0, 0,
            outer.right - outer.left, outer.bottom - outer.top, NULL, NULL, NULL, NULL)
        : NULL;
    IDirect3D9* direct3D = window ? Direct3DCreate9(D3D_SDK_VERSION) : NULL;
    if (!direct3D) {
        printf("no window or Direct3D\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    const size_t count = sizeof(misuse::CASES) / sizeof(misuse::CASES[0]);
    for (size_t i = first; i < count; ++i) {
        currentRow = unsigned(i);
        printf("begin %u\n", currentRow);
        fflush(stdout);
        misuse::Context c = {window, direct3D, NULL};
        D3DPRESENT_PARAMETERS p = windowedParameters(window);
        if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &c.device))) {
            printf("no device for row %u\n", unsigned(i));
            return 1;
        }
        HRESULT hr = misuse::CASES[i].call(c);
        printf("row %u 0x%08lX\n", unsigned(i), (unsigned long)hr);
        fflush(stdout);
        c.device->Release();
    }
    direct3D->Release();
    DestroyWindow(window);
    return 0;
}
