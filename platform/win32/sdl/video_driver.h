// SDL's video subsystem on a driver that shows windows to a person: X11 or
// Wayland, whichever the session offers, or the driver the user named in
// SDL_VIDEODRIVER. Never SDL's offscreen or dummy driver on its own accord,
// which would run the program where nobody can see it.
#pragma once

namespace sdl {

// Brings the video subsystem up (SDL_InitSubSystem); when no driver opens,
// prints one line on stderr that names the display and why, and returns
// false.
bool initVideo();

// For a failure after initVideo succeeded: one line on stderr, "cannot open
// a window" and `reason`.
void reportNoWindow(const char* reason);

// Whether SDL's error `said` is the one SDL gives when memory runs out.
bool outOfMemory(const char* said);

}  // namespace sdl
