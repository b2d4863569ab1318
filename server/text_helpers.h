// The small text tools the whole server shares: the message formatter, trimming and the
// tokenizer, class names and identifiers, the text of the type flags, the empty double.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "UlvorinZO.h"

namespace zo {

constexpr size_t kMessageBufferLength = 1024;

// Formats into this thread's message buffer (1024 characters with the terminator, the rest
// cut) and returns it; valid until the thread's next call. A null or empty format gives an
// empty text.
const char16_t* FormatText(const char16_t* format, ...);
const char16_t* FormatTextV(const char16_t* format, va_list args);
// Formats into a caller's buffer, always terminated.
void FormatInto(char16_t* buffer, size_t capacity, const char16_t* format, ...);

bool IsEmptyDouble(double value);
void SetEmptyDouble(double* value);
double EmptyDouble();

// Copies `text` without leading and trailing blanks and tabs into the caller's buffer of
// `capacity` characters (cut to fit); nothing left: *buffer becomes null.
void TrimString(char16_t** buffer, size_t capacity, const char16_t* text);
// Frees *field (tracked), then keeps a tracked trimmed copy of text, or null when nothing is left.
void SetTrimmedString(char16_t** field, const char16_t* text);

// The tokenizer; its position is this thread's. A non-null text restarts it on that text,
// which it changes in place.
char16_t* NextToken(char16_t* text, const char16_t* delimiters);
char16_t* NextTokenKeepEmpty(char16_t* text, const char16_t* delimiters);
char16_t* SaveTokenizer();
void RestoreTokenizer(char16_t* position);

// min(n, 100) tab characters (none below 1), in this thread's buffer.
const char* IndentString(int n);

HRESULT ClsidFromClassName(const char16_t* name, CLSID* clsid);
// *text = a tracked copy of the class short name (the caller frees it); ZO_ERR_NOTFOUND
// without a ProgID.
HRESULT ClassNameFromClsid(REFCLSID clsid, char16_t** text);

// The text of a type mask in this thread's buffer ("ZO_SPARSE|ZO_DOUBLE", "ZO_EMPTY").
const char16_t* TypeMaskToText(int32_t mask);
int32_t TextToTypeMask(const char16_t* text);

}  // namespace zo
