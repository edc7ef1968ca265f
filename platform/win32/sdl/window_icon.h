// The program's icon on its SDL windows, for the window manager's title
// bar, task list and switcher.
#pragma once

#include <SDL.h>

namespace sdl {

// Sets the icon the build made from the program's own frame. A window
// without it still works, so a failure here is not reported.
void setWindowIcon(SDL_Window* window);

}  // namespace sdl
