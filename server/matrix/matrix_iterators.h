// The iterators of one matrix: numbered walks over its linear positions. A number is a key
// into the matrix's own table, never an address, so a number the matrix did not hand out is
// simply not found.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zo {

struct zoIterator {
    int64_t next = 0;     // the position at which the walk goes on
    int64_t last = 0;     // the element count when the iterator was made
    int64_t current = 0;  // the position last visited
};

class zoIteratorTable {
public:
    // The new iterator's number, never 0.
    int32_t Add(int64_t last);
    bool Remove(int32_t number);
    zoIterator* Find(int32_t number);

private:
    std::vector<std::pair<int32_t, zoIterator>> entries_;
    int32_t nextNumber_ = 1;
};

}  // namespace zo
