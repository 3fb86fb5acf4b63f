// Counting heap allocations in a window of the calling thread (tests/rel/alloc_hooks.cpp
// interposes malloc, its relatives and operator new for the whole program).
#pragma once

namespace vyr3a_rel {

// Opens a window on the calling thread with the count at zero.
void alloc_window_begin();
// Closes it and returns the allocations the thread made inside.
unsigned long alloc_window_end();

}  // namespace vyr3a_rel
