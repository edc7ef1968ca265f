// For tests: the Direct3D objects still alive, and object names that start
// again from #1.
#pragma once

namespace d3d9 {

unsigned liveObjectCount();
void resetSerials();

}  // namespace d3d9
