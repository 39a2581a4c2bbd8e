// The process's memory, as the soak and the budget runs read it.
#pragma once

#include <cstddef>

namespace zorvi::soak {

/// Resident bytes now.
size_t ResidentBytes();
/// The heap handed out now, as the allocator counts it: malloc's, or under AddressSanitizer,
/// whose allocator replaces malloc's, that allocator's count of live bytes.
size_t HeapInUseBytes();
/// What the allocator holds from the system, handed out or free inside its heap.
size_t HeapHeldBytes();

}  // namespace zorvi::soak
