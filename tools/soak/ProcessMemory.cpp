/*
 * Reads process memory from two sources: the kernel's page counts for what is resident, and the
 * allocator's own counters for the heap.
 */
#include "tools/soak/ProcessMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_heap_size();
#endif

namespace zorvi::soak {

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    // The kernel counts in pages; 1000 pages of 4096 bytes give 4096000. A failed read leaves 0.
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

size_t HeapInUseBytes() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    // Blocks that malloc maps separately lie outside the arena, so they are added.
    return m.uordblks + m.hblkhd;
#endif
}

size_t HeapHeldBytes() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_heap_size();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.arena + m.hblkhd;
#endif
}

}  // namespace zorvi::soak
