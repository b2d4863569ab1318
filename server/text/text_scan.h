// The scanf of the system's UTF-16 text, with the meanings the wide scanf had on the
// platform the system was designed for:
//
//   white space in the format   skips any white space in the text (also none)
//   %d %i %u %x %o   int32_t* (uint32_t* for u x o); 'l' also targets 32 bits, because a
//                    "long" of the system is 32 bits; 'hh' 8, 'h' 16, 'll' 64, 'z' size_t
//   %f %e %g %E %G   float*;  with 'l' (%lf %le %lg) double*
//   %s               char16_t*, the text up to the next white space, terminated
//   %c               char16_t*, exactly width characters (default 1), not terminated
//   %[abc] %[a-z] %[^\t\n]   char16_t*, the longest run in (or, with ^, outside) the set;
//                    a ']' right after '[' or '[^' belongs to the set; terminated
//   %n               int32_t*, the characters consumed so far; not counted as assigned
//   %%               a per cent sign
// A width limits the characters a conversion takes; '*' reads and drops the field.
// Numbers take a decimal point or a decimal comma, exponents of any width, inf, nan and the
// forms 1.#INF, 1,#INF, -1.#INF, 1.#QNAN, -1.#IND (see ParseDouble).
// An integer outside its target's range is a matching failure: it is not assigned and the
// scan stops there, so an overflow never passes as a clamped value.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

namespace zo {

// The scans return the number of fields assigned, or -1 when the text ends (or is null)
// before the first conversion has matched. A null or invalid format assigns nothing more.

// Bounded form, the one to use: every %s, %[...] and %c that is not suppressed takes two
// arguments, the target pointer and then its capacity in char16_t as a size_t. A field
// that does not fit (its text and, for %s and %[, the terminator) is a matching failure:
// the target gets an empty string (when capacity allows) and the scan stops.
int ScanBoundedV(const char16_t* text, const char16_t* format, va_list args);
int ScanBounded(const char16_t* text, const char16_t* format, ...);

// Unbounded form, as in C: string targets have no capacity. For trusted callers only,
// whose formats give every string conversion a width that fits its target.
int ScanV(const char16_t* text, const char16_t* format, va_list args);
int Scan(const char16_t* text, const char16_t* format, ...);

// Reads a decimal number at the start of token, after any white space: sign, digits with
// one decimal point or comma, an exponent of any width; "inf", "infinity", "nan" in any
// case; the forms 1.#INF, 1,#INF (+inf, -inf with '-'), 1.#QNAN, 1.#SNAN, 1.#IND (NaN),
// any digits after them included. A magnitude too large becomes infinity, one too small
// zero. consumed (may be null) gets the characters taken. False when no number starts.
bool ParseDouble(std::u16string_view token, double* out, size_t* consumed);
// Reads a decimal int32 at the start of token, after any white space, with an optional
// sign. False when no digits start or the value lies outside int32 (out is not set then,
// consumed still tells where the digits end).
bool ParseLong(std::u16string_view token, int32_t* out, size_t* consumed);

}  // namespace zo
