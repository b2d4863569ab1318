// Unique shared-memory names for tests, removed again however the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>

#include "shared_memory.h"
#include "utf16.h"

namespace zo::test {

class SharedName {
public:
    // The pid keeps names apart across processes and the static counter keeps them apart within
    // one, e.g. zotest.a.<pid>.0.
    explicit SharedName(const char* what = "t") {
        static std::atomic<int> counter{0};
        name_ = Utf8ToUtf16("zotest." + std::string(what) + "." + std::to_string(::getpid()) + "." +
                            std::to_string(counter++));
    }
    // Removes the object whether the test passed or returned early on a failed ASSERT. Copying is
    // deleted, so removal happens once.
    ~SharedName() { RemoveSharedObject(name_.c_str()); }
    SharedName(const SharedName&) = delete;
    SharedName& operator=(const SharedName&) = delete;

    const char16_t* get() const { return name_.c_str(); }
    std::string utf8() const { return Utf16ToUtf8(name_); }

private:
    std::u16string name_;
};

}  // namespace zo::test
