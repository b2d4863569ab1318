// The iterators of one matrix: numbered walks over its linear positions. A number is a key
// into the matrix's own table, never an address, so a number the matrix did not hand out is
// simply not found.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "UlvorinZO.h"

namespace zo {

struct zoIterator {
    int64_t next = 0;     // the position at which the walk goes on
    int64_t last = 0;     // the element count when the iterator was made
    int64_t current = 0;  // the position last visited
    // The index of the position last handed out (over the whole matrix), from which the
    // next one is found by counting on instead of dividing; -1 while there is none.
    int64_t indexed = -1;
    zoIndex index{};
    uint32_t shape = 0;  // the matrix's shape when `index` was made
};

class zoIteratorTable {
public:
    // The new iterator's number, never 0.
    int32_t Add(int64_t last);
    bool Remove(int32_t number);
    zoIterator* Find(int32_t number) {
        for (auto& entry : entries_)
            if (entry.first == number) return &entry.second;
        return nullptr;
    }

private:
    std::vector<std::pair<int32_t, zoIterator>> entries_;
    int32_t nextNumber_ = 1;
};

}  // namespace zo
