/*
 * Manages one shared matrix's area. The creator reserves and commits named memory, writes the
 * leading words and a zeroed header, and builds a block heap over the rest. A reader maps the area
 * read-only, checks its layout and copies the header into a snapshot. The creator stages a header
 * and publishes it with the type stored last. Readers copy the header again whenever the release
 * counter or the type moves under them. Stale and Watch compare the live words with the snapshot
 * so that a reader knows when to call Refresh.
 */
#include "shared_area.h"

#include <atomic>
#include <cstring>

#include "tracked_memory.h"

namespace zo {

namespace {

uint64_t LoadAcquire(const uint64_t& word) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_acquire);
}

int32_t LoadType(const zoMatrixHeader& header) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(header.type)).load(std::memory_order_acquire);
}

// Adds a signed byte delta to the reserved total and lifts the peak when the total passes it; the
// destructor passes the negated maximum size.
void AddReserved(int64_t bytes) {
    const int32_t reserved =
        g_memoryStats.sharedBytesReserved.load(std::memory_order_relaxed) + static_cast<int32_t>(bytes);
    g_memoryStats.sharedBytesReserved.store(reserved, std::memory_order_relaxed);
    if (reserved > g_memoryStats.peakSharedBytesReserved.load(std::memory_order_relaxed))
        g_memoryStats.peakSharedBytesReserved.store(reserved, std::memory_order_relaxed);
}

}  // namespace

void* zoSharedArea::operator new(size_t size) noexcept { return TrackedAlloc(size); }
void zoSharedArea::operator delete(void* block) noexcept { TrackedFree(block); }

// The heap is destroyed while the view it lies in is still mapped, before Close unmaps it.
zoSharedArea::~zoSharedArea() {
    heap_.reset();
    if (counted_) {
        Bump(g_memoryStats.sharedAreasCurrent, -1);
        AddReserved(-static_cast<int64_t>(maxSize_));
    }
    memory_.Close();
}

HRESULT zoSharedArea::TakeError() {
    const HRESULT error = error_;
    error_ = S_OK;
    return error;
}

void zoSharedArea::Create(const char16_t* name, uint64_t maxSize, uint64_t commitUnit) {
    // A zero unit becomes 1, and the maximum is raised to at least one unit: maxSize 100 with unit
    // 4096 reserves 4096.
    commitUnit_ = commitUnit ? commitUnit : 1;
    if (maxSize < commitUnit_) maxSize = commitUnit_;
    // A bad name can never be created: the same failure as any other refused creation.
    const HRESULT created = memory_.Create(name, maxSize);
    if (FAILED(created)) {
        error_ = created == ZO_ERR_REPNAME ? ZO_ERR_REPNAME : ZO_ERR_NOMEMORY;
        return;
    }
    maxSize_ = maxSize;
    counted_ = true;
    Bump(g_memoryStats.sharedAreasCurrent, 1);
    Bump(g_memoryStats.sharedAreasTotal, 1);
    AddReserved(static_cast<int64_t>(maxSize_));
    // The first commit must cover the words, the header and the heap's control block, or the heap
    // cannot be laid out.
    if (FAILED(memory_.CommitTo(commitUnit_)) || Committed() < kSharedControlOffset + sizeof(BlockHeapControl)) {
        error_ = ZO_ERR_NOMEMORY;
        return;
    }
    SharedAreaWords* words = Words();
    words->headerOffset = kSharedHeaderOffset;
    words->controlOffset = kSharedControlOffset;
    words->dataRoot = 0;
    words->releases = 0;
    std::memset(Header(), 0, sizeof(zoMatrixHeader));
    heap_.reset(new CzoBlockHeap(this, kSharedControlOffset, true, Committed() - kSharedControlOffset));
}

void zoSharedArea::Connect(const char16_t* name) {
    const HRESULT opened = memory_.Open(name);
    if (FAILED(opened)) {
        // Only a memory failure passes through; any other failure of Open is reported as not
        // found.
        error_ = opened == ZO_ERR_NOMEMORY ? ZO_ERR_NOMEMORY : ZO_ERR_NOTFOUND;
        return;
    }
    counted_ = true;
    Bump(g_memoryStats.sharedAreasCurrent, 1);
    Bump(g_memoryStats.sharedAreasTotal, 1);
    // Anything else under the name (another program's object, a truncated one, or one whose
    // creator is still laying it out) is refused before a word of it is followed.
    if (!LayoutHolds()) {
        error_ = ZO_ERR_BAD_PARAM;
        return;
    }
    heap_.reset(new CzoBlockHeap(this, kSharedControlOffset, false, 0));
    // A header that is unpublished or does not hold together fails the connection as a bad
    // parameter.
    if (heap_ && !Refresh()) error_ = ZO_ERR_BAD_PARAM;
}

bool zoSharedArea::LayoutHolds() const {
    const uint64_t mapped = memory_.MappedSize();
    if (!View() || mapped < kSharedControlOffset + sizeof(BlockHeapControl)) return false;
    const SharedAreaWords* words = Words();
    if (words->headerOffset != kSharedHeaderOffset || words->controlOffset != kSharedControlOffset) return false;
    const auto* control = reinterpret_cast<const BlockHeapControl*>(View() + kSharedControlOffset);
    const uint64_t total = LoadAcquire(control->total);
    // The heap's total must fit in the mapped bytes after the control block's offset (88): with
    // 4096 mapped, total lies between the control block's size and 4008.
    return total >= sizeof(BlockHeapControl) && total <= mapped - kSharedControlOffset;
}

zoMatrixHeader* zoSharedArea::Header() const {
    return View() ? reinterpret_cast<zoMatrixHeader*>(View() + kSharedHeaderOffset) : nullptr;
}

void zoSharedArea::Publish() {
    zoMatrixHeader* header = Header();
    if (!header || IsReader()) return;
    // Zeroing the type first makes a concurrent Refresh see an unpublished header and give up
    // instead of copying fields mid-change.
    std::atomic_ref<int32_t>(header->type).store(0, std::memory_order_relaxed);
    header->shape = staged_.shape;
    header->heapBase = staged_.heapBase;
    header->dataAddress = staged_.dataAddress;
    std::atomic_ref<int32_t>(header->type).store(staged_.type, std::memory_order_release);
}

uint64_t zoSharedArea::Releases() const { return View() ? LoadAcquire(Words()->releases) : 0; }

void zoSharedArea::BlockReleased() {
    if (IsReader() || !View()) return;
    std::atomic_ref<uint64_t> releases(Words()->releases);
    // Only the creator reaches this store, so a load and a store stand in for an increment.
    releases.store(releases.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool zoSharedArea::Stale() const {
    if (!IsReader() || !View()) return false;
    const zoMatrixHeader* header = Header();
    return Releases() != snapshotReleases_ || LoadType(*header) != snapshot_.type ||
           LoadAcquire(header->dataAddress) != snapshot_.dataAddress;
}

SharedWatch zoSharedArea::Watch() const {
    if (!IsReader() || !View()) return {};
    const zoMatrixHeader* header = Header();
    return {&Words()->releases, &header->type, &header->dataAddress,
            snapshotReleases_, snapshot_.type, snapshot_.dataAddress};
}

bool zoSharedArea::Refresh() {
    snapshot_ = zoMatrixHeader{};
    const zoMatrixHeader* header = Header();
    if (!header || !LayoutHolds()) return false;
    // A copy taken while the creator gave nothing back and with the type published holds
    // together; otherwise the creator is changing the header and the copy is dropped.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint64_t before = Releases();
        zoMatrixHeader copy{};
        copy.type = LoadType(*header);
        if (copy.type == 0) return false;
        std::memcpy(&copy.shape, &header->shape, sizeof copy.shape);
        copy.heapBase = header->heapBase;
        copy.dataAddress = header->dataAddress;
        // Orders the plain field copies before the second loads of the counter and type.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (Releases() == before && LoadType(*header) == copy.type) {
            // Shape {2,0} passes with hasElements false, so a zero data address is accepted.
            if (copy.shape.count < 0 || copy.shape.count > ZO_MAX_DIMS) return false;
            bool hasElements = copy.shape.count > 0;
            for (int k = 0; k < copy.shape.count; ++k) {
                if (copy.shape.values[k] < 0) return false;
                if (copy.shape.values[k] == 0) hasElements = false;
            }
            // Elements without an address: the creator has not placed them yet.
            if (hasElements && copy.dataAddress == 0) return false;
            snapshot_ = copy;
            snapshotReleases_ = before;
            return true;
        }
    }
    return false;
}

uint64_t zoSharedArea::DataRoot() const {
    if (!View()) return 0;
    const uint64_t root = LoadAcquire(Words()->dataRoot);
    // A root that does not lie inside the heap reads as 0, so a reader never follows it.
    return root && heap_ && heap_->Spans(root, 1) ? root : 0;
}

void zoSharedArea::SetDataRoot(uint64_t offset) {
    if (IsReader() || !View()) return;
    std::atomic_ref<uint64_t>(Words()->dataRoot).store(offset, std::memory_order_release);
}

bool zoSharedArea::CommitMore(uint64_t bytes) {
    // Subtracting before comparing avoids overflow: maxSize 8192 with 4096 committed refuses 4097
    // bytes.
    if (bytes > maxSize_ - Committed()) return false;
    return SUCCEEDED(memory_.CommitTo(Committed() + bytes));
}

}  // namespace zo
