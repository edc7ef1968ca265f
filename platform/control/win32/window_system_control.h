// For tests: start every case from a window system with nothing in it, and
// make its creation calls fail as they fail on Windows (a zero result).
#pragma once

namespace win32 {

void resetWindowSystem();
void failRegisterClass(bool fail);
void failCreateWindow(bool fail);

}  // namespace win32
