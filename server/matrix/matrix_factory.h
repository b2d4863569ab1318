// ZoMatrixFactory: the one object that builds an empty matrix of a given element type. It is
// built with the module and never destroyed; its reference count never moves.
#pragma once

#include "UlvorinZO.h"
#include "component.h"

namespace zo {

class ZoMatrixFactory final : public zoObject<IzoMatrixFactory, IPersist> {
public:
    explicit ZoMatrixFactory(const char16_t* name);

    const CLSID& ClassId() const override { return CLSID_ZoMatrixFactory; }
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetClassID(CLSID* clsid) override;

    HRESULT Create(int32_t type, IzoMatrix** matrix) override;
};

// Set when the module is built.
extern IzoMatrixFactory* g_matrixFactory;

// The module's hooks: build the singleton, and hand it out from its class factory.
void BuildMatrixFactory();
HRESULT CreateMatrixFactory(REFIID iid, void** out);

}  // namespace zo
