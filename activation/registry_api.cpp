// The exported calls on the class registry.
#include <cstring>

#include "registry_file.h"

namespace {

// A null value name reads as empty, which addresses the key's default value.
std::string_view ValueName(const char* name) { return name ? std::string_view(name) : std::string_view(); }

}  // namespace

extern "C" {

HRESULT ZoRegCreateKey(const char* keyPath) {
    if (!keyPath) return E_POINTER;
    if (!zo::IsValidKeyPath(keyPath)) return E_INVALIDARG;
    // Always S_OK, so the file is rewritten even when the key already existed.
    return zo::ChangeRegistry([&](zo::RegistryTree& tree) {
        tree.Create(keyPath);
        return S_OK;
    });
}

HRESULT ZoRegSetValue(const char* keyPath, const char* valueName, const char* value) {
    if (!keyPath || !value) return E_POINTER;
    if (!zo::IsValidKeyPath(keyPath)) return E_INVALIDARG;
    return zo::ChangeRegistry([&](zo::RegistryTree& tree) {
        // Missing keys along the path are created, and an existing value of that name is replaced.
        tree.Create(keyPath).SetValue(ValueName(valueName), value);
        return S_OK;
    });
}

HRESULT ZoRegQueryValue(const char* keyPath, const char* valueName, char* buffer, size_t capacity) {
    if (!keyPath || !buffer) return E_POINTER;
    // Emptied at once, so that each failure below leaves an empty string when there is room.
    if (capacity > 0) buffer[0] = '\0';
    if (!zo::IsValidKeyPath(keyPath)) return E_INVALIDARG;
    zo::RegistrySnapshot snapshot;
    if (const HRESULT hr = zo::ReadRegistry(&snapshot); FAILED(hr)) return hr;
    const zo::RegistryKey* key = snapshot.tree->Find(keyPath);
    const std::string* value = key ? key->FindValue(ValueName(valueName)) : nullptr;
    if (!value) return REGDB_E_KEYMISSING;
    // The terminator needs one more byte: "Both" fits a capacity of 5, while 4 gives
    // E_OUTOFMEMORY.
    if (value->size() >= capacity) return E_OUTOFMEMORY;
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return S_OK;
}

HRESULT ZoRegDeleteKey(const char* keyPath) {
    if (!keyPath) return E_POINTER;
    if (!zo::IsValidKeyPath(keyPath)) return E_INVALIDARG;
    // Delete's REGDB_E_KEYMISSING or E_ACCESSDENIED comes back as is, and then nothing is written.
    return zo::ChangeRegistry([&](zo::RegistryTree& tree) { return tree.Delete(keyPath); });
}

size_t ZoRegistryPath(char* buffer, size_t capacity) {
    const std::string path = zo::ResolveRegistryPath();
    if (path.empty()) {
        if (buffer && capacity > 0) buffer[0] = '\0';
        return 0;
    }
    if (buffer && capacity > path.size())
        std::memcpy(buffer, path.c_str(), path.size() + 1);
    else if (buffer && capacity > 0)
        buffer[0] = '\0';
    // The size needed, terminator included, is returned whatever the buffer. A 30-character path
    // gives 31, and a smaller capacity gets an empty string.
    return path.size() + 1;
}

}  // extern "C"
