// The printf of the system's UTF-16 text. Conversions keep the meanings they had on the
// platform the system was designed for, where the wide printf read %s as a wide string:
//
//   %s %ls    UTF-16 string (const char16_t*); null prints "(null)", the empty-value mark
//             ZO_EMPTY_STR prints nothing
//   %hs       narrow UTF-8 string (const char*), the same; a precision counts UTF-16 units
//   %c        one char16_t, passed as int
//   %d %i     int;  %u %x %X %o unsigned int
//             'hh' and 'h' narrow the value; 'l' reads an int32_t too, because a "long" of
//             the system is 32 bits; 'll' reads a 64-bit value; 'z' reads size_t / ptrdiff_t
//   %p        a pointer as 16 upper-case hex digits
//   %f %e %E %g %G (with or without 'l')  a double, written as C writes it in the "C"
//             locale ("0.5", "1e+10", "inf", "nan") whatever locale the host has set
//   %%        a per cent sign
// Flags - + space 0 #, a width and a precision (digits or '*', read as int) are honoured.
// Widths and precisions above kMaxFieldWidth, %n, and anything else make the format invalid.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace zo {

inline constexpr int kMaxFieldWidth = 1 << 20;

// Writes at most capacity - 1 characters and always terminates (capacity 0 writes nothing).
// Returns the characters written without the terminator (the cut count when the output did
// not fit), or -1 for a null or invalid format; what was written up to the fault stays,
// terminated.
int FormatV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);
int Format(char16_t* buffer, size_t capacity, const char16_t* format, ...);

// Unbounded form; a null or invalid format gives what was written up to the fault.
std::u16string FormatStringV(const char16_t* format, va_list args);
std::u16string FormatString(const char16_t* format, ...);

}  // namespace zo
