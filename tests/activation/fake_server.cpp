// The fake server registers itself through the registry calls exactly as a real one does.
#include "fake_server.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// The number of FakeObjects alive and the net count of LockServer calls; DllCanUnloadNow answers
// S_OK only when both are zero.
std::atomic<int> g_liveObjects{0};
std::atomic<int> g_locks{0};

// A reference-counted object answering IUnknown and IFakeValue. It deletes itself and lowers
// g_liveObjects when its last reference is released.
class FakeObject final : public IFakeValue {
public:
    explicit FakeObject(int32_t value) : value_(value) { ++g_liveObjects; }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Any other interface leaves *out null and takes no reference.
        if (iid != IID_IUnknown && iid != IID_IFakeValue) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IFakeValue*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            --g_liveObjects;
            delete this;
        }
        return left;
    }
    int32_t Value() override { return value_; }

private:
    // Starts at zero, so the creator takes the first reference.
    std::atomic<ULONG> references_{0};
    int32_t value_;
};

// One factory per class for the life of the process, as real servers keep them.
class FakeFactory final : public IClassFactory {
public:
    explicit FakeFactory(int32_t value) : value_(value) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    // Release never deletes, because the factories are static objects; the count starts at 1 for
    // that static reference.
    ULONG Release() override { return --references_; }
    // The outer unknown argument is not looked at. AddRef brings the new object to 1, a successful
    // QueryInterface to 2, and the Release back to 1, held by the caller. If QueryInterface fails,
    // the Release takes it to 0 and deletes it.
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        auto* object = new FakeObject(value_);
        object->AddRef();
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT LockServer(int lock) override {
        // Each nonzero lock adds one and each zero removes one.
        g_locks += lock ? 1 : -1;
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
    int32_t value_;
};

FakeFactory g_gadgetFactory(1);
FakeFactory g_widgetFactory(2);

struct ClassEntry {
    const CLSID* clsid;
    const char* progId;
    const char* independentProgId;
};
// The two classes that registration writes and DllGetClassObject serves.
constexpr ClassEntry kClasses[] = {
    {&CLSID_FakeGadget, kFakeGadgetProgId, kFakeGadgetIndependentProgId},
    {&CLSID_FakeWidget, kFakeWidgetProgId, kFakeWidgetIndependentProgId},
};

std::string ClsidText(const CLSID& clsid) {
    char16_t wide[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(clsid, wide, ZO_GUID_TEXT_LENGTH);
    // Narrows the braced UTF-16 GUID text to chars, dropping the terminator.
    return std::string(wide, wide + ZO_GUID_TEXT_LENGTH - 1);
}

std::string LibraryPath() {
    Dl_info info{};
    // dladdr on a variable defined in this library names the file it was loaded from; an empty
    // path comes back if that fails.
    if (dladdr(reinterpret_cast<void*>(&g_liveObjects), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

bool SetKey(const std::string& path, const char* name, const std::string& value) {
    return SUCCEEDED(ZoRegSetValue(path.c_str(), name, value.c_str()));
}

void Unregister(const ClassEntry& entry) {
    const std::string independent = entry.independentProgId;
    const std::string progId = entry.progId;
    const std::string clsidKey = "CLSID\\" + ClsidText(*entry.clsid);
    // Each key is deleted by path, with subkeys listed before their parents. Results are not
    // checked, so keys that are already missing do no harm.
    for (const std::string& key :
         {independent + "\\CurVer", independent + "\\CLSID", independent, progId + "\\CLSID", progId,
          clsidKey + "\\ProgID", clsidKey + "\\VersionIndependentProgID",
          clsidKey + "\\InprocServer32", clsidKey})
        ZoRegDeleteKey(key.c_str());
}

bool Register(const ClassEntry& entry, const std::string& library) {
    // Keys left from an earlier registration are removed before writing.
    Unregister(entry);
    const std::string clsid = ClsidText(*entry.clsid);
    const std::string independent = entry.independentProgId;
    const std::string progId = entry.progId;
    const std::string clsidKey = "CLSID\\" + clsid;
    // The && chain stops at the first write that fails and reports false; keys written before it
    // stay.
    return SetKey(progId, nullptr, "") && SetKey(progId + "\\CLSID", nullptr, clsid) &&
           SetKey(independent, nullptr, "") && SetKey(independent + "\\CurVer", nullptr, progId) &&
           SetKey(independent + "\\CLSID", nullptr, clsid) && SetKey(clsidKey, nullptr, "") &&
           SetKey(clsidKey + "\\ProgID", nullptr, progId) &&
           SetKey(clsidKey + "\\VersionIndependentProgID", nullptr, independent) &&
           SetKey(clsidKey + "\\InprocServer32", nullptr, library) &&
           SetKey(clsidKey + "\\InprocServer32", "ThreadingModel", "Both");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the two known CLSIDs map to a factory; anything else answers CLASS_E_CLASSNOTAVAILABLE
    // with *out already null.
    FakeFactory* factory = clsid == CLSID_FakeGadget   ? &g_gadgetFactory
                           : clsid == CLSID_FakeWidget ? &g_widgetFactory
                                                       : nullptr;
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    // The static factory is handed out through QueryInterface, which adds a reference for the
    // caller and refuses interfaces other than IUnknown and IClassFactory.
    return factory->QueryInterface(iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return g_liveObjects.load() > 0 || g_locks.load() > 0 ? S_FALSE : S_OK;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    // Lets tests make registration fail without touching the registry.
    if (std::getenv(kFakeFailRegistration)) return SELFREG_E_CLASS;
    const std::string library = LibraryPath();
    // Stops at the first class that fails, keeping the classes already written.
    for (const ClassEntry& entry : kClasses)
        if (!Register(entry, library)) return SELFREG_E_CLASS;
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    // Always answers S_OK, since Unregister ignores the result of each delete.
    for (const ClassEntry& entry : kClasses) Unregister(entry);
    return S_OK;
}

}  // extern "C"
