#include "shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace zo {

namespace {

// The longest file name the memory file system takes (the leading '/' is not part of it).
constexpr size_t kMaxObjectName = NAME_MAX + 1;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Closes a descriptor on every path out of a function that has not handed it on.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool SameObject(int fd, const std::string& objectName) {
    const int probe = ::shm_open(objectName.c_str(), O_RDONLY, 0);
    if (probe < 0) return false;
    struct stat a{}, b{};
    const bool same = ::fstat(fd, &a) == 0 && ::fstat(probe, &b) == 0 && a.st_dev == b.st_dev &&
                      a.st_ino == b.st_ino;
    ::close(probe);
    return same;
}

uint64_t ObjectSize(int fd) {
    struct stat st{};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A name whose object no process holds belongs to a creator that died: its object is
// removed so that the name can be created again. On success the old object stays open and
// exclusively locked in `held` until the new one is made, so that a second process taking
// over at the same moment cannot remove the new object by mistake.
bool TakeOverStale(const std::string& objectName, FdGuard& held) {
    FdGuard old(::shm_open(objectName.c_str(), O_RDONLY, 0));
    if (old.Get() < 0) return errno == ENOENT;  // vanished meanwhile: just try again
    if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    if (ObjectSize(old.Get()) == 0) {
        // A creator sets the size only after taking its lock: an object without a size may
        // be one that its creator has made this instant. Give it time to take the lock.
        ::flock(old.Get(), LOCK_UN);
        const timespec pause{0, 50'000'000};
        ::nanosleep(&pause, nullptr);
        if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    }
    if (!SameObject(old.Get(), objectName)) return false;
    ::shm_unlink(objectName.c_str());
    held.Reset(old.Release());
    return true;
}

}  // namespace

bool SharedObjectName(const char16_t* name, std::string& out) {
    if (!name || IsEmptyStr(name) || !*name) return false;
    std::string result = kSharedNamePrefix;
    for (const char16_t* p = name; *p; ++p) {
        char32_t c = *p;
        if (IsHighSurrogate(*p)) {
            if (!IsLowSurrogate(p[1])) return false;
            c = 0x10000 + ((char32_t{p[0]} - 0xD800) << 10) + (char32_t{p[1]} - 0xDC00);
            ++p;
        } else if (IsLowSurrogate(*p)) {
            return false;
        }
        if (c == U'/') result += "%2F";
        else if (c == U'%') result += "%25";
        else AppendUtf8(result, c);
        if (result.size() > kMaxObjectName) return false;
    }
    out = std::move(result);
    return true;
}

HRESULT SharedMemory::Create(const char16_t* name, uint64_t maxSize) {
    Close();
    std::string objectName;
    if (!SharedObjectName(name, objectName)) return ZO_ERR_BAD_PARAM;
    if (maxSize == 0 || maxSize > static_cast<uint64_t>(INT64_MAX)) return ZO_ERR_NOMEMORY;

    FdGuard stale(-1);
    FdGuard fd(-1);
    for (int attempt = 0; attempt < 2 && fd.Get() < 0; ++attempt) {
        fd.Reset(::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        if (fd.Get() >= 0) break;
        if (errno != EEXIST) return ZO_ERR_NOMEMORY;
        if (attempt == 1 || !TakeOverStale(objectName, stale)) return ZO_ERR_REPNAME;
    }
    if (fd.Get() < 0) return ZO_ERR_REPNAME;
    // The lock comes before the size, so that an object with a size always has a holder
    // while its creator lives.
    if (::flock(fd.Get(), LOCK_SH) != 0 || ::ftruncate(fd.Get(), static_cast<off_t>(maxSize)) != 0) {
        ::shm_unlink(objectName.c_str());
        return ZO_ERR_NOMEMORY;
    }
    const HRESULT mapped = MapObject(fd.Get(), maxSize, true);
    if (FAILED(mapped)) {
        ::shm_unlink(objectName.c_str());
        return mapped;
    }
    fd_ = fd.Release();
    creator_ = true;
    objectName_ = std::move(objectName);
    return S_OK;
}

HRESULT SharedMemory::Open(const char16_t* name) {
    Close();
    std::string objectName;
    if (!SharedObjectName(name, objectName)) return ZO_ERR_BAD_PARAM;
    FdGuard fd(::shm_open(objectName.c_str(), O_RDONLY, 0));
    if (fd.Get() < 0) return errno == ENOENT ? ZO_ERR_NOTFOUND : ZO_ERR_NOMEMORY;
    // Refused only while another process takes the name over: the object is going away.
    if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) return ZO_ERR_NOTFOUND;
    const HRESULT mapped = MapObject(fd.Get(), ObjectSize(fd.Get()), false);
    if (FAILED(mapped)) return mapped;
    fd_ = fd.Release();
    creator_ = false;
    objectName_ = std::move(objectName);
    return S_OK;
}

HRESULT SharedMemory::MapObject(int fd, uint64_t size, bool writable) {
    if (size == 0) {
        // An object without a size: mapped as nothing, which every layout check refuses.
        view_ = nullptr;
        mapped_ = 0;
        committed_ = 0;
        return writable ? ZO_ERR_NOMEMORY : S_OK;
    }
    void* view = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return ZO_ERR_NOMEMORY;
    view_ = static_cast<char*>(view);
    mapped_ = size;
    committed_ = 0;
    return S_OK;
}

HRESULT SharedMemory::CommitTo(uint64_t bytes) {
    if (!creator_ || fd_ < 0) return ZO_ERR_ACCESS;
    if (bytes > mapped_) return ZO_ERR_NOMEMORY;
    if (bytes <= committed_) return S_OK;
    // posix_fallocate gives the pages now, so that a full memory file system is an error
    // here rather than a bus error when the page is first written.
    if (::posix_fallocate(fd_, static_cast<off_t>(committed_), static_cast<off_t>(bytes - committed_)) != 0)
        return ZO_ERR_NOMEMORY;
    committed_ = bytes;
    return S_OK;
}

void SharedMemory::Close() {
    if (creator_ && fd_ >= 0 && SameObject(fd_, objectName_)) ::shm_unlink(objectName_.c_str());
    if (view_) ::munmap(view_, mapped_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    view_ = nullptr;
    mapped_ = 0;
    committed_ = 0;
    creator_ = false;
    objectName_.clear();
}

void RemoveSharedObject(const char16_t* name) {
    std::string objectName;
    if (SharedObjectName(name, objectName)) ::shm_unlink(objectName.c_str());
}

}  // namespace zo
