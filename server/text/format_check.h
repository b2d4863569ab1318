// Checks of the conversion formats and delimiters that callers set on streams and
// components, made when they are set, so that a format never reads an argument that is not
// there or writes where it should not.
#pragma once

namespace zo {

enum class ConversionKind {
    String,   // %s (printing); %s or %[...] set (reading)
    Long,     // %d %i %u %x %X, also with 'l' (an int32 either way)
    Double,   // %f %g %e %E %G, also with 'l'; reading needs the 'l' form (a double*)
    SkipSet,  // reading only: exactly one suppressed %*[...] or %*c, as a delimiter skip
    Literal,  // printing only: text with no conversion, such as a field or row delimiter
};

// True when format holds literal text and "%%" around exactly one conversion of kind (none
// for Literal). Never accepted: a null format, %n, a '*' width or precision, '*' suppression
// outside SkipSet, flags or a precision in a reading format, a length other than 'l', an
// unterminated set, a width or precision above kMaxFieldWidth (text_format.h).
bool IsValidConversionFormat(const char16_t* format, ConversionKind kind, bool forReading);

}  // namespace zo
