/*
 * Manages a first-fit heap whose control record, free list and block headers live in the shared
 * view as offsets from Base(). Alloc rounds the request up and takes the first free block that
 * fits. Failing that, it lets Grow commit more reserve through AddRegion and searches again. Free
 * checks a pointer's mark and its place between its free-list neighbours, then coalesces it with
 * them. Only a writable owner changes anything, and ManagedEnd and Spans never look past
 * ViewSize().
 */
#include "block_heap.h"

#include <atomic>

#include "component.h"
#include "log.h"
#include "text_format.h"
#include "tracked_memory.h"

namespace zo {

namespace {

// RoundUp(20, 8) is 24.
uint64_t RoundUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }

// Larger requests could overflow the size arithmetic; no reserve is that large anyway.
constexpr uint64_t kLargestRequest = uint64_t{1} << 56;

// Traces only at debug level 3 or above with a log installed; the size is narrowed to int for the
// callers' %d.
void Trace(const char16_t* format, const void* address, uint64_t size) {
    if (DebugLevel() < 3 || !CurrentLog()) return;
    char16_t text[80];
    Format(text, 80, format, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)),
           static_cast<int>(size));
    LogMessage(nullptr, text);
}

}  // namespace

CzoBlockHeap::CzoBlockHeap(zoHeapReserve* owner, uint64_t controlOffset, bool format, uint64_t size)
    : zoHeap(owner->View()), owner_(owner), controlOffset_(controlOffset) {
    if (format) Format(size);
}

BlockHeapControl* CzoBlockHeap::Control() const { return At<BlockHeapControl>(controlOffset_); }

uint64_t CzoBlockHeap::ManagedEnd() const {
    const uint64_t total = std::atomic_ref<uint64_t>(Control()->total).load(std::memory_order_acquire);
    const uint64_t limit = owner_->ViewSize();
    // An end is used only when controlOffset_ + total stays within the mapped view, and the test
    // is ordered so the subtraction cannot wrap. With a 4096-byte view, controlOffset_ 64 and
    // total 5000, the heap is empty at 64.
    return controlOffset_ <= limit && total <= limit - controlOffset_ ? controlOffset_ + total : controlOffset_;
}

void CzoBlockHeap::Format(uint64_t total) {
    BlockHeapControl* control = Control();
    const uint64_t first = controlOffset_ + sizeof(BlockHeapControl);
    // One free block covers everything after the control record, but only if it is at least
    // kMinSplit (a 16-byte header plus 8). Total is stored last, with release order, so a reader
    // that sees it also sees the list.
    if (total >= sizeof(BlockHeapControl) + kMinSplit) {
        auto* block = At<FreeBlockHeader>(first);
        block->size = total - sizeof(BlockHeapControl);
        block->next = 0;
        control->firstFree = first;
    } else {
        control->firstFree = 0;
    }
    std::atomic_ref<uint64_t>(control->total).store(total, std::memory_order_release);
}

void CzoBlockHeap::Reset() {
    // Nothing happens on a read-only owner or when nothing past the control record is committed;
    // otherwise readers are warned, then every block is dropped.
    if (!owner_->Writable() || owner_->Committed() <= controlOffset_) return;
    owner_->BlockReleased();
    Format(owner_->Committed() - controlOffset_);
}

void* CzoBlockHeap::Alloc(size_t size) {
    if (size == 0 || !owner_->Writable()) return nullptr;
    void* block = nullptr;
    if (size <= kLargestRequest) {
        // The need includes the header: a 20-byte request rounds to 24 and needs 40 bytes.
        const uint64_t need = RoundUp(size, kBlockAlign) + kBlockHeader;
        block = FirstFit(need);
        if (!block && Grow(need)) block = FirstFit(need);
    }
    if (!block)
        LogError(nullptr, ZO_ERR_NOMEMORY,
                 u"Error allocating %lld bytes o shared memory. 0x%llX bytes reserved is too less for matrix data",
                 static_cast<long long>(size), static_cast<unsigned long long>(owner_->MaximumSize()));
    return block;
}

void* CzoBlockHeap::FirstFit(uint64_t need) {
    uint64_t* link = &Control()->firstFree;
    while (*link) {
        const uint64_t offset = *link;
        auto* block = At<FreeBlockHeader>(offset);
        // Ascending first fit: a 100-byte block asked for 40 leaves 60, which is split off in the
        // same list place. A 56-byte block leaves 16, under kMinSplit's 24, so all 56 bytes go out
        // and the header records them.
        if (block->size >= need) {
            const uint64_t remainder = block->size - need;
            uint64_t size = block->size;
            if (remainder >= kMinSplit) {
                auto* rest = At<FreeBlockHeader>(offset + need);
                rest->size = remainder;
                rest->next = block->next;
                *link = offset + need;
                size = need;
            } else {
                *link = block->next;
            }
            auto* used = reinterpret_cast<UsedBlockHeader*>(block);
            used->size = size;
            // The mark takes the free link's place, which is how Free tells a used block from a
            // freed or foreign pointer.
            used->mark = UsedMark(offset);
            CountAllocation(offset, size - kBlockHeader);
            return Base() + offset + kBlockHeader;
        }
        link = &block->next;
    }
    return nullptr;
}

// Commits enough whole units that the request fits: a free block that ends where the
// committed memory ends is joined by the new units, so only the shortfall is committed.
bool CzoBlockHeap::Grow(uint64_t need) {
    const uint64_t committed = owner_->Committed();
    uint64_t tail = 0;
    for (uint64_t offset = Control()->firstFree; offset; offset = At<FreeBlockHeader>(offset)->next) {
        const auto* block = At<FreeBlockHeader>(offset);
        // Only a last free block ending exactly at the committed end shortens the shortfall.
        // FirstFit has just failed, so this tail is smaller than need and need - tail cannot wrap.
        // Need 300, tail 100 and unit 4096 commit 4096 bytes.
        if (!block->next && offset + block->size == committed) tail = block->size;
    }
    const uint64_t unit = owner_->CommitUnit() ? owner_->CommitUnit() : 1;
    const uint64_t bytes = RoundUp(need - tail, unit);
    const uint64_t maximum = owner_->MaximumSize();
    // Ordered so committed + bytes cannot overflow.
    if (committed > maximum || bytes > maximum - committed) return false;
    if (!owner_->CommitMore(bytes)) return false;
    AddRegion(owner_->View() + committed, bytes);
    return true;
}

void CzoBlockHeap::AddRegion(void* address, size_t size) {
    if (!owner_->Writable()) return;
    const uint64_t offset = static_cast<uint64_t>(static_cast<char*>(address) - Base());
    uint64_t* link = &Control()->firstFree;
    FreeBlockHeader* last = nullptr;
    uint64_t lastOffset = 0;
    while (*link) {
        lastOffset = *link;
        last = At<FreeBlockHeader>(lastOffset);
        link = &last->next;
    }
    // A region adjoining the last free block extends it; any other region becomes the new last
    // block.
    if (last && lastOffset + last->size == offset) {
        last->size += size;
    } else {
        auto* block = At<FreeBlockHeader>(offset);
        block->size = size;
        block->next = 0;
        *link = offset;
    }
    std::atomic_ref<uint64_t> total(Control()->total);
    // Total grows only after the region is linked, with a release store, so another process's
    // ManagedEnd never reaches unlinked bytes.
    total.store(total.load(std::memory_order_relaxed) + size, std::memory_order_release);
}

bool CzoBlockHeap::IsUsedBlock(uint64_t offset) const {
    const uint64_t first = controlOffset_ + sizeof(BlockHeapControl);
    const uint64_t end = controlOffset_ + Control()->total;
    // Besides range and 8-byte alignment, the header must carry this offset's mark and a size that
    // is at least kMinSplit, in whole 8-byte units, and ends within the heap.
    if (offset < first || offset % kBlockAlign || offset >= end || end - offset < kBlockHeader) return false;
    const auto* used = At<UsedBlockHeader>(offset);
    return used->mark == UsedMark(offset) && used->size >= kMinSplit && used->size % kBlockAlign == 0 &&
           used->size <= end - offset;
}

void CzoBlockHeap::Free(void* block) {
    // A reader's heap belongs to the creator: it never gives anything back.
    if (!block || !owner_->Writable()) return;
    const auto address = reinterpret_cast<uintptr_t>(block);
    const auto base = reinterpret_cast<uintptr_t>(Base());
    // A pointer below base plus a header maps to offset 0, which lies before the first block, so
    // it is refused.
    const uint64_t offset = address >= base + kBlockHeader ? address - base - kBlockHeader : 0;
    bool valid = IsUsedBlock(offset);

    // The neighbours in the free list; the block must lie wholly between them.
    uint64_t* predecessorLink = &Control()->firstFree;
    FreeBlockHeader* predecessor = nullptr;
    uint64_t predecessorOffset = 0;
    const uint64_t size = valid ? At<UsedBlockHeader>(offset)->size : 0;
    // The freed block must lie between the last free block below it and the first at or after it,
    // overlapping neither.
    while (valid && *predecessorLink && *predecessorLink < offset) {
        predecessorOffset = *predecessorLink;
        predecessor = At<FreeBlockHeader>(predecessorOffset);
        predecessorLink = &predecessor->next;
    }
    const uint64_t successor = valid ? *predecessorLink : 0;
    if (valid && predecessor && predecessorOffset + predecessor->size > offset) valid = false;
    if (valid && successor && offset + size > successor) valid = false;
    if (!valid) {
        LogText(u"Invalid pointer passed to CzoBlockHeap::free");
        return;
    }

    // Readers are warned before the block is linked where Alloc could hand it out again.
    owner_->BlockReleased();
    auto* freed = At<FreeBlockHeader>(offset);
    // Successor first, then predecessor, so a block between two adjoining free blocks merges all
    // three into the predecessor.
    if (successor && offset + size == successor) {
        const auto* next = At<FreeBlockHeader>(successor);
        freed->size = size + next->size;
        freed->next = next->next;
    } else {
        freed->next = successor;
    }
    if (predecessor && predecessorOffset + predecessor->size == offset) {
        predecessor->size += freed->size;
        predecessor->next = freed->next;
    } else {
        *predecessorLink = offset;
    }
    CountRelease(offset, size);
}

bool CzoBlockHeap::Spans(uint64_t offset, size_t bytes) const {
    const uint64_t first = controlOffset_ + sizeof(BlockHeapControl);
    const uint64_t end = ManagedEnd();
    // Written as bytes <= end - offset so offset + bytes cannot overflow.
    return offset >= first && offset <= end && bytes <= end - offset;
}

size_t CzoBlockHeap::BlockSize(const void* block) const {
    if (!block) return 0;
    const auto* used = reinterpret_cast<const UsedBlockHeader*>(static_cast<const char*>(block) - kBlockHeader);
    // Usable bytes, header excluded: 40 - 16 = 24 for a 20-byte request.
    return used->size - kBlockHeader;
}

// Both walks stop at a link that does not lead forward inside the heap, so a heap that
// another process damaged cannot make them loop.
size_t CzoBlockHeap::LargestBlock() const {
    const uint64_t end = ManagedEnd();
    uint64_t largest = 0;
    for (uint64_t offset = Control()->firstFree, previous = 0; offset > previous && offset < end;
         previous = offset, offset = At<FreeBlockHeader>(offset)->next)
        if (At<FreeBlockHeader>(offset)->size > largest) largest = At<FreeBlockHeader>(offset)->size;
    return largest;
}

size_t CzoBlockHeap::TotalBytes() const {
    const uint64_t end = ManagedEnd();
    uint64_t total = 0;
    for (uint64_t offset = Control()->firstFree, previous = 0; offset > previous && offset < end;
         previous = offset, offset = At<FreeBlockHeader>(offset)->next)
        total += At<FreeBlockHeader>(offset)->size;
    return total;
}

void CzoBlockHeap::CountAllocation(uint64_t blockOffset, uint64_t handedOut) {
    // Counts only while object counting is on; bytesInUse gains the usable bytes and peakBytes
    // follows its highest value.
    if (!CountingObjects()) return;
    Bump(g_memoryStats.allocationsCurrent, 1);
    Bump(g_memoryStats.allocationsTotal, 1);
    const int32_t inUse = g_memoryStats.bytesInUse.load(std::memory_order_relaxed) + static_cast<int32_t>(handedOut);
    g_memoryStats.bytesInUse.store(inUse, std::memory_order_relaxed);
    if (inUse > g_memoryStats.peakBytes.load(std::memory_order_relaxed))
        g_memoryStats.peakBytes.store(inUse, std::memory_order_relaxed);
    if (DebugLevel() >= 3) [[unlikely]]
        Trace(u"@0x%8.8llx Allocated %d shared bytes", Base() + blockOffset, handedOut);
}

void CzoBlockHeap::CountRelease(uint64_t blockOffset, uint64_t blockSize) {
    if (!CountingObjects()) return;
    Bump(g_memoryStats.allocationsCurrent, -1);
    // Subtracts the size minus the header, matching what CountAllocation added for the same block.
    Bump(g_memoryStats.bytesInUse, -static_cast<int32_t>(blockSize - kBlockHeader));
    if (DebugLevel() >= 3) [[unlikely]]
        Trace(u"@0x%8.8llx Freed %d shared bytes", Base() + blockOffset, blockSize);
}

}  // namespace zo
