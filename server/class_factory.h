// The class object that every class of the map shares; classes differ only in the
// function that builds their objects.
#pragma once

#include <atomic>

#include "module.h"

namespace zo {

class zoClassFactory final : public IClassFactory {
public:
    // A factory with one reference, owned by the object map; null when memory runs out.
    static zoClassFactory* Make(CreateFunction create);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT LockServer(int lock) override;

private:
    explicit zoClassFactory(CreateFunction create) : create_(create) {}
    ~zoClassFactory() = default;

    std::atomic<int32_t> refCount_{1};
    CreateFunction create_;
};

}  // namespace zo
