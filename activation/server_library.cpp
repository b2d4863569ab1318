#include "server_library.h"

#include <dlfcn.h>

#include <mutex>
#include <unordered_map>

namespace zo {

namespace {

std::mutex g_mutex;
std::unordered_map<std::string, PFN_DllGetClassObject> g_entries;

PFN_DllGetClassObject FindLoaded(const std::string& path) {
    std::lock_guard lock(g_mutex);
    const auto it = g_entries.find(path);
    return it == g_entries.end() ? nullptr : it->second;
}

}  // namespace

HRESULT LoadServerEntry(const std::string& path, PFN_DllGetClassObject* entry) {
    *entry = FindLoaded(path);
    if (*entry) return S_OK;
    // Loaded without the lock held: a server's initialisation may itself activate classes.
    // A second dlopen of the same library only returns the same handle.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return CO_E_DLLNOTFOUND;
    void* symbol = dlsym(library, "DllGetClassObject");
    if (!symbol) return CO_E_ERRORINDLL;
    *entry = reinterpret_cast<PFN_DllGetClassObject>(symbol);
    std::lock_guard lock(g_mutex);
    g_entries.emplace(path, *entry);
    return S_OK;
}

}  // namespace zo
