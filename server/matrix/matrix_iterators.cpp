#include "matrix_iterators.h"

#include <algorithm>
#include <cstdint>

namespace zo {

int32_t zoIteratorTable::Add(int64_t last) {
    // Numbers are not reused while the counter lasts, so a deleted number stays unknown.
    auto following = [](int32_t n) { return n == INT32_MAX ? 1 : n + 1; };
    while (Find(nextNumber_)) nextNumber_ = following(nextNumber_);
    const int32_t number = nextNumber_;
    nextNumber_ = following(number);
    entries_.push_back({number, zoIterator{0, last, 0, -1, {}, 0}});
    return number;
}

bool zoIteratorTable::Remove(int32_t number) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [number](auto& e) { return e.first == number; });
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

}  // namespace zo
