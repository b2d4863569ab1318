/*
 * Checks a caller's conversion format in one pass. Each '%' that is not "%%" is parsed by
 * ReadConversion into a Conversion record, and Fits then matches that record against the requested
 * kind and direction. IsValidConversionFormat counts the conversions that pass. It accepts the
 * format only when that count is exactly one, or zero for Literal. Nothing is kept between calls.
 */
#include "format_check.h"

#include <string_view>

#include "text_format.h"

namespace zo {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct Conversion {
    bool suppressed = false;
    bool flags = false;
    bool precision = false;
    bool longForm = false;
    char16_t letter = 0;
};

// A width or precision; false when it is larger than the formatter and scanner take.
bool SkipNumber(const char16_t*& p) {
    // The value is tested after every digit, so a long run of digits stops as soon as it passes
    // kMaxFieldWidth and cannot overflow.
    long value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - u'0');
        if (value > kMaxFieldWidth) return false;
    }
    return true;
}

// Reads one conversion after its '%'; false when it is malformed or uses what no checked
// format may use ('*' arguments, lengths other than 'l').
bool ReadConversion(const char16_t*& p, bool forReading, Conversion& c) {
    // Suppression is recognised only in reading formats; in a printing format the '*' reaches the
    // test below and is rejected.
    if (forReading && *p == u'*') {
        c.suppressed = true;
        ++p;
    }
    while (!forReading && (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#')) {
        c.flags = true;
        ++p;
    }
    if (!SkipNumber(p)) return false;
    if (*p == u'.') {
        c.precision = true;
        ++p;
        if (!SkipNumber(p)) return false;
    }
    if (*p == u'*') return false;
    if (*p == u'l') {
        c.longForm = true;
        ++p;
    }
    c.letter = *p;
    if (c.letter == 0) return false;
    ++p;
    if (c.letter != u'[') return true;
    if (!forReading) return false;
    // As in scanf, a ']' right after '[' or "[^" belongs to the set, so it is stepped over before
    // the closing bracket is searched for.
    if (*p == u'^') ++p;
    if (*p == u']') ++p;
    while (*p && *p != u']') ++p;
    if (!*p) return false;
    ++p;
    return true;
}

bool IsOneOf(char16_t c, std::u16string_view letters) {
    return letters.find(c) != std::u16string_view::npos;
}

bool Fits(const Conversion& c, ConversionKind kind, bool forReading) {
    if (forReading && c.precision) return false;
    // A suppressed conversion is required for SkipSet and refused for every other kind, so "%*s"
    // fails as a String format.
    if (c.suppressed != (kind == ConversionKind::SkipSet)) return false;
    switch (kind) {
        case ConversionKind::String:
            return c.letter == u's' || (forReading && c.letter == u'[');
        case ConversionKind::Long:
            return IsOneOf(c.letter, u"diuxX");
        case ConversionKind::Double:
            // Reading a double needs the 'l' form, because the scanner stores through a double*;
            // printing takes either form.
            return IsOneOf(c.letter, u"fegEG") && (c.longForm || !forReading);
        case ConversionKind::SkipSet:
            return forReading && !c.longForm && (c.letter == u'[' || c.letter == u'c');
        case ConversionKind::Literal:
            return false;
    }
    return false;
}

}  // namespace

bool IsValidConversionFormat(const char16_t* format, ConversionKind kind, bool forReading) {
    if (!format) return false;
    if (kind == ConversionKind::SkipSet && !forReading) return false;
    if (kind == ConversionKind::Literal && forReading) return false;
    int conversions = 0;
    for (const char16_t* p = format; *p;) {
        if (*p++ != u'%') continue;
        if (*p == u'%') {
            ++p;
            continue;
        }
        Conversion c;
        if (!ReadConversion(p, forReading, c) || !Fits(c, kind, forReading)) return false;
        ++conversions;
    }
    // Example: "%d items" counts one Long conversion and passes, "%d/%d" counts two and fails, and
    // "a%%b" as Literal counts zero and passes.
    return conversions == (kind == ConversionKind::Literal ? 0 : 1);
}

}  // namespace zo
