// Tests and benchmarks run the program many times in one process; before each
// run, everything the stand-in and the renderer keep goes back to how a new
// process finds it. Stand-in builds only.
#pragma once

// No recording; no windows, classes or queued messages; no script, frames or
// frame observer; Direct3D object names from #1 again and no faults; a null
// renderer state. Objects still alive are not touched: a leak stays visible.
void resetToProcessStart();
