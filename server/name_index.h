// Finds the records of a list by name, without regard to case, in constant time. A list only
// grows or is cleared whole and never renames a record, so the index keeps the record's own
// name pointer and number.
#pragma once

#include <cstdint>

namespace zo {

class zoNameIndex {
public:
    zoNameIndex() = default;
    ~zoNameIndex() { Clear(); }
    zoNameIndex(const zoNameIndex&) = delete;
    zoNameIndex& operator=(const zoNameIndex&) = delete;

    // Enters record `number` under `name`, which must stay valid until Clear; a null name
    // is not entered. When memory runs out the index stops answering (Usable() false).
    void Add(const char16_t* name, int32_t number);
    void Clear();
    bool Usable() const { return !broken_; }
    // The lowest number entered under `name`, or -1.
    int32_t Find(const char16_t* name) const;

private:
    struct Slot {
        uint32_t hash;
        int32_t number;
        const char16_t* name;  // null: a free slot
    };

    bool Grow();
    void Place(const Slot& slot);

    Slot* slots_ = nullptr;  // tracked
    uint32_t capacity_ = 0;  // a power of two, or 0
    uint32_t used_ = 0;
    bool broken_ = false;
};

}  // namespace zo
