#include "window_icon.h"

#include "quorvell_window_icon.h"

namespace sdl {

void setWindowIcon(SDL_Window* window)
{
    // SDL copies the pixels into the window's icon property; the surface
    // only borrows them for that call.
    SDL_Surface* icon
        = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(WINDOW_ICON_PIXELS),
            WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32, WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace sdl
