/*
 * Keeps the memory statistics' counters of live arrays and all arrays made.
 */
#include "dyn_array.h"

namespace zo {

void CountArrayUp() {
    Bump(g_memoryStats.arraysCurrent, 1);
    Bump(g_memoryStats.arraysTotal, 1);
}

void CountArrayDown() { Bump(g_memoryStats.arraysCurrent, -1); }

}  // namespace zo
