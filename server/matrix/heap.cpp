/*
 * Binds the heap classes to the tracked allocator: heap objects and local-heap blocks both come
 * from it, and the local heap's free-memory reports read the C library's mallinfo2 counters.
 */
#include "heap.h"

#include <malloc.h>

#include "tracked_memory.h"

namespace zo {

void* zoHeap::operator new(size_t size) noexcept { return TrackedAlloc(size); }
void zoHeap::operator delete(void* block) noexcept { TrackedFree(block); }

void* zoLocalHeap::Alloc(size_t size) { return TrackedAlloc(size); }
void zoLocalHeap::Free(void* block) { TrackedFree(block); }
size_t zoLocalHeap::BlockSize(const void* block) const { return block ? TrackedSize(block) : 0; }

size_t zoLocalHeap::LargestBlock() const { return mallinfo2().keepcost; }
size_t zoLocalHeap::TotalBytes() const { return mallinfo2().fordblks; }

}  // namespace zo
