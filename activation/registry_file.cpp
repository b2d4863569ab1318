/*
 * Finds the per-user registry file and keeps one parsed copy of it per process in RegistryCache,
 * whose single mutex guards every read and change. Read stats the path and reparses only when the
 * path or the file's identity moved. Change takes an flock on a lock file beside the registry,
 * reads the file afresh, applies the caller's edit, then writes, syncs and renames a temporary
 * file into place. Both end in Publish, which installs the tree and draws a fresh value from the
 * process-wide generation counter that other caches compare against.
 */
#include "registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "registry_format.h"

namespace zo {

namespace {

// Nobody's registry is this large; a bigger file is damaged, not read into memory.
constexpr off_t kMaxRegistrySize = 64 << 20;

// Owns one descriptor and closes it on destruction or reset; release hands it over without
// closing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// What tells one version of the file from another: a rewrite always makes a new inode.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;

    // Times are kept in nanoseconds, so 5 s and 7 ns give 5000000007; any field that differs makes
    // the cache reparse.
    static FileIdentity Of(const struct stat& st) {
        return {true,
                st.st_dev,
                st.st_ino,
                st.st_size,
                int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
    }
    bool operator==(const FileIdentity&) const = default;
};

std::string HomeFolder() {
    // A non-empty HOME wins. Otherwise the password database entry of the real user is read into a
    // 16 KiB buffer, and the result is empty when neither gives a folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

HRESULT StatIdentity(const std::string& path, FileIdentity* identity) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        *identity = FileIdentity::Of(st);
        return S_OK;
    }
    *identity = FileIdentity{};
    // A missing file or folder reports no file and S_OK, so a registry not yet written reads as
    // empty; other stat errors fail.
    return errno == ENOENT || errno == ENOTDIR ? S_OK : REGDB_E_READREGDB;
}

HRESULT ReadAll(int fd, off_t size, std::string* text) {
    // The buffer is sized from fstat. If the file turns out shorter, reading stops at its end and
    // the text is cut to what was read.
    text->assign(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < text->size()) {
        const ssize_t n = read(fd, text->data() + done, text->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return REGDB_E_READREGDB;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    text->resize(done);
    return S_OK;
}

// Reads and parses the file; its identity is taken from the very descriptor read.
HRESULT LoadFile(const std::string& path, RegistryTree* tree, FileIdentity* identity) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        *identity = FileIdentity{};
        *tree = RegistryTree{};
        return errno == ENOENT || errno == ENOTDIR ? S_OK : REGDB_E_READREGDB;
    }
    struct stat st {};
    // Anything that is not a regular file, or is over the size limit, fails before memory is taken
    // for it.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRegistrySize)
        return REGDB_E_READREGDB;
    *identity = FileIdentity::Of(st);
    std::string text;
    if (const HRESULT hr = ReadAll(fd.get(), st.st_size, &text); FAILED(hr)) return hr;
    return ParseRegistry(text, tree);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // Syncing the folder makes the rename itself durable; errors here are ignored.
    FileDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) fsync(fd.get());
}

// Readers see either the old file or the new one, never a part of either.
HRESULT ReplaceFile(const std::string& path, const std::string& text, FileIdentity* identity) {
    // The temporary sits in the registry's own folder, so the rename stays within one file system.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return REGDB_E_WRITEREGDB;
    struct stat st {};
    // The identity is taken from the written descriptor, so it matches the inode renamed into
    // place and the next Read's stat finds nothing changed.
    const bool written = fchmod(fd.get(), 0644) == 0 && WriteAll(fd.get(), text) &&
                         fsync(fd.get()) == 0 && fstat(fd.get(), &st) == 0;
    // Any failure removes the temporary and leaves the old registry as it was.
    if (!written || close(fd.release()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return REGDB_E_WRITEREGDB;
    }
    SyncFolder(path);
    *identity = FileIdentity::Of(st);
    return S_OK;
}

HRESULT LockExclusive(const std::string& path, FileDescriptor* lock) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    // The lock lives in its own file because each rename replaces the registry's inode, and a lock
    // on that inode would guard the old file.
    FileDescriptor fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) return REGDB_E_WRITEREGDB;
    int result;
    // Blocks until other processes release the lock, which the descriptor handed to *lock holds
    // until it is closed.
    do result = flock(fd.get(), LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) return REGDB_E_WRITEREGDB;
    lock->reset(fd.release());
    return S_OK;
}

std::atomic<uint64_t> g_generation{1};

// The parsed file of one path as last seen, shared by every thread of the process.
class RegistryCache {
public:
    HRESULT Read(RegistrySnapshot* snapshot) {
        std::lock_guard lock(mutex_);
        const std::string path = ResolveRegistryPath();
        if (path.empty()) return REGDB_E_READREGDB;
        FileIdentity identity;
        if (const HRESULT hr = StatIdentity(path, &identity); FAILED(hr)) return hr;
        // Reparsed when the path resolves differently, when the file's identity moved, or when
        // nothing was loaded yet.
        if (path != path_ || identity != identity_ || !tree_) Reload(path);
        snapshot->tree = tree_;
        snapshot->generation = generation_;
        return loadResult_;
    }

    HRESULT Change(const std::function<HRESULT(RegistryTree&)>& change) {
        std::lock_guard lock(mutex_);
        const std::string path = ResolveRegistryPath();
        if (path.empty()) return REGDB_E_WRITEREGDB;
        FileDescriptor fileLock;
        // The mutex orders this process's threads and the file lock orders processes; both are
        // held from the read to the rename.
        if (const HRESULT hr = LockExclusive(path, &fileLock); FAILED(hr)) return hr;
        auto tree = std::make_shared<RegistryTree>();
        FileIdentity identity;
        // A damaged file is left alone rather than replaced by what could be parsed of it.
        if (const HRESULT hr = LoadFile(path, tree.get(), &identity); FAILED(hr)) return hr;
        // A missing file reads as an empty tree, so the first change creates the registry.
        const HRESULT result = change(*tree);
        if (result == S_OK) {
            if (const HRESULT hr = ReplaceFile(path, SerializeRegistry(*tree), &identity); FAILED(hr))
                return hr;
        }
        // The freshly read tree is published even after S_FALSE or a failing change, so this
        // process sees the latest file without reading it again.
        Publish(path, identity, std::move(tree), S_OK);
        return result;
    }

private:
    void Reload(const std::string& path) {
        auto tree = std::make_shared<RegistryTree>();
        FileIdentity identity;
        const HRESULT hr = LoadFile(path, tree.get(), &identity);
        // A file that cannot be read is remembered as such until it changes again.
        Publish(path, identity, FAILED(hr) ? std::make_shared<RegistryTree>() : std::move(tree), hr);
    }

    void Publish(const std::string& path, const FileIdentity& identity,
                 std::shared_ptr<RegistryTree> tree, HRESULT loadResult) {
        path_ = path;
        identity_ = identity;
        tree_ = std::move(tree);
        loadResult_ = loadResult;
        // fetch_add returns the old value: with the counter at 5, this tree gets 6, and the
        // counter reads 6 until the next publish.
        generation_ = g_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
    }

    std::mutex mutex_;
    std::string path_;
    FileIdentity identity_;
    std::shared_ptr<const RegistryTree> tree_;
    HRESULT loadResult_ = S_OK;
    uint64_t generation_ = 0;
};

RegistryCache& Cache() {
    static RegistryCache cache;
    return cache;
}

}  // namespace

std::string ResolveRegistryPath() {
    // Any non-empty ZO_REGISTRY is used as it stands, even a relative path.
    if (const char* explicitPath = std::getenv("ZO_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    // Only an absolute base folder counts.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/ulvorinzo/registry";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config/ulvorinzo/registry";
}

HRESULT ReadRegistry(RegistrySnapshot* snapshot) { return Cache().Read(snapshot); }

HRESULT ChangeRegistry(const std::function<HRESULT(RegistryTree&)>& change) {
    return Cache().Change(change);
}

uint64_t RegistryGeneration() { return g_generation.load(std::memory_order_acquire); }

}  // namespace zo
