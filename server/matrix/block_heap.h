// The heap of a shared matrix: first-fit blocks inside a named shared-memory area, taken
// back with coalescing, growing by committing more of the area's reserve. Its bookkeeping
// lives in the shared memory itself and refers to other area memory only by offsets from
// the view's start, so a process that maps the area at another address reads the same heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap.h"

namespace zo {

// The memory a block heap lives in: a view whose front part is committed, inside a reserve
// that can be committed further in whole units.
class zoHeapReserve {
public:
    virtual char* View() const = 0;
    virtual uint64_t CommitUnit() const = 0;
    virtual uint64_t Committed() const = 0;
    virtual uint64_t MaximumSize() const = 0;
    // The bytes mapped at View(): nothing beyond is ever touched, whatever the control
    // data says.
    virtual uint64_t ViewSize() const = 0;
    // Commits `bytes` more at View() + Committed(); false when the reserve or the memory
    // runs out.
    virtual bool CommitMore(uint64_t bytes) = 0;
    // False for a reader's read-only view: its heap never writes.
    virtual bool Writable() const = 0;
    // Called whenever the heap takes a block back, before the block can be handed out
    // again: readers learn from it that what they found may be gone.
    virtual void BlockReleased() {}

protected:
    ~zoHeapReserve() = default;
};

// The heap's format in shared memory (little-endian 64-bit words; offsets from the view).
struct BlockHeapControl {
    uint64_t total;      // bytes the heap manages, counted from the start of this record
    uint64_t firstFree;  // offset of the first free block, 0 when none
};
struct FreeBlockHeader {
    uint64_t size;  // the whole block, header included
    uint64_t next;  // offset of the next free block (ascending), 0 at the end
};
// A block in use keeps, where a free block keeps its link, a mark made from its own offset:
// a pointer into the middle of a block, into foreign memory, or to a block already freed
// does not carry it.
struct UsedBlockHeader {
    uint64_t size;
    uint64_t mark;
};
inline constexpr uint64_t kBlockHeader = sizeof(UsedBlockHeader);
inline constexpr uint64_t kBlockAlign = 8;
// A smaller remainder is not split off: a free block of just its header holds nothing.
inline constexpr uint64_t kMinSplit = kBlockHeader + kBlockAlign;
inline constexpr uint64_t kUsedMarkBase = 0x5A4F'B10C'0000'0000ull;
inline uint64_t UsedMark(uint64_t blockOffset) { return kUsedMarkBase ^ blockOffset; }

class CzoBlockHeap final : public zoHeap {
public:
    // The control data lies at `controlOffset` in the owner's view. With `format` set the
    // heap is laid out afresh over `size` bytes from there; without it (a process that
    // connects to an existing area) nothing in the shared memory is touched.
    CzoBlockHeap(zoHeapReserve* owner, uint64_t controlOffset, bool format, uint64_t size);

    void* Alloc(size_t size) override;
    // Refuses, with a log line and no change, any pointer that is not a block in use here.
    void Free(void* block) override;
    size_t BlockSize(const void* block) const override;
    void Reset() override;
    size_t LargestBlock() const override;
    size_t TotalBytes() const override;
    void AddRegion(void* address, size_t size) override;
    // Inside the blocks as the control data gives them now: a reader checks every offset
    // the creator wrote before it follows one.
    bool Spans(uint64_t offset, size_t bytes) const override;

    uint64_t ControlOffset() const { return controlOffset_; }
    // The end of the managed bytes as the control data gives it (read with acquire order,
    // for a process that reads while the creator grows the heap).
    uint64_t ManagedEnd() const;

private:
    BlockHeapControl* Control() const;
    template <class Header>
    Header* At(uint64_t offset) const {
        return reinterpret_cast<Header*>(Base() + offset);
    }
    void* FirstFit(uint64_t need);
    bool Grow(uint64_t need);
    bool IsUsedBlock(uint64_t offset) const;
    void Format(uint64_t total);
    void CountAllocation(uint64_t blockOffset, uint64_t handedOut);
    void CountRelease(uint64_t blockOffset, uint64_t blockSize);

    zoHeapReserve* owner_;
    uint64_t controlOffset_;
};

}  // namespace zo
