// Named shared memory: one object per shared matrix, found by the matrix's name. The creator
// reserves the whole object once and commits it piece by piece, so that a full memory file
// system shows up as an allocation error instead of a bus error on first touch. Readers map
// it read-only. Every process that holds the object keeps a shared flock on it, so a name
// whose creator died can be recognised (nobody holds it) and taken over.
#pragma once

#include <cstdint>
#include <string>

#include "UlvorinZO.h"

namespace zo {

// Every object name starts with this, so the system's objects never meet anybody else's.
inline constexpr char kSharedNamePrefix[] = "/ulvorinzo.";

// The object name for a matrix name: the prefix and the name in UTF-8, with '%' and '/'
// escaped as %25 and %2F. False (and `out` untouched) for a null, empty, ill-formed
// (unpaired surrogate) or over-long name.
bool SharedObjectName(const char16_t* name, std::string& out);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { Close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object with `maxSize` bytes reserved (nothing committed yet) and maps it
    // writable. ZO_ERR_BAD_PARAM for a refused name, ZO_ERR_REPNAME when another live
    // process holds the name, ZO_ERR_NOMEMORY when it cannot be reserved or mapped.
    HRESULT Create(const char16_t* name, uint64_t maxSize);
    // Maps an existing object read-only. ZO_ERR_BAD_PARAM for a refused name,
    // ZO_ERR_NOTFOUND when no object has the name (or it is being taken over),
    // ZO_ERR_NOMEMORY when it cannot be mapped.
    HRESULT Open(const char16_t* name);
    // Creator only: makes the first `bytes` of the object usable (whole pages are
    // allocated, never lazily). ZO_ERR_NOMEMORY when the memory file system is full or the
    // size passes the reserve; ZO_ERR_ACCESS for a reader.
    HRESULT CommitTo(uint64_t bytes);
    // Unmaps and closes; the creator removes the name first.
    void Close();

    bool IsOpen() const { return view_ != nullptr; }
    bool IsCreator() const { return creator_; }
    char* View() const { return view_; }
    // The mapped size: the reserve as the object had it when it was opened.
    uint64_t MappedSize() const { return mapped_; }
    uint64_t Committed() const { return committed_; }
    const std::string& ObjectName() const { return objectName_; }

private:
    HRESULT MapObject(int fd, uint64_t size, bool writable);

    int fd_ = -1;
    char* view_ = nullptr;
    uint64_t mapped_ = 0;
    uint64_t committed_ = 0;
    bool creator_ = false;
    std::string objectName_;
};

// Removes a name whatever holds it; for cleaning up after tests and tools.
void RemoveSharedObject(const char16_t* name);

}  // namespace zo
