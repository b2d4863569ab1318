// The activation layer: the component object model's binary rules (result codes, GUIDs,
// IUnknown, class factories) and the calls that find, load and create in-process servers
// through the class registry file.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(ZO_ACTIVATION_BUILD)
#define ZO_ACTIVATION_API __attribute__((visibility("default")))
#else
#define ZO_ACTIVATION_API
#endif

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = static_cast<HRESULT>(0x80040151u);
constexpr HRESULT REGDB_E_KEYMISSING = static_cast<HRESULT>(0x80040152u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004015Fu);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline constexpr GUID GUID_NULL{};

// {00000000-0000-0000-C000-000000000046}, {00000001-...}, {0000010C-...}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Interfaces are abstract structs with their slots in the system's order; no virtual
// destructor, so that the table holds exactly the named slots.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(int lock) = 0;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The four entry points an in-process server exports.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

// Length of a GUID's text in braces, with its terminator: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
constexpr int ZO_GUID_TEXT_LENGTH = 39;

extern "C" {

ZO_ACTIVATION_API HRESULT CoInitialize(void* reserved);
ZO_ACTIVATION_API void CoUninitialize();

ZO_ACTIVATION_API HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void* reserved,
                                           REFIID iid, void** out);
ZO_ACTIVATION_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context,
                                           REFIID iid, void** out);

ZO_ACTIVATION_API HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
ZO_ACTIVATION_API HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
// The ProgID comes in memory from CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
ZO_ACTIVATION_API HRESULT ProgIDFromCLSID(REFCLSID clsid, char16_t** progId);
// Writes "{XXXXXXXX-...}" with its terminator; returns the characters written including the
// terminator, or 0 when the buffer is too small.
ZO_ACTIVATION_API int StringFromGUID2(REFGUID guid, char16_t* buffer, int capacity);

ZO_ACTIVATION_API void* CoTaskMemAlloc(size_t size);
ZO_ACTIVATION_API void CoTaskMemFree(void* memory);

// The class registry (in place of HKEY_CLASSES_ROOT). Paths are narrow (UTF-8) key paths
// joined with backslashes, compared without regard to case. A null value name is the key's
// default value. Each call is one atomic change of the registry file.
ZO_ACTIVATION_API HRESULT ZoRegCreateKey(const char* keyPath);
ZO_ACTIVATION_API HRESULT ZoRegSetValue(const char* keyPath, const char* valueName,
                                        const char* value);
// Copies a value (with its terminator) into buffer; REGDB_E_KEYMISSING when the key or
// the value does not exist, E_OUTOFMEMORY when the buffer is too small.
ZO_ACTIVATION_API HRESULT ZoRegQueryValue(const char* keyPath, const char* valueName,
                                          char* buffer, size_t capacity);
// Deletes a key that has no subkeys; REGDB_E_KEYMISSING when absent, E_ACCESSDENIED when it
// still has subkeys.
ZO_ACTIVATION_API HRESULT ZoRegDeleteKey(const char* keyPath);
// The registry file in use: ZO_REGISTRY, else $XDG_CONFIG_HOME/ulvorinzo/registry, else
// ~/.config/ulvorinzo/registry. Returns the number of bytes the full path needs with its
// terminator (copied only when it fits), or 0 when not even a home folder is known.
ZO_ACTIVATION_API size_t ZoRegistryPath(char* buffer, size_t capacity);

}  // extern "C"
