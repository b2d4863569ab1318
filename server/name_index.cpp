/*
 * A hash table with open addressing and linear probing, keyed by case-folded names; each slot
 * holds the caller's own name pointer, so nothing is copied. The table is kept at most half full
 * and grows by doubling from 16. When an allocation fails it empties itself and refuses further
 * adds until Clear.
 */
#include "name_index.h"

#include <cstring>

#include "case_fold.h"
#include "tracked_memory.h"

namespace zo {

namespace {

uint32_t HashNoCase(const char16_t* name) {
    uint32_t hash = 2166136261u;
    // Each unit is folded before it is mixed in, so names that differ only in case hash alike and
    // end up in the same probe run.
    for (; *name; ++name) hash = (hash ^ FoldCase(*name)) * 16777619u;
    return hash;
}

bool EqualNoCase(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b)) return false;
    return *a == *b;
}

}  // namespace

void zoNameIndex::Clear() {
    TrackedFree(slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
    broken_ = false;
}

void zoNameIndex::Place(const Slot& slot) {
    // capacity_ is a power of two, so the mask acts as the modulo, and the walk always ends
    // because the table is never more than half full.
    uint32_t i = slot.hash & (capacity_ - 1);
    while (slots_[i].name) i = (i + 1) & (capacity_ - 1);
    slots_[i] = slot;
}

bool zoNameIndex::Grow() {
    const uint32_t capacity = capacity_ ? capacity_ * 2 : 16;
    if (capacity == 0 || capacity > (1u << 30)) return false;
    auto* slots = static_cast<Slot*>(TrackedAlloc(sizeof(Slot) * capacity));
    if (!slots) return false;
    std::memset(static_cast<void*>(slots), 0, sizeof(Slot) * capacity);
    Slot* old = slots_;
    const uint32_t oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].name) Place(old[i]);
    TrackedFree(old);
    return true;
}

void zoNameIndex::Add(const char16_t* name, int32_t number) {
    if (!name || broken_) return;
    // At most half full, so that a search meets a free slot soon.
    if ((used_ + 1) * 2 > capacity_ && !Grow()) {
        // Clear resets broken_, so it has to run before broken_ is set.
        Clear();
        broken_ = true;
        return;
    }
    Place(Slot{HashNoCase(name), number, name});
    ++used_;
}

int32_t zoNameIndex::Find(const char16_t* name) const {
    if (!name || !capacity_) return -1;
    const uint32_t hash = HashNoCase(name);
    int32_t found = -1;
    // Records of the same name (a stream may hold them) lie in one run of slots.
    for (uint32_t i = hash & (capacity_ - 1); slots_[i].name; i = (i + 1) & (capacity_ - 1)) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && EqualNoCase(slot.name, name) && (found < 0 || slot.number < found))
            found = slot.number;
    }
    return found;
}

}  // namespace zo
