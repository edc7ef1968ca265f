// For tests: the process's operator new, every form of it, over-aligned
// ones included, made to fail on request, so that a table can fail each
// allocation on a call's path in turn. Linked only into the test programs
// that use it (quorvell_failing_allocator).
#pragma once

namespace allocation {

// Counts allocations from now on; the nth of them (from 1) fails, a throwing
// one with std::bad_alloc and a nothrow one with null. 0 fails none.
void failNth(unsigned n);
// Stops counting and failing, and says how many allocations were asked for
// since failNth, the failed one included.
unsigned stop();
// Whether the nth allocation has come, and failed, since failNth.
bool failed();
// Whether that failed allocation was of an over-aligned type.
bool failedAligned();

}  // namespace allocation
