/*
 * Shared text services: printf-style formatting into a per-thread buffer, an empty-double marker,
 * blank trimming, a brace-aware tokenizer, and conversions between class names and CLSIDs and
 * between type masks and names. Several results live in thread_local buffers, so each call
 * overwrites what the previous one on the same thread returned. The tokenizer keeps its position
 * in t_tokenizer between calls; code that tokenizes while a caller is partway through saves and
 * restores that position, as TextToTypeMask does.
 */
#include "text_helpers.h"

#include <cstring>

#include "case_fold.h"
#include "module.h"
#include "text_format.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {

namespace {
// Each thread has its own buffers; a pointer into one stays valid until the next call on that
// thread that fills it.
thread_local char16_t t_message[kMessageBufferLength];
thread_local char16_t* t_tokenizer = nullptr;
thread_local char16_t t_typeText[256];
// Room for 100 tabs plus the terminator.
thread_local char t_indent[101];

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsDelimiter(char16_t c, const char16_t* delimiters) {
    for (const char16_t* d = delimiters; *d; ++d)
        if (*d == c) return true;
    return false;
}

struct TypeFlag {
    int32_t mask;
    const char16_t* name;
};
constexpr TypeFlag kTypeFlags[] = {
    {ZO_BOOLEAN, u"ZO_BOOLEAN"},   {ZO_LONG, u"ZO_LONG"},
    {ZO_DOUBLE, u"ZO_DOUBLE"},     {ZO_STRING, u"ZO_STRING"},
    {ZO_COMPONENT, u"ZO_COMPONENT"}, {ZO_READLIST, u"ZO_READLIST"},
    {ZO_LIST, u"ZO_LIST"},         {ZO_ALGORITHM, u"ZO_ALGORITHM"},
    {ZO_METHOD, u"ZO_METHOD"},     {ZO_STREAM, u"ZO_STREAM"},
    {ZO_MATRIX, u"ZO_MATRIX"},     {ZO_SPARSEMATRIX, u"ZO_SPARSEMATRIX"},
    {ZO_COMPOSITE, u"ZO_COMPOSITE"}, {ZO_SPARSE, u"ZO_SPARSE"},
    {ZO_BYTE, u"ZO_BYTE"},         {ZO_SUBMATRIX, u"ZO_SUBMATRIX"},
    {ZO_EVAL, u"ZO_EVAL"},
};
}  // namespace

const char16_t* FormatTextV(const char16_t* format, va_list args) {
    // A null or empty format yields an empty string without reading args.
    if (!format || !*format) {
        t_message[0] = 0;
        return t_message;
    }
    // Output longer than the buffer is cut and still terminated, per FormatV.
    FormatV(t_message, kMessageBufferLength, format, args);
    return t_message;
}

const char16_t* FormatText(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const char16_t* text = FormatTextV(format, args);
    va_end(args);
    return text;
}

void FormatInto(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
    if (!buffer || !capacity) return;
    va_list args;
    va_start(args, format);
    FormatV(buffer, capacity, format, args);
    va_end(args);
}

bool IsEmptyDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The marker is the all-ones bit pattern, which is a NaN, so it must be compared bit for bit:
    // == on a NaN is always false.
    return bits == ~uint64_t{0};
}

void SetEmptyDouble(double* value) {
    if (!value) return;
    const uint64_t bits = ~uint64_t{0};
    std::memcpy(value, &bits, sizeof bits);
}

double EmptyDouble() {
    double value;
    SetEmptyDouble(&value);
    return value;
}

void TrimString(char16_t** buffer, size_t capacity, const char16_t* text) {
    if (!buffer || !*buffer) return;
    const std::u16string_view view = View16(text);
    size_t first = 0, last = view.size();
    while (first < last && IsBlank(view[first])) ++first;
    while (last > first && IsBlank(view[last - 1])) --last;
    // A blank-only text or zero capacity sets *buffer to null instead of writing an empty string;
    // the storage it pointed to is not freed here.
    if (first == last || capacity == 0) {
        *buffer = nullptr;
        return;
    }
    size_t n = last - first;
    if (n > capacity - 1) n = capacity - 1;
    // memmove because text may lie inside *buffer; the result is cut to capacity - 1 units to
    // leave room for the NUL.
    std::memmove(*buffer, view.data() + first, n * sizeof(char16_t));
    (*buffer)[n] = 0;
}

void SetTrimmedString(char16_t** field, const char16_t* text) {
    if (!field) return;
    // The old value is released first, so a blank text or a failed allocation leaves the field
    // null rather than stale.
    TrackedFree(*field);
    *field = nullptr;
    const std::u16string_view view = View16(text);
    size_t first = 0, last = view.size();
    while (first < last && IsBlank(view[first])) ++first;
    while (last > first && IsBlank(view[last - 1])) --last;
    if (first == last) return;
    auto* copy = static_cast<char16_t*>(TrackedAlloc((last - first + 1) * sizeof(char16_t)));
    if (!copy) return;
    std::memcpy(copy, view.data() + first, (last - first) * sizeof(char16_t));
    copy[last - first] = 0;
    *field = copy;
}

namespace {

char16_t* Tokenize(char16_t* text, const char16_t* delimiters, bool skipLeading) {
    // A non-null text starts a new tokenization; null continues from where the last call on this
    // thread stopped.
    if (text) t_tokenizer = text;
    if (!t_tokenizer || !*t_tokenizer) return nullptr;
    // With no delimiters the whole remainder is returned and the position does not move.
    if (!delimiters || !*delimiters) return t_tokenizer;
    char16_t* p = t_tokenizer;
    if (skipLeading) {
        // A text of delimiters alone still gives one empty token.
        char16_t* start = p;
        while (*p && IsDelimiter(*p, delimiters)) ++p;
        // Only delimiters remain: the first becomes NUL to give an empty token, and the position
        // moves to the end so the next call returns null.
        if (!*p) {
            *start = 0;
            t_tokenizer = p;
            return start;
        }
    }
    char16_t* token = p;
    int depth = 0;
    // Delimiters inside braces do not split: with " ", "a {b c} d" yields "a", "{b c}", "d".
    for (; *p; ++p) {
        if (*p == u'{') ++depth;
        else if (*p == u'}') --depth;
        else if (depth == 0 && IsDelimiter(*p, delimiters)) break;
    }
    while (*p && IsDelimiter(*p, delimiters)) *p++ = 0;
    t_tokenizer = p;
    return token;
}

}  // namespace

char16_t* NextToken(char16_t* text, const char16_t* delimiters) { return Tokenize(text, delimiters, true); }
char16_t* NextTokenKeepEmpty(char16_t* text, const char16_t* delimiters) {
    return Tokenize(text, delimiters, false);
}
// Lets nested code use the tokenizer without losing the outer position.
char16_t* SaveTokenizer() { return t_tokenizer; }
void RestoreTokenizer(char16_t* position) { t_tokenizer = position; }

const char* IndentString(int n) {
    // Clamped to 0..100 so the NUL still fits in t_indent.
    if (n < 0) n = 0;
    if (n > 100) n = 100;
    std::memset(t_indent, '\t', static_cast<size_t>(n));
    t_indent[n] = 0;
    return t_indent;
}

HRESULT ClsidFromClassName(const char16_t* name, CLSID* clsid) {
    if (!name || !clsid) return E_POINTER;
    // A text in CLSID string form is used directly; otherwise the name is treated as a ProgID.
    HRESULT hr = CLSIDFromString(name, clsid);
    if (SUCCEEDED(hr)) return hr;
    bool hasPoint = false;
    for (const char16_t* p = name; *p; ++p) hasPoint |= *p == u'.';
    // A name with a point is taken as a full ProgID; a bare name such as "Matrix" is looked up
    // with the server's prefix in front.
    if (hasPoint) return CLSIDFromProgID(name, clsid);
    std::u16string progId = u"UlvorinZO.";
    progId += View16(name);
    return CLSIDFromProgID(progId.c_str(), clsid);
}

namespace {
char16_t* ShortClassName(std::u16string_view progId) {
    constexpr std::u16string_view kPrefix = u"UlvorinZO.";
    if (progId.substr(0, kPrefix.size()) == kPrefix) progId.remove_prefix(kPrefix.size());
    // Also drops a final point and one character, so the prefix followed by "Matrix.1" gives
    // "Matrix".
    if (progId.size() >= 2 && progId[progId.size() - 2] == u'.') progId.remove_suffix(2);
    const std::u16string copy(progId);
    return TrackedStrDup(copy.c_str());
}
}  // namespace

HRESULT ClassNameFromClsid(REFCLSID clsid, char16_t** text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    // The classes of this server are known without the registry, so that their log lines
    // name them even before registration.
    if (const char* own = ProgIdOfClass(clsid)) {
        *text = ShortClassName(Utf8ToUtf16(own));
        return S_OK;
    }
    char16_t* progId = nullptr;
    // A failed lookup or a null or empty ProgID gives ZO_ERR_NOTFOUND; CoTaskMemFree accepts null,
    // so it can be called in every case.
    if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId || !*progId) {
        CoTaskMemFree(progId);
        return ZO_ERR_NOTFOUND;
    }
    *text = ShortClassName(View16(progId));
    CoTaskMemFree(progId);
    return S_OK;
}

const char16_t* TypeMaskToText(int32_t mask) {
    std::u16string text;
    uint32_t remaining = static_cast<uint32_t>(mask);
    while (remaining) {
        const TypeFlag* found = nullptr;
        // Searched from the end, so when several entries fit, the later one wins; its bits are
        // removed before the next search.
        for (int i = static_cast<int>(std::size(kTypeFlags)) - 1; i >= 0 && !found; --i)
            if ((remaining & static_cast<uint32_t>(kTypeFlags[i].mask)) == static_cast<uint32_t>(kTypeFlags[i].mask))
                found = &kTypeFlags[i];
        // Bits that no entry covers end the loop and are left out of the text.
        if (!found) break;
        if (!text.empty()) text += u'|';
        text += found->name;
        remaining &= ~static_cast<uint32_t>(found->mask);
    }
    // Zero, or a mask with no known bits, prints as ZO_EMPTY.
    if (text.empty()) text = u"ZO_EMPTY";
    // Cut to 255 units so the text and its NUL fit t_typeText.
    const size_t n = text.size() < 255 ? text.size() : 255;
    std::memcpy(t_typeText, text.data(), n * sizeof(char16_t));
    t_typeText[n] = 0;
    return t_typeText;
}

int32_t TextToTypeMask(const char16_t* text) {
    if (!text) return 0;
    // Tokenizing writes NULs into the text, so it runs on a copy.
    std::u16string copy(View16(text));
    char16_t* saved = SaveTokenizer();
    int32_t mask = 0;
    for (char16_t* token = NextToken(copy.data(), u" |"); token; token = NextToken(nullptr, u" |"))
        for (const TypeFlag& flag : kTypeFlags)
            if (CompareNoCase(token, flag.name) == 0) mask |= flag.mask;
    RestoreTokenizer(saved);
    return mask;
}

}  // namespace zo
