// The chunked array in heap memory that other processes may map: its bookkeeping sits in
// a control block inside the heap, and the chunk table and the chunks are reached by offsets
// from the heap's base. A reader attaches to the creator's control block and only reads;
// every offset and count it reads is checked against the heap before it is followed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "heap.h"

namespace zo {

void CountArrayUp();
void CountArrayDown();

// The control block's format in the heap (little-endian).
struct SharedArrayControl {
    uint64_t tableOffset;  // the chunk table, 0 while there is none
    int32_t count;
    int32_t capacity;      // slots of the chunk table
    int32_t chunkLength;   // elements a chunk
    int32_t reserved;
};

// Names the creator's control block that a reader's array attaches to.
struct SharedArrayAt {
    uint64_t controlOffset;
};

template <class T>
class zoSharedDynArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements in shared memory are plain data");

public:
    // The creator's array: a fresh control block from `heap` (status -1 and nothing else
    // without a heap, or when the control block cannot be allocated).
    explicit zoSharedDynArray(zoHeap* heap, int32_t chunkLength = 2048) : heap_(heap) {
        CountArrayUp();
        if (!heap_) return;
        control_ = static_cast<SharedArrayControl*>(heap_->Alloc(sizeof(SharedArrayControl)));
        if (!control_) return;
        control_->tableOffset = 0;
        control_->count = 0;
        control_->capacity = 1;
        control_->chunkLength = chunkLength < 1 ? 1 : chunkLength;
        control_->reserved = 0;
        status_ = 0;
    }
    // A reader's array over the creator's control block at `controlOffset`: nothing in the
    // heap is written, now or at destruction.
    zoSharedDynArray(zoHeap* heap, SharedArrayAt at) : heap_(heap), attached_(true) {
        CountArrayUp();
        if (heap_ && Inside(at.controlOffset, sizeof(SharedArrayControl)) &&
            at.controlOffset % alignof(SharedArrayControl) == 0) {
            control_ = reinterpret_cast<SharedArrayControl*>(heap_->Base() + at.controlOffset);
            status_ = 0;
        }
    }
    ~zoSharedDynArray() {
        if (!attached_ && control_) {
            Clear();
            heap_->Free(control_);
        }
        CountArrayDown();
    }
    zoSharedDynArray(const zoSharedDynArray&) = delete;
    zoSharedDynArray& operator=(const zoSharedDynArray&) = delete;

    // 0, or -1 for an array without a heap or control block (every access then yields null).
    int32_t Status() const { return status_; }
    bool IsAttached() const { return attached_; }
    uint64_t ControlOffset() const { return control_ ? heap_->ToOffset(control_) : 0; }

    int32_t GetSize() const { return control_ ? Load(control_->count) : 0; }
    int32_t ChunkLength() const { return control_ ? control_->chunkLength : 0; }
    int32_t Capacity() const { return control_ ? control_->capacity : 0; }
    bool HasTable() const { return control_ && Load64(control_->tableOffset) != 0; }

    // Element i, or null outside the array (and, for a reader, wherever the creator's
    // bookkeeping points outside the heap).
    T* At(int32_t i) const {
        if (!control_ || i < 0) return nullptr;
        const uint64_t tableOffset = Load64(control_->tableOffset);
        const int32_t count = Load(control_->count);
        const int32_t chunkLength = control_->chunkLength;
        if (!tableOffset || i >= count || chunkLength < 1) return nullptr;
        const int32_t chunk = i / chunkLength;
        if (attached_ && (chunk >= control_->capacity || !Inside(tableOffset, sizeof(uint64_t) * (uint64_t(chunk) + 1))))
            return nullptr;
        const uint64_t chunkOffset = Table(tableOffset)[chunk];
        if (attached_ && !Inside(chunkOffset, sizeof(T) * uint64_t(chunkLength))) return nullptr;
        return reinterpret_cast<T*>(heap_->Base() + chunkOffset) + i % chunkLength;
    }
    const T* ConstAt(int32_t i) const { return At(i); }

    // Appends n elements (their bytes are what the chunk held) and returns the number of
    // the first; -1 when memory runs out or the array is a reader's, the array unchanged.
    int32_t Add(int32_t n) {
        if (!control_ || attached_ || n < 0 || n > INT32_MAX - control_->count) return -1;
        const int32_t old = control_->count;
        const int32_t count = old + n;
        const int32_t chunkLength = control_->chunkLength;
        const int64_t chunksNeeded = int64_t{count} / chunkLength + 1;
        int64_t capacity = control_->capacity < 1 ? 1 : control_->capacity;
        while (capacity < chunksNeeded) capacity *= 2;
        if (capacity > INT32_MAX) return -1;

        const uint64_t oldTable = control_->tableOffset;
        const int32_t firstNew = oldTable ? old / chunkLength + 1 : 0;
        uint64_t* table = oldTable ? Table(oldTable) : nullptr;
        if (!oldTable || capacity != control_->capacity) {
            table = static_cast<uint64_t*>(heap_->Alloc(sizeof(uint64_t) * static_cast<size_t>(capacity)));
            if (!table) return -1;
            std::memset(table, 0, sizeof(uint64_t) * static_cast<size_t>(capacity));
            if (oldTable) std::memcpy(table, Table(oldTable), sizeof(uint64_t) * static_cast<size_t>(old / chunkLength + 1));
        }
        for (int32_t c = firstNew; c <= count / chunkLength; ++c) {
            void* chunk = heap_->Alloc(sizeof(T) * static_cast<size_t>(chunkLength));
            if (!chunk) {
                for (int32_t k = firstNew; k < c; ++k) heap_->Free(heap_->FromOffset(table[k]));
                if (!oldTable || table != Table(oldTable)) heap_->Free(table);
                else for (int32_t k = firstNew; k < c; ++k) table[k] = 0;
                return -1;
            }
            table[c] = heap_->ToOffset(chunk);
        }
        // The table and the chunks are complete before a reader can see the new count.
        if (oldTable && table != Table(oldTable)) heap_->Free(Table(oldTable));
        control_->capacity = static_cast<int32_t>(capacity);
        Store64(control_->tableOffset, heap_->ToOffset(table));
        Store(control_->count, count);
        return old;
    }

    // Frees every chunk and the table; count 0, capacity 1. A reader's array is left alone
    // (its owners refuse clearing a read-only matrix before it gets here).
    void Clear() {
        if (!control_ || attached_) return;
        const uint64_t tableOffset = control_->tableOffset;
        const int32_t lastChunk = control_->count / control_->chunkLength;
        // Count and table go first, so that a reader stops following them before the
        // blocks are given back.
        Store(control_->count, 0);
        Store64(control_->tableOffset, 0);
        if (tableOffset) {
            const uint64_t* table = Table(tableOffset);
            for (int32_t c = 0; c <= lastChunk; ++c) heap_->Free(heap_->FromOffset(table[c]));
            heap_->Free(Table(tableOffset));
        }
        control_->capacity = 1;
    }

private:
    uint64_t* Table(uint64_t offset) const { return reinterpret_cast<uint64_t*>(heap_->Base() + offset); }
    bool Inside(uint64_t offset, uint64_t length) const { return offset && heap_->Spans(offset, length); }
    static int32_t Load(const int32_t& word) {
        return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_acquire);
    }
    static uint64_t Load64(const uint64_t& word) {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_acquire);
    }
    static void Store(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value, std::memory_order_release); }
    static void Store64(uint64_t& word, uint64_t value) {
        std::atomic_ref<uint64_t>(word).store(value, std::memory_order_release);
    }

    zoHeap* heap_ = nullptr;
    SharedArrayControl* control_ = nullptr;
    int32_t status_ = -1;
    bool attached_ = false;
};

}  // namespace zo
