// The cell: one value that is empty, a boolean, a long, a double, a string or a component.
#pragma once

#include "zo_component.h"

// The type a cell reports for a component stored with SetAsAnyComponent.
constexpr int32_t ZO_ANY_COMPONENT = 0xFFF0;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Reads convert between the simple kinds; reads and writes that the cell's access flags
// forbid give ZO_ERR_ACCESS. A null out-pointer gives ZO_ERR_BAD_PARAM.
struct IzoCell : IzoComponent {
    // The type mask: ZO_EMPTY, ZO_BOOLEAN, ZO_LONG, ZO_DOUBLE, ZO_STRING, or a component type.
    virtual HRESULT GetType(int32_t* type) = 0;
    virtual HRESULT GetAsBoolean(uint8_t* value) = 0;
    virtual HRESULT SetAsBoolean(uint8_t value) = 0;
    virtual HRESULT GetAsLong(int32_t* value) = 0;
    virtual HRESULT SetAsLong(int32_t value) = 0;
    virtual HRESULT GetAsDouble(double* value) = 0;
    virtual HRESULT SetAsDouble(double value) = 0;
    // The cell's own text (its string, or the text it made of another kind), valid until the
    // cell next changes or is asked again; the caller never frees it. Null when empty.
    virtual HRESULT GetAsString(const char16_t** value) = 0;
    // The cell keeps its own copy; null makes the cell empty.
    virtual HRESULT SetAsString(const char16_t* value) = 0;
    // The component with a reference when the cell's type holds every bit of `type`; else
    // null, S_OK and the last-error text 103.
    virtual HRESULT GetAsComponent(int32_t type, IzoComponent** value) = 0;
    // `type` must hold ZO_COMPONENT; a null value makes the cell empty.
    virtual HRESULT SetAsComponent(int32_t type, IzoComponent* value) = 0;
    // Any component with a reference; for a simple value null, S_OK and the last-error text 102.
    virtual HRESULT GetAsAnyComponent(IzoComponent** value) = 0;
    virtual HRESULT SetAsAnyComponent(IzoComponent* value) = 0;
    // Takes over the other cell's type and value (a copy of its string, a reference to its
    // component); a null cell changes nothing.
    virtual HRESULT Copy(IzoCell* cell) = 0;
    // S_FALSE (1) when empty, S_OK when a value is there.
    virtual HRESULT IsEmpty() = 0;
    virtual HRESULT Clear() = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
