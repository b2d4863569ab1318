// The interfaces every component shares.
#pragma once

#include "zo_types.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// The base interface of every component: its class, and a name that it owns.
struct IzoComponent : IPersist {
    virtual void SetName(const char16_t* name) = 0;
    // The component's own string, or null; valid until the next SetName. Never freed by the caller.
    virtual const char16_t* GetName() = 0;
};

// Read and write permission, set and read as one integer (ZO_ACCESS_*).
struct IzoAccessControl : IUnknown {
    virtual HRESULT SetFlags(int32_t flags) = 0;
    virtual int32_t GetFlags() = 0;
};

// The conversion formats and defaults a component uses for text.
struct IzoSupportsStringConversion : IUnknown {
    virtual HRESULT SetConversionStrings(zoConvertStrings* strings) = 0;
    virtual HRESULT GetConversionStrings(zoConvertStrings* strings) = 0;
    virtual HRESULT ClearConversionStrings() = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
