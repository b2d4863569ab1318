// The named shared memory, view and block heap of one shared matrix. The creator lays the
// area out and fills it; readers map it read-only and take nothing on trust: every word
// they read from it is checked before it is used.
#pragma once

#include <cstdint>
#include <memory>

#include "UlvorinZO.h"
#include "block_heap.h"
#include "matrix_header.h"
#include "shared_memory.h"

namespace zo {

// The words at the start of every area (little-endian 64-bit), then the matrix header, then
// the heap's control data and its blocks.
struct SharedAreaWords {
    uint64_t headerOffset;   // kSharedHeaderOffset
    uint64_t controlOffset;  // kSharedControlOffset
    uint64_t dataRoot;       // a sparse matrix's node array, 0 when none
    uint64_t releases;       // counts the blocks the creator gave back
};
inline constexpr uint64_t kSharedHeaderOffset = sizeof(SharedAreaWords);
inline constexpr uint64_t kSharedControlOffset = kSharedHeaderOffset + sizeof(zoMatrixHeader);

class zoSharedArea final : public zoHeapReserve {
public:
    // Areas live in tracked memory; a failed allocation gives null, not an exception.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    zoSharedArea() = default;
    ~zoSharedArea();
    zoSharedArea(const zoSharedArea&) = delete;
    zoSharedArea& operator=(const zoSharedArea&) = delete;

    // Reserves `maxSize` bytes under the name, commits the first unit and lays the area
    // out, with the header still unpublished (type 0). A failure is kept as the error.
    void Create(const char16_t* name, uint64_t maxSize, uint64_t commitUnit);
    // Maps the area read-only and checks its layout; the header is taken as a snapshot.
    void Connect(const char16_t* name);
    // The pending error code, cleared by reading it.
    HRESULT TakeError();

    bool IsReader() const { return !memory_.IsCreator(); }
    // The shared-memory object's name ("/ulvorinzo." and the escaped matrix name).
    const std::string& ObjectName() const { return memory_.ObjectName(); }
    CzoBlockHeap* Heap() const { return heap_.get(); }
    // The header in the area. A creator fills a staged header first and publishes it.
    zoMatrixHeader* Header() const;
    zoMatrixHeader* StagedHeader() { return &staged_; }
    // Copies the staged header into the area, the element type last, so that a reader
    // never finds a type over a half-written header.
    void Publish();
    // A reader's copy of the creator's header, taken when it connected or refreshed.
    zoMatrixHeader* Snapshot() { return &snapshot_; }
    // Whether the creator has given any block back, or changed the header's type or data,
    // since the snapshot was taken: what the reader found may be gone, and it must refresh
    // before it reads.
    bool Stale() const;
    // The words Stale reads, with the snapshot's values, for a check without a call; nothing
    // to watch for a creator or an area without a view.
    SharedWatch Watch() const;
    // Takes the snapshot afresh; false (with an empty snapshot) when the creator's header
    // is unpublished or does not hold together.
    bool Refresh();
    // The data root: an offset into the area, or 0.
    uint64_t DataRoot() const;
    void SetDataRoot(uint64_t offset);

    // zoHeapReserve
    char* View() const override { return memory_.View(); }
    uint64_t CommitUnit() const override { return commitUnit_; }
    uint64_t Committed() const override { return memory_.Committed(); }
    uint64_t MaximumSize() const override { return maxSize_; }
    uint64_t ViewSize() const override { return memory_.MappedSize(); }
    bool CommitMore(uint64_t bytes) override;
    bool Writable() const override { return memory_.IsCreator(); }
    void BlockReleased() override;

private:
    SharedAreaWords* Words() const { return reinterpret_cast<SharedAreaWords*>(memory_.View()); }
    bool LayoutHolds() const;
    uint64_t Releases() const;

    SharedMemory memory_;
    HRESULT error_ = S_OK;
    uint64_t commitUnit_ = 0;
    uint64_t maxSize_ = 0;
    bool counted_ = false;
    std::unique_ptr<CzoBlockHeap> heap_;
    zoMatrixHeader staged_{};
    zoMatrixHeader snapshot_{};
    uint64_t snapshotReleases_ = 0;
};

class zoMatrix;
// A reader's matrix before it reads: when the creator has given blocks back since the
// matrix connected, the matrix connects again to what the header says now (or is left
// without elements, when the header is being rewritten). S_OK when nothing changed.
HRESULT RefreshSharedMatrix(zoMatrix& matrix);

}  // namespace zo
