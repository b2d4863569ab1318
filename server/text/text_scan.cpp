/*
 * Reads values out of NUL-terminated UTF-16 text under a scanf-style format, and parses single
 * doubles and int32 values for other callers. Scanner::Run walks the format once and matches white
 * space and literals itself. It parses each % directive into a Directive and hands it to Convert,
 * which dispatches on the conversion letter. Each converter reads a bounded view of the text,
 * stores through the next va_arg target and advances position_ through Matched. Numbers go through
 * ParseInteger and ParseDouble, which never touch the arguments. The first mismatch, invalid
 * directive or end of text stops the scan.
 */
#include "text_scan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "length_modifier.h"
#include "text_format.h"

namespace zo {

namespace {

// Only the six C white-space characters count; other Unicode spaces are ordinary characters to the
// scanner.
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// ASCII-only folding: adding 32 maps 'A'..'Z' to 'a'..'z' and leaves every other unit unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

size_t SkipSpace(std::u16string_view text, size_t i) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    return i;
}

// True when text holds the ASCII word (lower case) at i, in any case.
bool HasWord(std::u16string_view text, size_t i, const char* word) {
    const size_t n = std::strlen(word);
    // Fewer than n units left means no match, which keeps the loop below inside the view.
    if (text.size() - i < n) return false;
    for (size_t k = 0; k < n; ++k) {
        // The text unit is folded and the word is not, so the word must be lower case; "INF",
        // "Inf" and "inf" all match "inf".
        if (Lower(text[i + k]) != static_cast<char16_t>(word[k])) return false;
    }
    return true;
}

size_t SkipDigits(std::u16string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

// "inf", "infinity", "nan", "nan(...)" at i.
bool ParseWord(std::u16string_view text, size_t i, double& value, size_t& end) {
    if (HasWord(text, i, "inf")) {
        value = std::numeric_limits<double>::infinity();
        // "infinity" is tried only after "inf" matched, so "inf" alone takes 3 units and
        // "Infinity" takes 8.
        end = i + (HasWord(text, i, "infinity") ? 8 : 3);
        return true;
    }
    if (!HasWord(text, i, "nan")) return false;
    value = std::numeric_limits<double>::quiet_NaN();
    end = i + 3;
    // The parenthesised part is taken only when a ')' closes it before white space, a NUL or the
    // end; "nan(1 2)" takes just "nan".
    if (end < text.size() && text[end] == u'(') {
        size_t k = end + 1;
        while (k < text.size() && text[k] != u')' && text[k] != 0 && !IsSpace(text[k])) ++k;
        if (k < text.size() && text[k] == u')') end = k + 1;
    }
    return true;
}

// The forms that the platform's C run-time wrote for infinities and NaNs: 1.#INF, 1.#QNAN,
// 1.#SNAN, 1.#IND, with the digits its precision added ("1.#INF00"). i stands at '#'.
bool ParseRuntimeSpecial(std::u16string_view text, size_t i, double& value, size_t& end) {
    static constexpr struct {
        const char* word;
        bool infinite;
    } kForms[] = {{"#inf", true}, {"#qnan", false}, {"#snan", false}, {"#ind", false}};
    // Each form is checked at the '#'. In "1.#INF00" the '#' is at 2, "#inf" ends at 6 and
    // SkipDigits eats "00", so end is 8.
    for (const auto& form : kForms) {
        if (!HasWord(text, i, form.word)) continue;
        // The three non-infinite forms all give a quiet NaN; ParseDouble applies any sign
        // afterwards.
        value = form.infinite ? std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
        end = SkipDigits(text, i + std::strlen(form.word));
        return true;
    }
    return false;
}

// Reads a saturated exponent value from its digits.
long ExponentValue(std::u16string_view digits) {
    long value = 0;
    for (char16_t c : digits) {
        value = value * 10 + (c - u'0');
        // Saturating keeps long from overflowing however many exponent digits the text has;
        // OutOfRange only needs the exponent's sign and rough size.
        if (value > 100000000) return 100000000;
    }
    return value;
}

// A value that from_chars finds out of range is either huge or tiny; which one follows from
// where its first significant digit stands.
double OutOfRange(std::u16string_view integer, std::u16string_view fraction, long exponent) {
    size_t lead = 0;
    while (lead < integer.size() && integer[lead] == u'0') ++lead;
    long scale;
    if (lead < integer.size()) {
        // A significant integer digit puts the value near 10^(exponent + digits from it to the
        // point): "12e400" gives scale 402, so infinity.
        scale = exponent + static_cast<long>(integer.size() - lead);
    } else {
        size_t zeros = 0;
        while (zeros < fraction.size() && fraction[zeros] == u'0') ++zeros;
        if (zeros == fraction.size()) return 0.0;  // all digits zero: zero at any exponent
        // Otherwise the first nonzero fraction digit lies zeros places after the point:
        // "0.001e-400" gives scale -400 - 2 = -402, so zero.
        scale = exponent - static_cast<long>(zeros);
    }
    return scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Digits, one point or comma, more digits, an exponent; at least one digit in all.
bool ParseDecimal(std::u16string_view text, size_t i, double& value, size_t& end) {
    const size_t intStart = i;
    const size_t intEnd = SkipDigits(text, i);
    size_t fracStart = intEnd, fracEnd = intEnd;
    // A comma is accepted as the decimal point, so "3,5" reads as 3.5.
    const bool hasPoint = intEnd < text.size() && (text[intEnd] == u'.' || text[intEnd] == u',');
    if (hasPoint) {
        fracStart = intEnd + 1;
        fracEnd = SkipDigits(text, fracStart);
    }
    // A digit is needed on at least one side of the point: ".5" and "5." parse, "." alone does
    // not.
    if (intEnd == intStart && fracEnd == fracStart) return false;
    const std::u16string_view integer = text.substr(intStart, intEnd - intStart);
    const std::u16string_view fraction = text.substr(fracStart, fracEnd - fracStart);
    // Only "1." or "1," with nothing after the separator is tried as a run-time special. Because
    // the fraction is empty, fracStart is where the '#' must stand.
    if (hasPoint && fraction.empty() && integer == u"1" &&
        ParseRuntimeSpecial(text, fracStart, value, end)) {
        return true;
    }
    end = fracEnd;
    bool negativeExponent = false;
    std::u16string_view exponentDigits;
    // An 'e' without digits ("5e", "5e+") is left unconsumed, so end stays after the mantissa and
    // "5e" takes one unit.
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        size_t k = end + 1;
        if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) negativeExponent = text[k++] == u'-';
        const size_t digitsEnd = SkipDigits(text, k);
        if (digitsEnd > k) {
            exponentDigits = text.substr(k, digitsEnd - k);
            end = digitsEnd;
        }
    }
    // from_chars reads only the "C" form; build it in ASCII with a point.
    char local[96];
    std::string heap;
    // The four extra bytes hold the point, the 'e', the exponent's minus and a possible leading
    // '0'; a '+' is not copied.
    const size_t size = integer.size() + fraction.size() + exponentDigits.size() + 4;
    char* ascii = local;
    if (size > sizeof local) {
        heap.resize(size);
        ascii = heap.data();
    }
    char* p = ascii;
    // The casts are exact because IsDigit admitted only '0'..'9'.
    for (char16_t c : integer) *p++ = static_cast<char>(c);
    *p++ = '.';
    for (char16_t c : fraction) *p++ = static_cast<char>(c);
    if (!exponentDigits.empty()) {
        *p++ = 'e';
        if (negativeExponent) *p++ = '-';
        for (char16_t c : exponentDigits) *p++ = static_cast<char>(c);
    }
    if (integer.empty()) {
        // from_chars wants a digit before the point
        std::memmove(ascii + 1, ascii, static_cast<size_t>(p - ascii));
        ascii[0] = '0';
        ++p;
    }
    const auto result = std::from_chars(ascii, p, value, std::chars_format::general);
    // Out of double's range is not a failure: OutOfRange chooses infinity or zero from the digits
    // and the signed, saturated exponent.
    if (result.ec == std::errc::result_out_of_range) {
        const long exponent = ExponentValue(exponentDigits);
        value = OutOfRange(integer, fraction, negativeExponent ? -exponent : exponent);
    } else if (result.ec != std::errc()) {
        return false;
    }
    return true;
}

// ParseInteger's result is a magnitude with a separate sign, so range checks happen before
// narrowing; overflow marks a magnitude past 2^64 - 1.
struct Integer {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};

int DigitValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    c = Lower(c);
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    // 99 is above every base used here, so any unit that is not a letter or digit ends
    // ParseInteger's digit loop.
    return 99;
}

// Sign, an optional prefix ("0x" for base 16, base 0 detects 0x and 0), digits.
bool ParseInteger(std::u16string_view text, unsigned base, Integer& value, size_t& end) {
    size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) value.negative = text[i++] == u'-';
    // The prefix counts only with a hex digit after it, so in "0xg" only "0" is read and end stops
    // at the 'x'.
    const bool hexPrefix = i + 2 < text.size() && text[i] == u'0' && Lower(text[i + 1]) == u'x' &&
                           DigitValue(text[i + 2]) < 16;
    if ((base == 16 || base == 0) && hexPrefix) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        // Base 0 without the prefix reads a leading 0 as octal: "017" gives 15, "17" gives 17.
        base = i < text.size() && text[i] == u'0' ? 8 : 10;
    }
    const size_t start = i;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= static_cast<int>(base)) break;
        // The check comes before multiplying, so magnitude never wraps. After overflow the
        // remaining digits are still consumed, so end lies past the whole number.
        if (value.magnitude > (UINT64_MAX - digit) / base) value.overflow = true;
        else value.magnitude = value.magnitude * base + digit;
    }
    end = i;
    // A lone sign is no number; the prefix can't leave the field empty because it requires a digit
    // after it.
    return i > start;
}

// The character set of a %[...] conversion, read from the format.
class CharSet {
public:
    // p stands after '['; on success it is left after the closing ']'.
    bool Parse(const char16_t*& p) {
        if (*p == u'^') {
            negated_ = true;
            ++p;
        }
        first_ = p;
        // A ']' right after '[' or '[^' is a member, not the end, so "[]a]" holds ']' and 'a'.
        if (*p == u']') ++p;
        while (*p && *p != u']') ++p;
        // A format that ends before the closing ']' makes the directive invalid.
        if (!*p) return false;
        // last_ points at the closing ']' inside the format. Contains re-reads first_..last_ for
        // non-ASCII units, so the format must stay alive for the whole scan.
        last_ = p++;
        for (const char16_t* q = first_; q < last_; ++q) {
            // A '-' forms a range only between two members; at the start or just before ']' it is
            // literal, so "[a-]" holds 'a' and '-'.
            if (q + 2 < last_ && q[1] == u'-') {
                AddRange(q[0], q[2]);
                q += 2;
            } else {
                AddRange(*q, *q);
            }
        }
        return true;
    }
    bool Contains(char16_t c) const {
        bool in;
        // Units below 128 are answered from the bitmap. Others walk the set text again, reading
        // ranges as Parse did.
        if (c < 128) {
            in = (ascii_[c >> 6] >> (c & 63)) & 1;
        } else {
            in = false;
            for (const char16_t* q = first_; q < last_ && !in; ++q) {
                if (q + 2 < last_ && q[1] == u'-') {
                    in = InRange(c, q[0], q[2]);
                    q += 2;
                } else {
                    in = c == *q;
                }
            }
        }
        // With ^ the answer flips: for "[^\t\n]" a tab is rejected and any other unit accepted.
        return in != negated_;
    }

private:
    // A reversed range a-z written z-a means the same.
    static bool InRange(char16_t c, char16_t a, char16_t b) {
        return a <= b ? c >= a && c <= b : c >= b && c <= a;
    }
    void AddRange(char16_t a, char16_t b) {
        if (a > b) std::swap(a, b);
        // Only the ASCII part of a range goes into the bitmap; Contains covers units from 128 up
        // by walking the set text.
        for (unsigned c = a; c <= b && c < 128; ++c) ascii_[c >> 6] |= uint64_t{1} << (c & 63);
    }

    bool negated_ = false;
    const char16_t* first_ = nullptr;
    const char16_t* last_ = nullptr;
    // Two 64-bit words cover units 0..127: unit c is bit c & 63 of word c >> 6.
    uint64_t ascii_[2] = {0, 0};
};

// One parsed % directive; set is filled only for a '[' conversion.
struct Directive {
    bool suppress = false;
    size_t width = 0;  // 0: none given
    Length length = Length::None;
    char16_t conversion = 0;
    CharSet set;
};

// Wrapping va_list in a struct lets Scanner hold it by reference whatever type va_list has; every
// va_arg through it advances one shared position.
struct ArgList {
    va_list ap;
};

// What ended a conversion: it matched, the text does not fit it, or the text ended.
enum class Outcome { Matched, Mismatch, EndOfInput };

// position_, assigned_ and args_ advance as Run proceeds and are never reset, so each scan uses a
// fresh Scanner, as the free Run does.
class Scanner {
public:
    Scanner(const char16_t* text, bool bounded, ArgList& args)
        : text_(text), bounded_(bounded), args_(args) {}

    int Run(const char16_t* format) {
        const char16_t* p = format;
        while (*p) {
            // A run of format white space matches any amount of text white space, none included.
            if (IsSpace(*p)) {
                while (IsSpace(*p)) ++p;
                SkipInputSpace();
                continue;
            }
            Outcome outcome;
            // An ordinary character or "%%" is matched literally; for "%%" the text's white space
            // is skipped first, then the second '%' is matched.
            if (*p != u'%' || p[1] == u'%') {
                if (*p == u'%') {
                    ++p;
                    SkipInputSpace();
                }
                outcome = MatchLiteral(*p++);
            } else {
                ++p;
                Directive directive;
                // An invalid directive stops the scan with the count so far, never -1.
                if (!ParseDirective(p, directive)) return assigned_;
                outcome = Convert(directive);
            }
            // Running out of text gives -1 only if no conversion has matched: "%d %d" on "5"
            // returns 1.
            if (outcome == Outcome::EndOfInput) return matchedAny_ ? assigned_ : -1;
            if (outcome == Outcome::Mismatch) return assigned_;
        }
        return assigned_;
    }

private:
    // position_ never passes the terminating NUL, since every view stops at it, so this reads at
    // most the terminator.
    char16_t Peek() const { return text_[position_]; }
    void SkipInputSpace() {
        while (IsSpace(text_[position_])) ++position_;
    }
    // The next width characters (all when width is 0), cut at the end of the text.
    std::u16string_view Field(size_t width) const {
        const char16_t* start = text_ + position_;
        // A width of 0 means no limit; the NUL still ends the view.
        const size_t limit = width ? width : SIZE_MAX;
        size_t n = 0;
        while (n < limit && start[n]) ++n;
        return {start, n};
    }
    // The same, cut at white space too: no number or word reaches past it, and the scan
    // stays proportional to the field, not to the rest of a long text.
    std::u16string_view Word(size_t width) const {
        const char16_t* start = text_ + position_;
        const size_t limit = width ? width : SIZE_MAX;
        size_t n = 0;
        while (n < limit && start[n] && !IsSpace(start[n])) ++n;
        return {start, n};
    }

    // A literal does not set matchedAny_, so literals alone before the end of text still give -1.
    Outcome MatchLiteral(char16_t c) {
        if (Peek() == 0) return Outcome::EndOfInput;
        if (Peek() != c) return Outcome::Mismatch;
        ++position_;
        return Outcome::Matched;
    }

    bool ParseDirective(const char16_t*& p, Directive& directive) {
        if (*p == u'*') {
            directive.suppress = true;
            ++p;
        }
        while (IsDigit(*p)) {
            directive.width = directive.width * 10 + (*p++ - u'0');
            // The width is checked digit by digit, so an over-long digit string is rejected before
            // width can overflow.
            if (directive.width > static_cast<size_t>(kMaxFieldWidth)) return false;
        }
        directive.length = ReadLengthModifier(p);
        directive.conversion = *p;
        if (!*p) return false;
        ++p;
        if (directive.conversion == u'[') return directive.set.Parse(p);
        return true;
    }

    Outcome Convert(const Directive& directive) {
        switch (directive.conversion) {
            case u'n': return StoreCount(directive);
            case u'c': return ConvertChars(directive);
            case u'[': return ConvertSet(directive);
            default: break;
        }
        // All conversions but %n, %c and %[ skip leading white space first, and report EndOfInput
        // if nothing is left.
        SkipInputSpace();
        if (Peek() == 0) return Outcome::EndOfInput;
        switch (directive.conversion) {
            case u'd': return ConvertInteger(directive, 10, true);
            case u'i': return ConvertInteger(directive, 0, true);
            case u'u': return ConvertInteger(directive, 10, false);
            case u'x': case u'X': return ConvertInteger(directive, 16, false);
            case u'o': return ConvertInteger(directive, 8, false);
            case u'f': case u'e': case u'g': case u'E': case u'G': return ConvertDouble(directive);
            case u's': return ConvertString(directive);
            default: return Outcome::Mismatch;  // an unknown conversion ends the scan
        }
    }

    Outcome StoreCount(const Directive& directive) {
        // %n accepts no modifier or 'l', both of which store 32 bits.
        if (directive.length != Length::None && directive.length != Length::Long) return Outcome::Mismatch;
        if (!directive.suppress) {
            auto* target = va_arg(args_.ap, int32_t*);
            // The count is in units from the start of text, skipped white space included; a null
            // target is skipped, and %n never counts as matched or assigned.
            if (target) *target = static_cast<int32_t>(position_);
        }
        return Outcome::Matched;
    }

    // Suppressed fields advance the text and count toward the -1 rule, but not toward the assigned
    // count.
    void Matched(const Directive& directive, size_t taken) {
        position_ += taken;
        matchedAny_ = true;
        if (!directive.suppress) ++assigned_;
    }

    static bool FitsSigned(const Integer& v, unsigned bits) {
        const uint64_t limit = uint64_t{1} << (bits - 1);
        // The negative limit is one larger: for 8 bits, -128 fits and 128 does not.
        return v.negative ? v.magnitude <= limit : v.magnitude < limit;
    }
    static bool FitsUnsigned(const Integer& v, unsigned bits) {
        // 64 bits is handled apart because shifting a 64-bit value by 64 is undefined.
        return bits == 64 || v.magnitude <= (uint64_t{1} << bits) - 1;
    }

    Outcome ConvertInteger(const Directive& directive, unsigned base, bool isSigned) {
        Integer value;
        size_t taken;
        // Word stops at white space and at the width, so "%3d" on "12345" reads 123 and leaves 45;
        // an overflowed magnitude is a mismatch, never clamped.
        if (!ParseInteger(Word(directive.width), base, value, taken) || value.overflow) return Outcome::Mismatch;
        static constexpr unsigned kBits[] = {32, 8, 16, 32, 64, 64};
        const unsigned bits = kBits[static_cast<int>(directive.length)];
        // The range check runs for suppressed fields too, so an out-of-range '*' field still stops
        // the scan.
        if (!(isSigned ? FitsSigned(value, bits) : FitsUnsigned(value, bits))) return Outcome::Mismatch;
        // A negative value is stored as its two's-complement pattern cut to the target width: "-1"
        // under %u fits and stores 0xFFFFFFFF.
        const uint64_t stored = value.negative ? 0 - value.magnitude : value.magnitude;
        if (!directive.suppress) {
            void* target = va_arg(args_.ap, void*);
            // A null target stops the scan with nothing stored.
            if (!target) return Outcome::Mismatch;
            switch (bits) {
                case 8: *static_cast<uint8_t*>(target) = static_cast<uint8_t>(stored); break;
                case 16: *static_cast<uint16_t*>(target) = static_cast<uint16_t>(stored); break;
                case 32: *static_cast<uint32_t*>(target) = static_cast<uint32_t>(stored); break;
                default: *static_cast<uint64_t*>(target) = stored; break;
            }
        }
        Matched(directive, taken);
        return Outcome::Matched;
    }

    Outcome ConvertDouble(const Directive& directive) {
        // Only no modifier (float target) and 'l' (double target) are accepted.
        if (directive.length != Length::None && directive.length != Length::Long) return Outcome::Mismatch;
        double value;
        size_t taken;
        if (!ParseDouble(Word(directive.width), &value, &taken)) return Outcome::Mismatch;
        if (!directive.suppress) {
            void* target = va_arg(args_.ap, void*);
            if (!target) return Outcome::Mismatch;
            if (directive.length == Length::Long) *static_cast<double*>(target) = value;
            else *static_cast<float*>(target) = static_cast<float>(value);
        }
        Matched(directive, taken);
        return Outcome::Matched;
    }

    // Stores a string field; false when the target cannot take it.
    bool Store(const Directive& directive, std::u16string_view field, bool terminate) {
        if (directive.suppress) return true;
        auto* target = va_arg(args_.ap, char16_t*);
        size_t capacity = SIZE_MAX;
        // In the bounded form the capacity, in char16_t units, is the argument right after the
        // pointer.
        if (bounded_) capacity = va_arg(args_.ap, size_t);
        if (!target) return false;
        // The field and, when terminating, its NUL must fit: "hello" under %s needs 6 units, so
        // capacity 5 fails and leaves an empty string.
        if (field.size() + (terminate ? 1 : 0) > capacity) {
            if (capacity > 0) target[0] = 0;
            return false;
        }
        std::memcpy(target, field.data(), field.size() * sizeof(char16_t));
        if (terminate) target[field.size()] = 0;
        return true;
    }

    Outcome ConvertString(const Directive& directive) {
        const std::u16string_view word = Word(directive.width);
        // Convert has already skipped white space and checked for the end, so the word holds at
        // least one unit.
        if (!Store(directive, word, true)) return Outcome::Mismatch;
        Matched(directive, word.size());
        return Outcome::Matched;
    }

    Outcome ConvertChars(const Directive& directive) {
        const size_t width = directive.width ? directive.width : 1;
        const std::u16string_view field = Field(width);
        // %c takes white space as data. Only an exhausted text gives EndOfInput; "ab" for %3c is a
        // mismatch.
        if (field.empty()) return Outcome::EndOfInput;
        if (field.size() < width || !Store(directive, field, false)) return Outcome::Mismatch;
        Matched(directive, width);
        return Outcome::Matched;
    }

    Outcome ConvertSet(const Directive& directive) {
        const char16_t* start = text_ + position_;
        // %[ does not skip white space; an empty run is a mismatch, an exhausted text EndOfInput.
        if (*start == 0) return Outcome::EndOfInput;
        const size_t limit = directive.width ? directive.width : SIZE_MAX;
        size_t n = 0;
        while (n < limit && start[n] && directive.set.Contains(start[n])) ++n;
        if (n == 0 || !Store(directive, {start, n}, true)) return Outcome::Mismatch;
        Matched(directive, n);
        return Outcome::Matched;
    }

    const char16_t* text_;
    // Index into text_ of the next unit to read, and the value %n stores.
    size_t position_ = 0;
    bool bounded_;
    ArgList& args_;
    int assigned_ = 0;
    // Set by the first matching conversion, suppressed ones included; chooses between -1 and
    // assigned_ when the text runs out.
    bool matchedAny_ = false;
};

// A null text returns -1 and a null format 0, before any argument is read.
int Run(const char16_t* text, const char16_t* format, va_list args, bool bounded) {
    if (!text) return -1;
    if (!format) return 0;
    ArgList list;
    // The scan consumes its own copy, so the caller's va_list stays where it was and is ended by
    // the caller.
    va_copy(list.ap, args);
    Scanner scanner(text, bounded, list);
    const int result = scanner.Run(format);
    va_end(list.ap);
    return result;
}

}  // namespace

// The sign is read here so it applies to words and run-time forms alike: "-1.#INF" gives
// -infinity. consumed counts any leading white space.
bool ParseDouble(std::u16string_view token, double* out, size_t* consumed) {
    size_t i = SkipSpace(token, 0);
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) negative = token[i++] == u'-';
    double value = 0;
    size_t end = 0;
    // On failure consumed is 0 and out is left untouched.
    if (!ParseWord(token, i, value, end) && !ParseDecimal(token, i, value, end)) {
        if (consumed) *consumed = 0;
        return false;
    }
    if (out) *out = negative ? -value : value;
    if (consumed) *consumed = end;
    return true;
}

bool ParseLong(std::u16string_view token, int32_t* out, size_t* consumed) {
    const size_t start = SkipSpace(token, 0);
    Integer value;
    size_t end = 0;
    const bool digits = ParseInteger(token.substr(start), 10, value, end);
    // consumed includes the skipped white space and is set even when the value is then rejected
    // for range.
    if (consumed) *consumed = digits ? start + end : 0;
    // A negative value may reach 2^31, a positive one 2^31 - 1: "-2147483648" passes, "2147483648"
    // fails.
    if (!digits || value.overflow || !(value.negative ? value.magnitude <= 0x80000000u : value.magnitude <= 0x7FFFFFFFu)) {
        return false;
    }
    // 0 - magnitude wraps in 64 bits; keeping the low 32 bits gives the negative int32 value.
    if (out) *out = static_cast<int32_t>(value.negative ? 0 - value.magnitude : value.magnitude);
    return true;
}

// The bounded form reads a capacity after each unsuppressed string target.
int ScanBoundedV(const char16_t* text, const char16_t* format, va_list args) {
    return Run(text, format, args, true);
}

int ScanBounded(const char16_t* text, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ScanBoundedV(text, format, args);
    va_end(args);
    return result;
}

// No capacities are read; string targets take whatever length the text and width allow.
int ScanV(const char16_t* text, const char16_t* format, va_list args) {
    return Run(text, format, args, false);
}

int Scan(const char16_t* text, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ScanV(text, format, args);
    va_end(args);
    return result;
}

}  // namespace zo
