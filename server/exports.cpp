// The four entry points of the in-process server.
#include "UlvorinZO.h"
#include "module.h"
#include "registration.h"

#define ZO_EXPORT extern "C" __attribute__((visibility("default")))

// Hands out the shared class factory for iid; an unknown class or one without a factory gives
// CLASS_E_CLASSNOTAVAILABLE.
ZO_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const zo::ClassEntry* entry = zo::Module().Find(clsid);
    if (!entry || !entry->factory) return CLASS_E_CLASSNOTAVAILABLE;
    return entry->factory->QueryInterface(iid, out);
}

ZO_EXPORT HRESULT DllCanUnloadNow() {
    zo::zoModule& module = zo::Module();
    // Any server lock from LockServer or any live count keeps the module loaded; for example
    // lockCount 1 gives S_FALSE.
    if (module.lockCount.load() >= 1 || module.liveCount.load() >= 1) return S_FALSE;
    return S_OK;
}

ZO_EXPORT HRESULT DllRegisterServer() {
    zo::zoModule& module = zo::Module();
    // Stops at the first class that fails with SELFREG_E_CLASS, leaving earlier classes registered
    // and the type library unregistered.
    for (int i = 0; i < module.EntryCount(); ++i)
        if (!zo::RegisterClassEntry(module.Entry(i), module.Path())) return SELFREG_E_CLASS;
    zo::RegisterTypeLibrary(module);
    return S_OK;
}

ZO_EXPORT HRESULT DllUnregisterServer() {
    zo::zoModule& module = zo::Module();
    // Every class is removed and the result is always S_OK.
    for (int i = 0; i < module.EntryCount(); ++i) zo::UnregisterClassEntry(module.Entry(i));
    zo::UnregisterTypeLibrary(module);
    return S_OK;
}
