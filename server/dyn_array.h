// The growable array of the server: fixed-size elements kept in chunks reached through a
// table of chunk addresses, so that an element never moves while the array grows.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "log.h"
#include "tracked_memory.h"

namespace zo {

void CountArrayUp();
void CountArrayDown();

template <class T>
class zoDynArray {
public:
    zoDynArray(int32_t count = 0, int32_t chunkLength = 0, int32_t capacity = 0) {
        CountArrayUp();
        Init(count, chunkLength, capacity);
    }
    ~zoDynArray() {
        Clear();
        CountArrayDown();
    }
    zoDynArray(const zoDynArray&) = delete;
    zoDynArray& operator=(const zoDynArray&) = delete;

    // Sets the array up afresh (any old contents are cleared first). False when the first
    // chunks cannot be allocated; the array is then empty.
    bool Init(int32_t count, int32_t chunkLength, int32_t capacity) {
        Clear();
        if (count < 1) count = 0;
        if (chunkLength < 1) chunkLength = count;
        if (chunkLength < 1) chunkLength = 1;
        chunkLength_ = chunkLength;
        if (capacity < 1) capacity = chunkLength;
        if (capacity < count / chunkLength + 1) capacity = count / chunkLength + 1;
        capacity_ = capacity;
        return count == 0 || Add(count) == 0;
    }

    int32_t GetSize() const { return count_; }
    int32_t ChunkLength() const { return chunkLength_; }
    int32_t Capacity() const { return capacity_; }
    bool HasTable() const { return table_ != nullptr; }

    // Element i, or null outside the array.
    T* At(int32_t i) const {
        if (!table_ || i < 0 || i >= count_) return nullptr;
        return table_[i / chunkLength_] + i % chunkLength_;
    }
    T* ConstAt(int32_t i) const { return At(i); }

    // Appends n elements and returns the number of the first; -1 when memory runs out, with
    // the array as it was.
    int32_t Add(int32_t n) {
        if (n < 0 || n > INT32_MAX - count_) return -1;
        const int32_t old = count_;
        const int32_t newCount = count_ + n;
        const int64_t chunksNeeded = int64_t{newCount} / chunkLength_ + 1;
        int64_t capacity = capacity_ < 1 ? 1 : capacity_;
        while (capacity < chunksNeeded) capacity *= 2;
        if (capacity > INT32_MAX) return -1;
        const int32_t firstNewChunk = table_ ? old / chunkLength_ + 1 : 0;
        const int32_t lastChunk = newCount / chunkLength_;

        T** table = table_;
        if (!table_ || capacity != capacity_) {
            table = static_cast<T**>(TrackedAlloc(sizeof(T*) * static_cast<size_t>(capacity)));
            if (!table) return -1;
            std::memset(table, 0, sizeof(T*) * static_cast<size_t>(capacity));
            if (table_) std::memcpy(table, table_, sizeof(T*) * static_cast<size_t>(old / chunkLength_ + 1));
        }
        for (int32_t c = firstNewChunk; c <= lastChunk; ++c) {
            table[c] = MakeChunk();
            if (!table[c]) {
                for (int32_t k = firstNewChunk; k < c; ++k) FreeChunk(table[k]);
                if (table != table_) TrackedFree(table);
                else for (int32_t k = firstNewChunk; k < c; ++k) table[k] = nullptr;
                return -1;
            }
        }
        if (table != table_) TrackedFree(table_);
        table_ = table;
        capacity_ = static_cast<int32_t>(capacity);
        count_ = newCount;
        return old;
    }

    // Frees every chunk and the table; the capacity stays.
    void Clear() {
        if (table_) {
            for (int32_t c = 0; c <= count_ / chunkLength_; ++c) FreeChunk(table_[c]);
            TrackedFree(table_);
        }
        table_ = nullptr;
        count_ = 0;
    }

private:
    T* MakeChunk() {
        T* chunk = static_cast<T*>(TrackedAlloc(sizeof(T) * static_cast<size_t>(chunkLength_)));
        if (!chunk) return nullptr;
        if constexpr (std::is_trivially_default_constructible_v<T>) {
            std::memset(static_cast<void*>(chunk), 0, sizeof(T) * static_cast<size_t>(chunkLength_));
        } else {
            for (int32_t i = 0; i < chunkLength_; ++i) new (chunk + i) T();
        }
        return chunk;
    }

    void FreeChunk(T* chunk) {
        if (!chunk) return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int32_t i = 0; i < chunkLength_; ++i) chunk[i].~T();
        TrackedFree(chunk);
    }

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t chunkLength_ = 1;
    T** table_ = nullptr;
};

}  // namespace zo
