// Counts the program's heap allocations, for tests and benchmarks that hold a path to "allocates
// nothing". Linking zorvi_counting_allocator replaces the global operator new of the program.
#pragma once

#include <cstddef>

namespace zorvi {

/// Heap allocations made through operator new since the program started.
std::size_t HeapAllocations();

}  // namespace zorvi
