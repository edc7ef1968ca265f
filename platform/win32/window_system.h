// The window system's state and the services it offers the rest of the
// stand-in (the device presents through it).
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "window_backend.h"

namespace win32 {

// The frame and caption that separate the outer rectangle from the client area.
const int FRAME_WIDTH = 4;
const int CAPTION_HEIGHT = 19;

struct WindowClass {
    std::string name;
    WNDPROC procedure;
    UINT style;
    HINSTANCE instance;
    HCURSOR cursor;
};

struct WindowRecord {
    HWND handle;
    unsigned serial;
    WNDPROC procedure;
    std::string title;
    DWORD style;
    RECT outer;
    int clientWidth;
    int clientHeight;
    bool visible = false;
    bool minimized = false;
    bool destroying = false;
    std::unique_ptr<NativeWindow> native;
};

struct WindowSystem {
    std::map<std::string, WindowClass> classes;
    std::map<HWND, std::unique_ptr<WindowRecord>> windows;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    unsigned windowsCreated = 0;
    HWND newest = nullptr;
    unsigned completedDrains = 0;  // PeekMessageA calls that found nothing
    bool failRegisterClass = false;
    bool failCreateWindow = false;
};

WindowSystem& windowSystem();
WindowRecord* findWindow(HWND window);

// Hands a frame to the window's backend, with an empty client area while the
// window is minimised or hidden.
void presentToWindow(HWND window, BackBuffer& frame);

std::string formatWindow(HWND window);  // "hwnd#n", or "null"

}  // namespace win32
