// The allocators through which a matrix keeps its header, elements and element texts. The
// same matrix code runs on private memory and on memory that other processes map at other
// addresses: whatever a matrix keeps inside heap memory refers to other heap memory by a
// 64-bit offset from the heap's base, never by an address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zo {

class zoHeap {
public:
    zoHeap(const zoHeap&) = delete;
    zoHeap& operator=(const zoHeap&) = delete;
    virtual ~zoHeap() = default;

    // Heaps live in tracked memory; a failed allocation gives null, not an exception.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The caller's bytes, or null.
    virtual void* Alloc(size_t size) = 0;
    // Null is allowed.
    virtual void Free(void* block) = 0;
    // The usable size of a block that Alloc returned; 0 for null.
    virtual size_t BlockSize(const void* block) const = 0;
    // Drops every block at once and formats the heap afresh.
    virtual void Reset() {}
    // Reports on the free memory; nothing depends on their values.
    virtual size_t LargestBlock() const = 0;
    virtual size_t TotalBytes() const = 0;
    // Memory newly made usable at `address` joins the heap.
    virtual void AddRegion(void* /*address*/, size_t /*size*/) {}

    // The address that every offset kept in this heap's memory is relative to.
    char* Base() const { return base_; }

    // Offset 0 stands for "none": it is never the offset of a block.
    uint64_t ToOffset(const void* address) const {
        return address ? static_cast<uint64_t>(static_cast<const char*>(address) - base_) : 0;
    }
    void* FromOffset(uint64_t offset) const { return offset ? base_ + offset : nullptr; }

    // Whether `bytes` bytes at `offset` lie inside the memory this heap manages. A matrix asks
    // before it uses an offset that another process wrote; private memory holds only offsets
    // the process wrote itself.
    virtual bool Spans(uint64_t /*offset*/, size_t /*bytes*/) const { return true; }

protected:
    explicit zoHeap(char* base) : base_(base) {}

private:
    char* base_;
};

// Private memory from the tracked allocator. Its base is 0, so an offset equals an address.
class zoLocalHeap final : public zoHeap {
public:
    zoLocalHeap() : zoHeap(nullptr) {}

    void* Alloc(size_t size) override;
    void Free(void* block) override;
    size_t BlockSize(const void* block) const override;
    // The C library reports only the free total and the releasable top of its heap; the top
    // stands in for the largest free block.
    size_t LargestBlock() const override;
    size_t TotalBytes() const override;
};

}  // namespace zo
