// Initialisation per thread, activation of in-process classes and the ProgID conversions.
#include <cstring>

#include "class_registry.h"
#include "guid_text.h"
#include "registry_file.h"
#include "utf16.h"

namespace {

thread_local int t_initialisations = 0;

HRESULT GetClassObject(const CLSID& clsid, uint32_t context, REFIID iid, void** out) {
    if ((context & CLSCTX_INPROC_SERVER) == 0) return CLASS_E_CLASSNOTAVAILABLE;
    PFN_DllGetClassObject entry = nullptr;
    if (const HRESULT hr = zo::FindClassEntry(clsid, &entry); FAILED(hr)) return hr;
    return entry(clsid, iid, out);
}

// The default value of a key, or null.
const std::string* DefaultValue(const zo::RegistryTree& tree, const std::string& path) {
    const zo::RegistryKey* key = zo::IsValidKeyPath(path) ? tree.Find(path) : nullptr;
    return key ? key->FindValue("") : nullptr;
}

}  // namespace

extern "C" {

HRESULT CoInitialize(void*) { return ++t_initialisations == 1 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (t_initialisations > 0) --t_initialisations;
}

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void* reserved, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only this machine's in-process servers exist; there is no server to name.
    if (reserved) return E_INVALIDARG;
    return GetClassObject(clsid, context, iid, out);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // No server of this system can be aggregated; refusing beats handing out an object
    // that would ignore its outer object.
    if (outer) return CLASS_E_NOAGGREGATION;
    void* factory = nullptr;
    if (const HRESULT hr = GetClassObject(clsid, context, IID_IClassFactory, &factory); FAILED(hr))
        return hr;
    auto* classFactory = static_cast<IClassFactory*>(factory);
    const HRESULT hr = classFactory->CreateInstance(nullptr, iid, out);
    classFactory->Release();
    if (FAILED(hr)) *out = nullptr;
    return hr;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = GUID_NULL;
    if (!progId) return E_INVALIDARG;
    zo::RegistrySnapshot snapshot;
    if (const HRESULT hr = zo::ReadRegistry(&snapshot); FAILED(hr)) return hr;
    const std::string name = zo::Utf16ToUtf8(zo::View16(progId));
    // A ProgID is one key name; a backslash would reach into some other key's subkeys.
    if (!zo::IsValidKeyName(name) || !snapshot.tree->Find(name)) return CO_E_CLASSSTRING;
    const std::string* text = DefaultValue(*snapshot.tree, name + "\\CLSID");
    if (!text) return REGDB_E_CLASSNOTREG;
    return zo::TextToGuid(*text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, char16_t** progId) {
    if (!progId) return E_POINTER;
    *progId = nullptr;
    zo::RegistrySnapshot snapshot;
    if (const HRESULT hr = zo::ReadRegistry(&snapshot); FAILED(hr)) return hr;
    const std::string* name =
        DefaultValue(*snapshot.tree, "CLSID\\" + zo::GuidToText(clsid) + "\\ProgID");
    if (!name) return REGDB_E_CLASSNOTREG;
    const std::u16string text = zo::Utf8ToUtf16(*name);
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    *progId = copy;
    return S_OK;
}

}  // extern "C"
