// ZoCell, the server's variant: one value that is empty, a boolean, a long, a double, a
// string or a component, with conversions between the simple kinds, access flags, its own
// conversion strings and its text and binary stream forms.
#pragma once

#include "UlvorinZO.h"
#include "component.h"
#include "own_convert_strings.h"
#include "typed_value.h"

namespace zo {

class ZoCell final
    : public zoComponentObject<IzoCell, IzoAccessControl, IzoSupportsStreaming, IzoSupportsStringConversion> {
public:
    ZoCell();
    ~ZoCell() override;

    const CLSID& ClassId() const override { return CLSID_ZoCell; }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoCell
    HRESULT GetType(int32_t* type) override;
    HRESULT GetAsBoolean(uint8_t* value) override;
    HRESULT SetAsBoolean(uint8_t value) override;
    HRESULT GetAsLong(int32_t* value) override;
    HRESULT SetAsLong(int32_t value) override;
    HRESULT GetAsDouble(double* value) override;
    HRESULT SetAsDouble(double value) override;
    HRESULT GetAsString(const char16_t** value) override;
    HRESULT SetAsString(const char16_t* value) override;
    HRESULT GetAsComponent(int32_t type, IzoComponent** value) override;
    HRESULT SetAsComponent(int32_t type, IzoComponent* value) override;
    HRESULT GetAsAnyComponent(IzoComponent** value) override;
    HRESULT SetAsAnyComponent(IzoComponent* value) override;
    HRESULT Copy(IzoCell* cell) override;
    HRESULT IsEmpty() override;
    HRESULT Clear() override;

    // IzoAccessControl
    HRESULT SetFlags(int32_t flags) override;
    int32_t GetFlags() override;

    // IzoSupportsStreaming
    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) override;
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) override;
    HRESULT GetExtraInfo(char16_t** extra) override;

    // IzoSupportsStringConversion
    HRESULT SetConversionStrings(zoConvertStrings* strings) override;
    HRESULT GetConversionStrings(zoConvertStrings* strings) override;
    HRESULT ClearConversionStrings() override;

    // The server's own view of the value, without access checks (lists store and stream
    // their cells' values this way).
    int32_t Type() const { return type_; }
    int32_t LongValue() const { return value_.asLong; }
    double DoubleValue() const { return value_.asDouble; }
    const char16_t* StringValue() const { return type_ == ZO_STRING ? value_.asString : nullptr; }
    IzoComponent* ComponentValue() const { return HoldsComponent() ? value_.asComponent : nullptr; }
    // Takes over `text` (tracked, or null) as a string value.
    void AdoptString(char16_t* text);
    // Takes over one reference of `component` with `type` (which holds ZO_COMPONENT).
    void AdoptComponent(int32_t type, IzoComponent* component);

private:
    using Value = zoValue;

    bool HoldsComponent() const { return (type_ & ZO_COMPONENT) != 0; }
    HRESULT CheckRead();
    HRESULT CheckWrite(const char16_t* what = u"Writing data");
    // Gives up the value: frees an own string, releases a component. The cell is then empty.
    void DropValue();
    void Store(int32_t type, Value value);
    // The cell's text buffer with `text` formatted into it.
    HRESULT ReadValue(IzoStream* stream, int32_t type, Value* value);

    int32_t type_ = ZO_EMPTY;
    Value value_{};
    bool canRead_ = true;
    bool canWrite_ = true;
    zoOwnConvertStrings convert_;
    zoValueText text_{71};  // the texts GetAsString makes
};

// A new cell with one reference, announced like every created component; null when memory
// runs out.
ZoCell* NewCell();
// The class factory's creation function.
HRESULT CreateCell(REFIID iid, void** out);
// The server's cell behind an IzoCell, or null for a cell of another origin.
ZoCell* AsServerCell(IzoCell* cell);

}  // namespace zo
