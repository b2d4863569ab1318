/*
 * A printf-style formatter over UTF-16 formats, writing either into a caller's bounded buffer or
 * into a growing std::u16string. Run walks the format and copies literal text. It hands each '%'
 * to ParseDirective, which fills a Directive from flags, width, precision and length. FormatOne
 * then pulls the argument and renders it through the integer, floating, string, character or
 * pointer helper. All output passes through Output, which drops whatever does not fit in a bounded
 * buffer. Formatting stops at the first unsupported conversion, leaving the text written before
 * it.
 */
#include "text_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "length_modifier.h"
#include "utf16.h"
#include "zo/zo_types.h"

namespace zo {

namespace {

// The va_list wrapped so that helpers can take it by reference on every ABI.
struct ArgList {
    va_list ap;
};

// The destination of the formatter: a bounded caller buffer, or a growing string.
class Output {
public:
    // limit_ keeps one slot free for the terminator that Finish writes; a capacity of 0 gives a
    // limit of 0, so nothing is ever stored.
    Output(char16_t* buffer, size_t capacity)
        : buffer_(buffer), limit_(capacity ? capacity - 1 : 0) {}
    // Growing mode starts with 64 units; limit_ is the whole size because Finish trims the string
    // to length_ instead of writing a terminator.
    explicit Output(std::u16string* grow) : grow_(grow) {
        grow_->resize(64);
        buffer_ = grow_->data();
        limit_ = grow_->size();
    }

    void Put(char16_t c) {
        // The unit is dropped silently when the bounded buffer is full.
        if (length_ < limit_ || Grow(1)) buffer_[length_++] = c;
    }
    void Put(const char16_t* text, size_t count) {
        count = Room(count);
        if (count == 0) return;
        std::memcpy(buffer_ + length_, text, count * sizeof(char16_t));
        length_ += count;
    }
    void PutAscii(const char* text, size_t count) {
        count = Room(count);
        for (size_t i = 0; i < count; ++i) buffer_[length_ + i] = static_cast<unsigned char>(text[i]);
        length_ += count;
    }
    void Fill(char16_t c, size_t count) {
        count = Room(count);
        for (size_t i = 0; i < count; ++i) buffer_[length_ + i] = c;
        length_ += count;
    }
    size_t Length() const { return length_; }
    void Finish() {
        if (grow_) {
            grow_->resize(length_);
        } else if (buffer_) {
            // In buffer mode length_ never passes limit_, which is capacity - 1, so the terminator
            // always lands inside the buffer.
            buffer_[length_] = 0;
        }
    }

private:
    // How many of count characters fit, growing the string when there is one.
    size_t Room(size_t count) {
        // Without a string to grow, only limit_ - length_ units are taken and the output is cut
        // there. Example: limit 10, length 8 and count 5 give 2.
        if (limit_ - length_ >= count || Grow(count)) return count;
        return limit_ - length_;
    }
    bool Grow(size_t count) {
        if (!grow_) return false;
        // The size doubles until the request fits. Example: size 64, length 60 and count 100 go to
        // 128, which leaves 68, then to 256.
        size_t size = grow_->size() * 2;
        while (size - length_ < count) size *= 2;
        grow_->resize(size);
        buffer_ = grow_->data();
        limit_ = size;
        return true;
    }

    char16_t* buffer_ = nullptr;
    size_t limit_ = 0;
    size_t length_ = 0;
    std::u16string* grow_ = nullptr;
};

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    int width = 0;
    int precision = -1;  // -1: none given
    Length length = Length::None;
    char16_t conversion = 0;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a run of digits; false when it exceeds the largest accepted field.
bool ReadNumber(const char16_t*& p, int& value) {
    // An int64_t, tested after every digit, keeps the running value from overflowing on a long run
    // of digits.
    int64_t n = 0;
    while (IsDigit(*p)) {
        n = n * 10 + (*p++ - u'0');
        if (n > kMaxFieldWidth) return false;
    }
    value = static_cast<int>(n);
    return true;
}

bool ReadStarOrNumber(const char16_t*& p, int& value, ArgList& args, bool& fromArgs) {
    fromArgs = false;
    if (*p == u'*') {
        ++p;
        // A '*' consumes the next int argument, so the width must be read before the precision to
        // keep the argument order.
        value = va_arg(args.ap, int);
        fromArgs = true;
        return true;
    }
    return ReadNumber(p, value);
}

// Parses what follows a '%' up to and including the conversion character.
bool ParseDirective(const char16_t*& p, Directive& directive, ArgList& args) {
    for (;; ++p) {
        switch (*p) {
            case u'-': directive.left = true; continue;
            case u'+': directive.plus = true; continue;
            case u' ': directive.space = true; continue;
            case u'0': directive.zero = true; continue;
            case u'#': directive.alt = true; continue;
            default: break;
        }
        break;
    }
    bool fromArgs = false;
    if (!ReadStarOrNumber(p, directive.width, args, fromArgs)) return false;
    // A negative '*' width means left alignment of its magnitude. INT32_MIN has no positive int,
    // so it becomes one over the limit and is rejected just below.
    if (fromArgs && directive.width < 0) {
        directive.left = true;
        directive.width = directive.width == INT32_MIN ? kMaxFieldWidth + 1 : -directive.width;
    }
    if (directive.width > kMaxFieldWidth) return false;
    if (*p == u'.') {
        ++p;
        // A '.' with no digits means precision 0, as in printf, so "%.f" prints no fraction.
        directive.precision = 0;
        if (!ReadStarOrNumber(p, directive.precision, args, fromArgs)) return false;
        if (directive.precision < 0) directive.precision = -1;  // a negative '*' precision counts as none
        if (directive.precision > kMaxFieldWidth) return false;
    }
    directive.length = ReadLengthModifier(p);
    directive.conversion = *p;
    // A format ending right after '%' or its flags is rejected here, so p is never moved past the
    // terminator.
    if (directive.conversion == 0) return false;
    ++p;
    return true;
}

// Writes body (already with its sign or prefix in front) padded to the field width.
void PutPadded(Output& out, const Directive& directive, const char16_t* body, size_t count) {
    const size_t width = static_cast<size_t>(directive.width);
    const size_t pad = width > count ? width - count : 0;
    if (!directive.left) out.Fill(u' ', pad);
    out.Put(body, count);
    if (directive.left) out.Fill(u' ', pad);
}

// Writes a number as prefix (sign, 0x), zeros, digits, honouring width and the '0' flag.
void PutNumber(Output& out, const Directive& directive, const char* prefix, size_t prefixLength,
               size_t zeros, const char* digits, size_t digitCount, bool zeroPadAllowed) {
    const size_t width = static_cast<size_t>(directive.width);
    size_t total = prefixLength + zeros + digitCount;
    // Zero padding replaces space padding only for right-aligned fields and only when the caller
    // allows it; the zeros go between prefix and digits. Example: "%05d" with -42 gives prefix
    // "-", 2 zeros and "42", which is "-0042".
    if (zeroPadAllowed && directive.zero && !directive.left && width > total) {
        zeros += width - total;
        total = width;
    }
    const size_t pad = width > total ? width - total : 0;
    if (!directive.left) out.Fill(u' ', pad);
    out.PutAscii(prefix, prefixLength);
    out.Fill(u'0', zeros);
    out.PutAscii(digits, digitCount);
    if (directive.left) out.Fill(u' ', pad);
}

int64_t ReadSigned(const Directive& directive, ArgList& args) {
    switch (directive.length) {
        // Narrow lengths read an int, since varargs promote char and short, and then truncate
        // before sign extension. Example: "%hhd" with 200 gives -56.
        case Length::Char: return static_cast<signed char>(va_arg(args.ap, int));
        case Length::Short: return static_cast<short>(va_arg(args.ap, int));
        case Length::LongLong: return va_arg(args.ap, long long);
        case Length::Size: return va_arg(args.ap, ptrdiff_t);
        case Length::None:
        case Length::Long: break;
    }
    // No modifier and 'l' both read an int and keep 32 bits, matching the int32 that format_check
    // expects for Long.
    return static_cast<int32_t>(va_arg(args.ap, int));
}

uint64_t ReadUnsigned(const Directive& directive, ArgList& args) {
    switch (directive.length) {
        case Length::Char: return static_cast<unsigned char>(va_arg(args.ap, unsigned));
        case Length::Short: return static_cast<unsigned short>(va_arg(args.ap, unsigned));
        case Length::LongLong: return va_arg(args.ap, unsigned long long);
        case Length::Size: return va_arg(args.ap, size_t);
        case Length::None:
        case Length::Long: break;
    }
    return static_cast<uint32_t>(va_arg(args.ap, unsigned));
}

// Digits of value in base, written backwards from end; returns the first digit.
char* WriteDigits(uint64_t value, unsigned base, bool upper, char* end) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* p = end;
    if (base == 10) {
        while (value >= 10) {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        *--p = static_cast<char>('0' + value);
        return p;
    }
    do {
        *--p = set[value % base];
        value /= base;
    } while (value != 0);
    return p;
}

void FormatInteger(Output& out, const Directive& directive, ArgList& args) {
    const char16_t c = directive.conversion;
    const bool isSigned = c == u'd' || c == u'i';
    bool negative = false;
    uint64_t magnitude;
    if (isSigned) {
        const int64_t v = ReadSigned(directive, args);
        negative = v < 0;
        // Negating in unsigned arithmetic keeps INT64_MIN exact: 0 - 2^63 as uint64_t is 2^63.
        magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
        magnitude = ReadUnsigned(directive, args);
    }
    const unsigned base = c == u'x' || c == u'X' ? 16 : c == u'o' ? 8 : 10;
    // 24 chars hold any uint64_t in the bases used; octal needs at most 22 digits.
    char digitBuffer[24];
    char* end = digitBuffer + sizeof digitBuffer;
    char* digits = end;
    // Zero with an explicit precision of 0 prints no digits at all, as printf does for "%.0d".
    if (!(magnitude == 0 && directive.precision == 0)) digits = WriteDigits(magnitude, base, c == u'X', end);
    size_t count = static_cast<size_t>(end - digits);

    char prefix[2];
    size_t prefixLength = 0;
    if (negative) prefix[prefixLength++] = '-';
    else if (isSigned && directive.plus) prefix[prefixLength++] = '+';
    else if (isSigned && directive.space) prefix[prefixLength++] = ' ';
    // Precision is a minimum digit count. Example: "%.5d" with 42 gives 3 leading zeros.
    size_t zeros = directive.precision > static_cast<int>(count) ? directive.precision - count : 0;
    // '#' adds 0x or 0X only before a nonzero hex value. For octal it adds one zero only when the
    // precision zeros do not already give one and the digits do not start with '0'.
    if (directive.alt && base == 16 && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = static_cast<char>(c);
    } else if (directive.alt && base == 8 && zeros == 0 && (count == 0 || digits[0] != '0')) {
        zeros = 1;
    }
    // Any precision turns off the '0' flag for integers, as printf does.
    PutNumber(out, directive, prefix, prefixLength, zeros, digits, count, directive.precision < 0);
}

void FormatPointer(Output& out, const Directive& directive, ArgList& args) {
    const auto value = reinterpret_cast<uintptr_t>(va_arg(args.ap, void*));
    char digits[16];
    // Always 16 upper-case hex digits, most significant first, with no prefix.
    for (int i = 15; i >= 0; --i) digits[15 - i] = "0123456789ABCDEF"[(value >> (i * 4)) & 0xF];
    PutNumber(out, directive, "", 0, 0, digits, 16, false);
}

// Inserts a decimal point after the first digit when a '#' form needs one.
void EnsurePoint(char* text, size_t& length, size_t digitsEnd) {
    // Nothing changes when a point is already there. Otherwise the tail, such as an exponent,
    // shifts one place right. Example: "1e+05" with digitsEnd 1 becomes "1.e+05".
    if (std::memchr(text, '.', digitsEnd) != nullptr) return;
    std::memmove(text + digitsEnd + 1, text + digitsEnd, length - digitsEnd);
    text[digitsEnd] = '.';
    ++length;
}

// The '#' form of %g keeps trailing zeros, which to_chars cannot be asked for.
size_t AlternateGeneral(char* first, char* last, double value, int precision) {
    // Scientific output with precision - 1 fraction digits yields the decimal exponent that the %g
    // rule needs, written by to_chars as e+XX or e-XX.
    auto r = std::to_chars(first, last, value, std::chars_format::scientific, precision - 1);
    const char* e = static_cast<const char*>(std::memchr(first, 'e', r.ptr - first));
    int exponent = 0;
    for (const char* q = e + 2; q < r.ptr; ++q) exponent = exponent * 10 + (*q - '0');
    if (e[1] == '-') exponent = -exponent;
    // As in printf's %g, fixed notation is used when -4 <= exponent < precision, with precision -
    // 1 - exponent fraction digits. Example: 123.0 at precision 6 has exponent 2, giving
    // "123.000".
    if (exponent < precision && exponent >= -4) {
        r = std::to_chars(first, last, value, std::chars_format::fixed, precision - 1 - exponent);
    }
    return static_cast<size_t>(r.ptr - first);
}

// The digits of a finite non-negative value, as printf writes them in the "C" locale.
size_t FiniteText(std::vector<char>& text, const Directive& directive, double value) {
    const char16_t c = directive.conversion | 0x20;  // lower case
    const int precision = directive.precision < 0 ? 6 : directive.precision;
    char* first = text.data();
    char* last = first + text.size() - 2;  // room for a '#' point
    size_t length;
    if (c == u'f') {
        length = std::to_chars(first, last, value, std::chars_format::fixed, precision).ptr - first;
        if (directive.alt && precision == 0) EnsurePoint(first, length, length);
    } else if (c == u'e') {
        length = std::to_chars(first, last, value, std::chars_format::scientific, precision).ptr - first;
        if (directive.alt && precision == 0) EnsurePoint(first, length, 1);
    } else {
        // %g with precision 0 counts as one significant digit.
        const int significant = precision == 0 ? 1 : precision;
        if (!directive.alt) {
            length = std::to_chars(first, last, value, std::chars_format::general, significant).ptr - first;
        } else {
            length = AlternateGeneral(first, last, value, significant);
            const char* e = static_cast<const char*>(std::memchr(first, 'e', length));
            // The point goes before any exponent, or at the end when there is none.
            EnsurePoint(first, length, e ? static_cast<size_t>(e - first) : length);
        }
    }
    return length;
}

void FormatDouble(Output& out, const Directive& directive, ArgList& args) {
    const double value = va_arg(args.ap, double);
    const bool upper = directive.conversion >= u'A' && directive.conversion <= u'Z';
    const bool finite = std::isfinite(value);
    // Fixed notation of the largest double needs 309 digits before the point.
    thread_local std::vector<char> text;
    // The per-thread buffer only grows. 330 covers the 309 integer digits plus sign, point and
    // exponent, and the precision adds the fraction digits.
    const size_t needed = 330 + static_cast<size_t>(directive.precision < 0 ? 6 : directive.precision);
    if (text.size() < needed) text.resize(needed);
    size_t length;
    if (finite) {
        // Digits come from the magnitude and the sign from signbit below, so -0.0 still prints as
        // "-0".
        length = FiniteText(text, directive, std::fabs(value));
    } else {
        // Infinity and NaN print as inf or nan, upper case for E, F and G. finite is false, so the
        // '0' flag never pads them with zeros.
        std::memcpy(text.data(), std::isnan(value) ? "nan" : "inf", 3);
        length = 3;
    }
    if (upper) {
        for (size_t i = 0; i < length; ++i) {
            if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
        }
    }
    const char* sign = std::signbit(value) ? "-" : directive.plus ? "+" : directive.space ? " " : "";
    PutNumber(out, directive, sign, std::strlen(sign), 0, text.data(), length, finite);
}

// The empty-value mark can reach a log line from a caller that did not test for it; it
// points nowhere, so it prints as the empty text it stands for.
bool IsEmptyMark(const void* text) { return text == ZO_EMPTY_STR; }

void FormatUtf16(Output& out, const Directive& directive, const char16_t* text) {
    // The empty mark is a distinct pointer, so it is tested before null; null prints "(null)".
    if (IsEmptyMark(text)) text = u"";
    if (!text) text = u"(null)";
    size_t count = 0;
    if (directive.precision < 0) {
        count = StrLen16(text);
    } else {
        while (count < static_cast<size_t>(directive.precision) && text[count]) ++count;
    }
    PutPadded(out, directive, text, count);
}

void FormatNarrow(Output& out, const Directive& directive, const char* text) {
    // %hs takes UTF-8. Null and the empty mark take the UTF-16 path. Other text is converted
    // first, so the precision counts UTF-16 units of the result.
    if (!text || IsEmptyMark(text)) return FormatUtf16(out, directive, text ? u"" : nullptr);
    const std::u16string wide = Utf8ToUtf16(text);
    Directive limited = directive;
    if (limited.precision < 0 || static_cast<size_t>(limited.precision) > wide.size()) {
        limited.precision = static_cast<int>(wide.size());
    }
    PutPadded(out, limited, wide.data(), static_cast<size_t>(limited.precision));
}

bool FormatOne(Output& out, const Directive& directive, ArgList& args) {
    switch (directive.conversion) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
            FormatInteger(out, directive, args);
            return true;
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
            // 'hh', 'h', 'll' and 'z' on a floating conversion are rejected; 'l' is accepted as in
            // printf.
            if (directive.length != Length::None && directive.length != Length::Long) return false;
            FormatDouble(out, directive, args);
            return true;
        case u's':
            // 'h' on %s marks narrow UTF-8 text, no length or 'l' means UTF-16, and every other
            // length fails.
            if (directive.length == Length::Short) FormatNarrow(out, directive, va_arg(args.ap, const char*));
            else if (directive.length == Length::None || directive.length == Length::Long)
                FormatUtf16(out, directive, va_arg(args.ap, const char16_t*));
            else return false;
            return true;
        case u'c': {
            // %c takes the promoted int and keeps its low 16 bits as one UTF-16 unit.
            const char16_t c = static_cast<char16_t>(va_arg(args.ap, int));
            PutPadded(out, directive, &c, 1);
            return true;
        }
        case u'p':
            FormatPointer(out, directive, args);
            return true;
        case u'%':
            // "%%" arrives as a directive whose conversion is '%', so any flags or width on it are
            // parsed but have no effect.
            out.Put(u'%');
            return true;
        default:
            return false;  // %n among them: a format never writes into the caller's memory
    }
}

// Runs the whole format; false at the first invalid conversion.
bool Run(Output& out, const char16_t* format, ArgList& args) {
    if (!format) return false;
    const char16_t* p = format;
    while (*p) {
        const char16_t* literal = p;
        while (*p && *p != u'%') ++p;
        if (p != literal) out.Put(literal, static_cast<size_t>(p - literal));
        if (!*p) break;
        ++p;
        Directive directive;
        if (!ParseDirective(p, directive, args) || !FormatOne(out, directive, args)) return false;
    }
    return true;
}

}  // namespace

int FormatV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    // A null buffer counts as capacity 0, so nothing is written and success returns 0.
    if (!buffer) capacity = 0;
    Output out(buffer, capacity);
    ArgList list;
    // va_copy leaves the caller's va_list untouched; the helpers consume the copy through ArgList.
    va_copy(list.ap, args);
    const bool ok = Run(out, format, list);
    va_end(list.ap);
    // With capacity 0 there is no slot for a terminator, so none is written.
    if (capacity != 0) out.Finish();
    // The result is the number of units actually stored, not the length the full text would need.
    // An invalid conversion gives -1 after the text before it was written.
    return ok ? static_cast<int>(out.Length()) : -1;
}

int Format(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = FormatV(buffer, capacity, format, args);
    va_end(args);
    return result;
}

std::u16string FormatStringV(const char16_t* format, va_list args) {
    std::u16string text;
    Output out(&text);
    ArgList list;
    va_copy(list.ap, args);
    // The success flag is ignored here, so an invalid conversion returns the text formatted up to
    // it.
    Run(out, format, list);
    va_end(list.ap);
    out.Finish();
    return text;
}

std::u16string FormatString(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

}  // namespace zo
