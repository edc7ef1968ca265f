// How much of a frame the device keeps unwritten: not a limit of what it
// accepts (nothing is refused for it), but the size of the kept frame.
#pragma once

#include <cstddef>

namespace d3d9 {

// Triangles a discard frame keeps unwritten after a whole clear, to draw
// them straight at the size the frame is shown. Past that many in one frame
// the back buffer is written, and each later triangle as it comes.
constexpr size_t MAX_KEPT_TRIANGLES = 64;

}  // namespace d3d9
