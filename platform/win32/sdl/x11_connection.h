// The X connection under SDL's x11 driver, watched for what Xlib would
// otherwise end the process on: its loss, and X errors. Xlib's own handlers
// exit at once (and that exit then waits for ever on the dead connection
// while the windows are torn down) and take any X error for a fatal one.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>
#include <string>

namespace sdl::x11 {

// While SDL's video starts on the 'x11' driver: a connection lost (or
// memory run out on it) prints "<program>: cannot open a window: ..." on
// `stderrFd` and ends the process with 1.
void catchLossWhileStarting(int stderrFd);

// Once the video subsystem is up on the 'x11' driver, before any window:
// from then on a lost connection prints one line, "<program>: lost the
// display '<name>'", and ends the process with 1 at once, touching nothing
// of the connection; X errors are kept for errorToEnd(); and the X events
// reach SDL's queue too, for destroyedFromOutside().
void watchConnection();

// Watches the X window under `window`, so that its errors and its
// destruction are told apart from those of other windows. Throws nothing.
void watch(SDL_Window* window);
// `window` is about to be destroyed by its owner: what still comes about its
// X window is expected. Throws nothing, nor does any function here.
void forget(SDL_Window* window);

// SDL's video is about to close the connection, and to give Xlib its own
// handlers back: whatever the server still has to say about the requests
// made comes now, to these handlers.
void closing();

// The SDL id of the watched window that `message` says another client
// destroyed; errors about it are expected from then on.
std::optional<Uint32> destroyedFromOutside(const SDL_SysWMmsg& message);

// Asked once the pending events have been handled: the first X error since
// the last call that is a reason to end the program, said in one line. An
// error about a window that no longer exists is none (the first of them is
// written on the debug output), nor is one about a watched window that the
// events have shown destroyed from outside.
std::optional<std::string> errorToEnd();

}  // namespace sdl::x11
