// The header record of a matrix, kept in the memory of the matrix's heap. In a shared
// matrix it lies inside the shared area, so its layout is a format between processes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "UlvorinZO.h"

namespace zo {

struct zoMatrixHeader {
    // The element type of the kind that wrote the header (the byte kind writes
    // ZO_MT_BYTE | ZO_MT_LONG); a kind's GetType may differ.
    int32_t type;
    // The dimension count and the sizes; as one record it also serves as the clip size of a
    // matrix that has none of its own.
    zoIndex shape;
    // The writer's heap base and the writer's address of the elements: a process that maps
    // the same memory elsewhere finds the elements at its own base + (data - heapBase).
    uint64_t heapBase;
    uint64_t dataAddress;
};
static_assert(sizeof(zoMatrixHeader) == 56 && offsetof(zoMatrixHeader, heapBase) == 40);

// What a reader of a shared matrix watches before every read: the creator's count of
// blocks given back, and the header's type and data address, each beside the value the
// reader last saw. Any change means the reader must catch up before it reads.
struct SharedWatch {
    const uint64_t* releases = nullptr;  // null: nothing to watch
    const int32_t* type = nullptr;
    const uint64_t* dataAddress = nullptr;
    uint64_t releasesSeen = 0;
    int32_t typeSeen = 0;
    uint64_t dataAddressSeen = 0;

    bool Changed() const {
        return __atomic_load_n(releases, __ATOMIC_ACQUIRE) != releasesSeen ||
               __atomic_load_n(type, __ATOMIC_ACQUIRE) != typeSeen ||
               __atomic_load_n(dataAddress, __ATOMIC_ACQUIRE) != dataAddressSeen;
    }
};

// The largest byte size of an element block: it must cross a stream's int32 block length
// and the tracked allocator's int32 statistics.
constexpr int64_t kMaxMatrixBytes = INT32_MAX;

// The element count of a shape, or -1 when the shape is not one a matrix can hold: more
// than ZO_MAX_DIMS dimensions, a negative size, or an element block (count x elementBytes
// + extraBytes) above kMaxMatrixBytes. A negative dimension count is a shape without
// dimensions.
int64_t CheckedElementCount(const zoIndex& sizes, size_t elementBytes, size_t extraBytes);

}  // namespace zo
