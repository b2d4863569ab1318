#include "class_factory.h"

#include <new>

#include "tracked_memory.h"

namespace zo {

zoClassFactory* zoClassFactory::Make(CreateFunction create) {
    void* memory = TrackedAlloc(sizeof(zoClassFactory));
    return memory ? new (memory) zoClassFactory(create) : nullptr;
}

HRESULT zoClassFactory::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG zoClassFactory::AddRef() { return static_cast<ULONG>(refCount_.fetch_add(1) + 1); }

ULONG zoClassFactory::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count > 0) return static_cast<ULONG>(count);
    this->~zoClassFactory();
    TrackedFree(this);
    return 0;
}

HRESULT zoClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // No class of this server can be aggregated; handing out a plain object to a caller that
    // asked for aggregation would break its identity rules.
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!create_) return CLASS_E_CLASSNOTAVAILABLE;
    return create_(iid, out);
}

HRESULT zoClassFactory::LockServer(int lock) {
    if (lock) Module().lockCount.fetch_add(1);
    else Module().lockCount.fetch_sub(1);
    return S_OK;
}

}  // namespace zo
