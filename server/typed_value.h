// The value a cell or a typed list record holds, and what both make of it when it is read
// as another type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "UlvorinZO.h"

namespace zo {

// Read by the type kept beside it; a component value holds one reference.
union zoValue {
    uint64_t bits;
    uint8_t asBoolean;
    int32_t asLong;
    double asDouble;
    char16_t* asString;
    IzoComponent* asComponent;
};

// A type that a cell or a record can hold: the simple kinds, or any mask that says
// "component". Types read from a stream are checked with it before anything is kept.
bool IsValueType(int32_t type);

// A double read as a long: truncated toward zero, the low 32 bits of the 64-bit integer;
// NaN and values beyond 64 bits (the empty double among them) give 0.
int32_t LowBitsOfDouble(double value);

// The texts a holder makes of its values for its callers: owned by the holder, cut to
// `length` characters with the terminator, valid until the holder makes the next one.
class zoValueText {
public:
    explicit zoValueText(size_t length) : length_(length) {}
    ~zoValueText();
    zoValueText(const zoValueText&) = delete;
    zoValueText& operator=(const zoValueText&) = delete;

    // The text of a value of the given type: null when empty, a string as it stands, numbers
    // by the holder's write formats, a component by its name or its address.
    const char16_t* Of(int32_t type, const zoValue& value, const zoConvertStrings& formats);

private:
    const char16_t* Make(const char16_t* format, ...);

    size_t length_;
    char16_t* text_ = nullptr;  // tracked, made on first use
};

}  // namespace zo
