// For tests: start every case from a window system with nothing in it.
#pragma once

namespace win32 {

void resetWindowSystem();
unsigned liveWindowCount();
unsigned queuedMessageCount();

}  // namespace win32
