/*
 * Converts the values that cells and records hold: a double to a 32-bit long, a type code to a
 * yes-or-no answer, and any value to text kept in one reusable buffer owned by zoValueText.
 */
#include "typed_value.h"

#include <cstdarg>

#include "text_format.h"
#include "tracked_memory.h"

namespace zo {

int32_t LowBitsOfDouble(double value) {
    // NaN fails value != value. The bounds are plus and minus 2^63, beyond which the cast to
    // int64_t is undefined. Example: 4294967297.9 truncates to 4294967297, whose low 32 bits give
    // 1; -1.5 gives -1.
    if (value != value || value >= 9.2233720368547758e18 || value <= -9.2233720368547758e18) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

bool IsValueType(int32_t type) {
    switch (type) {
        case ZO_EMPTY:
        case ZO_BOOLEAN:
        case ZO_LONG:
        case ZO_DOUBLE:
        case ZO_STRING:
            return true;
        default:
            // Any type with a ZO_COMPONENT bit set counts, whatever other bits it carries.
            return (type & ZO_COMPONENT) != 0;
    }
}

zoValueText::~zoValueText() { TrackedFree(text_); }

const char16_t* zoValueText::Of(int32_t type, const zoValue& value, const zoConvertStrings& formats) {
    switch (type) {
        case ZO_EMPTY: return nullptr;
        case ZO_STRING: return value.asString;
        case ZO_DOUBLE: return Make(formats.doubleWriteFmt, value.asDouble);
        case ZO_BOOLEAN:
        // Booleans share the long write format.
        case ZO_LONG: return Make(formats.longWriteFmt, value.asLong);
        default: {
            IzoComponent* component = value.asComponent;
            const char16_t* name = component ? component->GetName() : nullptr;
            if (name) return Make(u"(Component named %s)", name);
            return Make(u"%8llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(component)));
        }
    }
}

const char16_t* zoValueText::Make(const char16_t* format, ...) {
    // The buffer of length_ units is allocated once and reused by every later call; a failed
    // allocation gives null.
    if (!text_) text_ = static_cast<char16_t*>(TrackedAlloc(length_ * sizeof(char16_t)));
    if (!text_) return nullptr;
    va_list args;
    va_start(args, format);
    // A failed format leaves an empty text rather than whatever was partly written.
    if (FormatV(text_, length_, format, args) < 0) text_[0] = 0;
    va_end(args);
    return text_;
}

}  // namespace zo
