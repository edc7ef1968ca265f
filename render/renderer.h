// The renderer as the application shell sees it: bring it up on a window,
// draw one frame per loop pass, take it down after the loop.
#pragma once

#include <windows.h>

void setupRenderer(HWND window);
void drawFrame();
void shutdownRenderer();
