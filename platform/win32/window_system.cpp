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
