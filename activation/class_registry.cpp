/*
 * Maps a class ID to the DllGetClassObject entry of its in-process server through one cache per
 * process. Find answers from the hash map while a 100 ms trust window is open and the process-wide
 * registry generation still equals the one the map was built on. Otherwise Resolve takes a
 * registry snapshot and lets Revalidate clear the map for a newer generation and reopen the
 * window. Only on a miss does it read the InprocServer32 default value and load the server. A new
 * answer is stored only if no newer generation replaced the map in the meantime.
 */
#include "class_registry.h"

#include <time.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "guid_text.h"
#include "registry_file.h"
#include "server_library.h"

namespace zo {

namespace {

// How long a checked registry is trusted without looking at the file again.
constexpr int64_t kTrustMilliseconds = 100;

// The coarse clock is read in user space, without a system call.
int64_t CoarseMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // For example, 3 s and 250000000 ns give 3250 ms.
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

struct GuidKey {
    uint64_t low, high;
    explicit GuidKey(const GUID& guid) {
        static_assert(sizeof(GUID) == 2 * sizeof(uint64_t));
        std::memcpy(&low, &guid, sizeof low);
        std::memcpy(&high, reinterpret_cast<const unsigned char*>(&guid) + sizeof low, sizeof high);
    }
    bool operator==(const GuidKey&) const = default;
};

struct GuidKeyHash {
    size_t operator()(const GuidKey& key) const {
        // The high half is multiplied before the xor so that its bits spread across the word
        // instead of only flipping those of the low half.
        return static_cast<size_t>(key.low ^ (key.high * 0x9E3779B97F4A7C15ull));
    }
};

class ClassCache {
public:
    HRESULT Find(const CLSID& clsid, PFN_DllGetClassObject* entry) {
        // Checked before any lock is taken, from atomics only.
        if (IsTrusted()) {
            std::shared_lock lock(mutex_);
            const auto it = entries_.find(GuidKey(clsid));
            if (it != entries_.end()) {
                *entry = it->second;
                return S_OK;
            }
        }
        return Resolve(clsid, entry);
    }

private:
    bool IsTrusted() const {
        return CoarseMilliseconds() < trustedUntil_.load(std::memory_order_acquire) &&
               RegistryGeneration() == generation_.load(std::memory_order_acquire);
    }

    HRESULT Resolve(const CLSID& clsid, PFN_DllGetClassObject* entry) {
        RegistrySnapshot snapshot;
        if (const HRESULT hr = ReadRegistry(&snapshot); FAILED(hr)) return hr;
        if (Revalidate(snapshot.generation, clsid, entry)) return S_OK;
        // The path is looked up outside the lock, in the snapshot's own tree, which the shared
        // pointer keeps alive.
        const std::string path = ServerPath(*snapshot.tree, clsid);
        if (path.empty()) return REGDB_E_CLASSNOTREG;
        if (const HRESULT hr = LoadServerEntry(path, entry); FAILED(hr)) return hr;
        std::unique_lock lock(mutex_);
        // A thread that revalidated against a newer registry in the meantime has cleared the map,
        // and storing this answer would bring back a stale one.
        if (generation_.load(std::memory_order_relaxed) == snapshot.generation)
            entries_.insert_or_assign(GuidKey(clsid), *entry);
        return S_OK;
    }

    // Forgets every answer when the registry changed since they were given; true when the
    // class is still known afterwards.
    bool Revalidate(uint64_t generation, const CLSID& clsid, PFN_DllGetClassObject* entry) {
        std::unique_lock lock(mutex_);
        const uint64_t current = generation_.load(std::memory_order_relaxed);
        // A thread that read the registry before another one's newer read leaves it be.
        if (generation < current) return false;
        if (generation > current) {
            entries_.clear();
            generation_.store(generation, std::memory_order_release);
        }
        // Even an unchanged generation reopens the 100 ms window, counted from now.
        trustedUntil_.store(CoarseMilliseconds() + kTrustMilliseconds, std::memory_order_release);
        const auto it = entries_.find(GuidKey(clsid));
        if (it == entries_.end()) return false;
        *entry = it->second;
        return true;
    }

    static std::string ServerPath(const RegistryTree& tree, const CLSID& clsid) {
        // The default value (empty name) of CLSID\{GUID}\InprocServer32 names the server; a
        // missing key or value yields an empty path.
        const RegistryKey* key = tree.Find("CLSID\\" + GuidToText(clsid) + "\\InprocServer32");
        const std::string* path = key ? key->FindValue("") : nullptr;
        return path ? *path : std::string();
    }

    std::shared_mutex mutex_;
    std::unordered_map<GuidKey, PFN_DllGetClassObject, GuidKeyHash> entries_;
    std::atomic<int64_t> trustedUntil_{0};
    std::atomic<uint64_t> generation_{0};
};

ClassCache& Cache() {
    static ClassCache cache;
    return cache;
}

}  // namespace

HRESULT FindClassEntry(const CLSID& clsid, PFN_DllGetClassObject* entry) {
    return Cache().Find(clsid, entry);
}

}  // namespace zo
