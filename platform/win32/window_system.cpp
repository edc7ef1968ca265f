// The window system's one state, and the tests' controls of it.
#include "window_system.h"

#include "window_system_control.h"

namespace win32 {

WindowSystem& windowSystem()
{
    static WindowSystem system;
    return system;
}

WindowRecord* findWindow(HWND window)
{
    auto& windows = windowSystem().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.get();
}

std::string formatWindow(HWND window)
{
    if (!window)
        return "null";
    WindowRecord* record = findWindow(window);
    return record ? "hwnd#" + std::to_string(record->serial) : "hwnd?";
}

void presentToWindow(HWND window, BackBuffer& frame)
{
    WindowRecord* record = findWindow(window);
    if (!record || !record->native)
        return;
    bool onScreen = record->visible && !record->minimized;
    record->native->present(
        frame, onScreen ? record->clientWidth : 0, onScreen ? record->clientHeight : 0);
}

void resetWindowSystem()
{
    windowSystem() = WindowSystem{};
}

void failRegisterClass(bool fail)
{
    windowSystem().failRegisterClass = fail;
}

void failCreateWindow(bool fail)
{
    windowSystem().failCreateWindow = fail;
}

}  // namespace win32
