// The renderer as the application shell sees it: bring it up on a window,
// draw one frame per loop pass, take it down after the loop. Set-up says
// whether it succeeded; after a failure it has said what failed (debug
// output, and a message box owned by the window), and shutdownRenderer
// releases whatever was created.
#pragma once

#include <windows.h>

bool setupRenderer(HWND window);
void drawFrame();
void shutdownRenderer();
