/*
 * Tests the UTF-16 scanf-style scanner and its number parsers. Scan and ScanBounded return how
 * many conversions were stored, or -1 when input ends before the first conversion. ScanBounded
 * takes a capacity after each string or character target and refuses a field that would not fit.
 * ParseDouble and ParseLong report success and, through an out parameter, how many units they
 * read; ParseDouble also takes a comma as the decimal point and the #INF, #IND and #QNAN forms.
 * The last tests compare against strtod and run random text through the stream formats.
 */
#include "text_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <limits>
#include <string>

#include "utf16.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The formats the streams read with, as their option frames build them.
TEST(TextScan, StreamFormats) {
    char16_t token[64];
    int32_t consumed = -1;
    // The leading space skips two spaces and the set stops at the tab, so %n gets 2 + 11 = 13; %n
    // is not counted in the return of 1.
    EXPECT_EQ(zo::ScanBounded(u"  hello world\tnext", u" %[^\t\n]%n", token, std::size(token), &consumed), 1);
    EXPECT_EQ(std::u16string(token), u"hello world");
    EXPECT_EQ(consumed, 13);

    consumed = -1;
    // The suppressed set reads four whitespace units and stores nothing, so the return is 0 while
    // %n still records 4.
    EXPECT_EQ(zo::ScanBounded(u" \t\n x", u"%*[ \t\n]%n", &consumed), 0);
    EXPECT_EQ(consumed, 4);
    consumed = -1;
    EXPECT_EQ(zo::ScanBounded(u"x", u"%*[ \t\n]%n", &consumed), 0);
    EXPECT_EQ(consumed, -1);  // nothing skipped: the count is not reached

    EXPECT_EQ(zo::ScanBounded(u"# comment line\nnext", u"%[^\n]%n", token, std::size(token), &consumed), 1);
    EXPECT_EQ(std::u16string(token), u"# comment line");
    EXPECT_EQ(consumed, 14);

    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(zo::ScanBounded(u" 2 120 1 ", u" %d %d %d", &a, &b, &c), 3);
    // Packing the numbers as a*10000 + b*10 + c checks all three at once: 2, 120 and 1 give 21201.
    EXPECT_EQ(a * 10000 + b * 10 + c, 21201);

    double d = 0;
    // The leading space skips the tab, and a comma works as the decimal point: "-2,5e-1" is -0.25.
    EXPECT_EQ(zo::ScanBounded(u"\t-2,5e-1", u" %lf", &d), 1);
    EXPECT_EQ(d, -0.25);

    // Literal text in the format must match, and one space in the format matches any run of
    // whitespace, here two spaces.
    EXPECT_EQ(zo::ScanBounded(u"##Begin  zoList", u"##Begin %s", token, std::size(token)), 1);
    EXPECT_EQ(std::u16string(token), u"zoList");
}

TEST(TextScan, EndOfInputAndMatchingFailures) {
    int32_t a = 99, b = 99;
    // -1 means the input ended before any conversion (empty, only whitespace, or null); 0 means a
    // conversion failed to match.
    EXPECT_EQ(zo::Scan(u"", u" %d", &a), -1);
    EXPECT_EQ(zo::Scan(u"   \n", u" %d", &a), -1);
    EXPECT_EQ(zo::Scan(nullptr, u"%d", &a), -1);
    EXPECT_EQ(zo::Scan(u"abc", u"%d", &a), 0);
    // b keeps 99 because the second %d fails on "abc".
    EXPECT_EQ(zo::Scan(u"12 abc", u"%d %d", &a, &b), 1);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 99);
    EXPECT_EQ(zo::Scan(u"12", u"%d %d", &a, &b), 1);  // ended after a conversion: not -1
    EXPECT_EQ(zo::Scan(u"5", u"x%d", &a), 0);
    // A null format stores nothing and returns 0.
    EXPECT_EQ(zo::Scan(u"abc", nullptr), 0);
    // %% in the format matches a literal percent sign in the text.
    EXPECT_EQ(zo::Scan(u"a5b%7", u"a%db%%%d", &a, &b), 2);
    EXPECT_EQ(a * 10 + b, 57);
    EXPECT_EQ(zo::Scan(u"5", u"%d%", &a), 1);  // a stray '%' ends the scan
}

TEST(TextScan, Integers) {
    struct Case {
        const char16_t* text;
        const char16_t* format;
        int32_t expected;
    } cases[] = {
        {u"-12", u"%d", -12}, {u"+7", u"%ld", 7}, {u"-2147483648", u"%d", INT32_MIN},
        {u"2147483647", u"%d", INT32_MAX}, {u"0x1f", u"%i", 31}, {u"017", u"%i", 15},
        {u"-12", u"%i", -12}, {u"ff", u"%x", 255}, {u"0XFF", u"%X", 255}, {u"0xg", u"%x", 0},
        {u"4294967295", u"%u", -1}, {u"12345", u"%3d", 123}, {u"  42abc", u"%d", 42},
    };
    // %i takes the base from the prefix (0x1f is 31, and 017 is octal 15). %u of 4294967295 keeps
    // the bit pattern, which reads back as -1 through int32_t. Width 3 stops after "123", and
    // "0xg" under %x stores only the 0.
    for (const Case& c : cases) {
        int32_t value = 1234;
        EXPECT_EQ(zo::Scan(c.text, c.format, &value), 1) << zo::Utf16ToUtf8(c.text);
        EXPECT_EQ(value, c.expected) << zo::Utf16ToUtf8(c.text);
    }
    int64_t big = 0;
    EXPECT_EQ(zo::Scan(u"-9223372036854775808", u"%lld", &big), 1);
    EXPECT_EQ(big, INT64_MIN);
    int16_t small = 0;
    // %hd stores into a 16-bit target, which holds its minimum -32768.
    EXPECT_EQ(zo::Scan(u"-32768", u"%hd", &small), 1);
    EXPECT_EQ(small, -32768);
}

// An integer that does not fit is never passed on as a clamped or wrapped value.
TEST(TextScan, OverflowIsAMatchingFailure) {
    // Each text is just past the int32_t range or far beyond it; the scan returns 0, the value
    // keeps 5, and the %n after it is never reached.
    for (const char16_t* text : {u"2147483648", u"-2147483649", u"99999999999999999999999"}) {
        int32_t value = 5, count = -1;
        EXPECT_EQ(zo::Scan(text, u"%d%n", &value, &count), 0) << zo::Utf16ToUtf8(text);
        EXPECT_EQ(value, 5);
        EXPECT_EQ(count, -1);
    }
    uint32_t u = 5;
    EXPECT_EQ(zo::Scan(u"4294967296", u"%u", &u), 0);
    // 0x100000000 needs 33 bits, so %x into 32 bits fails as well.
    EXPECT_EQ(zo::Scan(u"100000000", u"%x", &u), 0);
    int16_t s = 5;
    // 40000 is above the int16_t maximum of 32767.
    EXPECT_EQ(zo::Scan(u"40000", u"%hd", &s), 0);
    EXPECT_EQ(s, 5);
}

TEST(TextScan, Doubles) {
    // "1e" and "1e+" read only the 1, since an exponent needs a digit. 1e400 overflows to infinity
    // and 1e-400 underflows to zero, consuming all of their characters. "1.#X" reads "1." and
    // stops after 2 units, and the # forms may carry trailing zeros such as #INF00.
    struct Case {
        const char16_t* text;
        double expected;  // NaN: any NaN
        size_t consumed;
    } cases[] = {
        {u"1.5", 1.5, 3},          {u"1,5", 1.5, 3},         {u"1e+005", 1e5, 6},
        {u"2.5E-3x", 2.5e-3, 6},   {u".5", 0.5, 2},          {u"5.", 5.0, 2},
        {u"1e", 1.0, 1},           {u"1e+", 1.0, 1},         {u"-0", -0.0, 2},
        {u"1e400", kInf, 5},       {u"-1e400", -kInf, 6},    {u"1e-400", 0.0, 6},
        {u"0.000e999999999999", 0.0, 18},                    {u"1e0000000000000000000005", 1e5, 24},
        {u"1.#INF", kInf, 6},      {u"1,#INF", kInf, 6},     {u"-1.#INF", -kInf, 7},
        {u"1.#INF00", kInf, 8},    {u"1.#QNAN", NAN, 7},     {u"-1.#IND", NAN, 7},
        {u"-1.#IND00", NAN, 9},    {u"inf", kInf, 3},        {u"-Infinity", -kInf, 9},
        {u"NaN", NAN, 3},          {u"nan(123)", NAN, 8},    {u"  +3.25", 3.25, 7},
        {u"1.#X", 1.0, 2},         {u"123456789012345678901234567890", 1.2345678901234568e29, 30},
    };
    // Each case checks both the value and the units read; the sign bit is checked too, so "-0"
    // must give negative zero.
    for (const Case& c : cases) {
        const std::string label = zo::Utf16ToUtf8(c.text);
        double value = 1234;
        size_t consumed = 0;
        ASSERT_TRUE(zo::ParseDouble(c.text, &value, &consumed)) << label;
        EXPECT_EQ(consumed, c.consumed) << label;
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << label;
        } else {
            EXPECT_EQ(value, c.expected) << label;
            EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << label;
        }
    }
    // An empty or blank text, text that starts with no digit, a lone sign or point, and a bare
    // "#INF" are refused; the count is reset to 0 even when the value pointer is null.
    for (const char16_t* bad : {u"", u"x1", u"-", u".", u",e5", u"#INF", u"  "}) {
        size_t consumed = 7;
        EXPECT_FALSE(zo::ParseDouble(bad, nullptr, &consumed)) << zo::Utf16ToUtf8(bad);
        EXPECT_EQ(consumed, 0u);
    }
}

TEST(TextScan, DoubleConversionsAndTargets) {
    double d = 0;
    float f = 0;
    int32_t n = 0;
    // %n gets 7: the leading space skips one unit, "1.#INF" reads six, and the trailing tab is
    // left unread.
    EXPECT_EQ(zo::Scan(u" 1.#INF\t", u" %lf%n", &d, &n), 1);
    EXPECT_EQ(d, kInf);
    EXPECT_EQ(n, 7);
    // %f stores a float and %lg a double.
    EXPECT_EQ(zo::Scan(u"2,5 7", u"%f %lg", &f, &d), 2);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, 7.0);
    // Width 3 limits the double to "123".
    EXPECT_EQ(zo::Scan(u"12345", u"%3lf", &d), 1);
    EXPECT_EQ(d, 123.0);
    EXPECT_EQ(zo::Scan(u"word", u"%lf", &d), 0);
}

TEST(TextScan, ParseLong) {
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t value;
        size_t consumed;
    } cases[] = {
        {u"123", true, 123, 3},         {u"  -5x", true, -5, 4},          {u"+7", true, 7, 2},
        {u"-2147483648", true, INT32_MIN, 11}, {u"2147483648", false, 0, 10}, {u"x", false, 0, 0},
        {u"-", false, 0, 0},            {u"", false, 0, 0},
    };
    // ParseLong counts leading whitespace in consumed ("  -5x" gives 4). On overflow it returns
    // false but still reports the 10 units read, while text with no digits reports 0.
    for (const Case& c : cases) {
        int32_t value = 0;
        size_t consumed = 99;
        EXPECT_EQ(zo::ParseLong(c.text, &value, &consumed), c.ok) << zo::Utf16ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(consumed, c.consumed) << zo::Utf16ToUtf8(c.text);
    }
}

TEST(TextScan, SetsCharactersAndWidths) {
    struct Case {
        const char16_t* text;
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {
        {u"abcd", u"%[a-c]", u"abc"},       {u"]a]b", u"%[]a]", u"]a]"},
        {u"ab]c", u"%[^]]", u"ab"},          {u"a-b", u"%[-a]", u"a-"},
        {u"a-b", u"%[a-]", u"a-"},           {u"zyx1", u"%[z-x]", u"zyx"},
        {u"ёжик ok", u"%[а-яё]", u"ёжик"},   {u"a b\tc", u"%[^\t\n]", u"a b"},
        {u"abcdef", u"%3[a-z]", u"abc"},     {u"abcd", u"%2s", u"ab"},
        {u"  Ёлка\n", u"%s", u"Ёлка"},
    };
    // A ']' right after '[' or '^' is a member, and a '-' first or last is literal. The range z-x
    // still matches z, y and x, and ranges work on Cyrillic units. %s skips leading whitespace and
    // stops at the newline.
    for (const Case& c : cases) {
        char16_t out[16] = {};
        EXPECT_EQ(zo::ScanBounded(c.text, c.format, out, std::size(out)), 1) << zo::Utf16ToUtf8(c.format);
        EXPECT_EQ(std::u16string(out), c.expected) << zo::Utf16ToUtf8(c.format);
    }
    char16_t chars[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    // %4c reads exactly four units, the leading space included.
    EXPECT_EQ(zo::ScanBounded(u" abcdef", u"%4c", chars, std::size(chars)), 1);
    EXPECT_EQ(std::u16string(chars, 5), u" abc#");  // %c skips nothing and adds no terminator
    // %*c skips one unit, so only 'y' is stored and the return is 1.
    EXPECT_EQ(zo::ScanBounded(u"xy", u"%*c%c", chars, std::size(chars)), 1);
    EXPECT_EQ(chars[0], u'y');
    // %3c with only two units left fails and stores nothing.
    EXPECT_EQ(zo::ScanBounded(u"ab", u"%3c", chars, std::size(chars)), 0);
    EXPECT_EQ(zo::ScanBounded(u"1", u"%[a-z]", chars, std::size(chars)), 0);
    int32_t n = 0;
    // The suppressed %*3c returns 0, yet %n records the three units it skipped.
    EXPECT_EQ(zo::ScanBounded(u"abc12", u"%*3c%n", &n), 0);
    EXPECT_EQ(n, 3);
}

TEST(TextScan, BoundedTargetsRefuseWhatDoesNotFit) {
    char16_t out[4] = {u'#', u'#', u'#', u'#'};
    // Capacity 4 holds "abc" plus the terminator.
    EXPECT_EQ(zo::ScanBounded(u"abc", u"%s", out, std::size(out)), 1);
    EXPECT_EQ(std::u16string(out), u"abc");

    char16_t guard[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    int32_t n = -1;
    // "abcd" needs five units with its terminator but the capacity is four, so the field fails:
    // the target is emptied to a terminator at index 0, nothing past index 3 is written, and the
    // later %n is not reached.
    EXPECT_EQ(zo::ScanBounded(u"abcd", u"%s%n", guard, size_t{4}, &n), 0);
    EXPECT_EQ(guard[0], 0);
    EXPECT_EQ(guard[4], u'#');
    EXPECT_EQ(n, -1);
    EXPECT_EQ(zo::ScanBounded(u"abcd", u" %[^\t\n]", guard, size_t{4}), 0);
    EXPECT_EQ(guard[4], u'#');
    // %c adds no terminator, so exactly four units must fit; capacity 3 is one short.
    EXPECT_EQ(zo::ScanBounded(u"abcd", u"%4c", guard, size_t{3}), 0);
    EXPECT_EQ(guard[3], u'#');
    // A zero capacity or a null target refuses the field.
    EXPECT_EQ(zo::ScanBounded(u"abcd", u"%s", guard, size_t{0}), 0);
    EXPECT_EQ(zo::ScanBounded(u"abcd", u"%s", static_cast<char16_t*>(nullptr), size_t{8}), 0);

    // A suppressed field takes neither pointer nor capacity.
    int32_t value = 0;
    EXPECT_EQ(zo::ScanBounded(u"skip 5", u"%*s %d", &value), 1);
    EXPECT_EQ(value, 5);
}

// Plain decimal numbers read as the C library reads them, to the last bit and character.
TEST(TextScan, ParseDoubleAgreesWithTheCLibrary) {
    const char* texts[] = {"0", "1", "-1", "3.14159265358979323846", "2.2250738585072014e-308",
                           "4.9406564584124654e-324", "1.7976931348623157e308", "0.1e1", "123456789012345678",
                           "9007199254740993", "1e23", "8.5e-3x", "  42", "1.e5", ".25E+2", "6.02214076E23",
                           "0.30000000000000004", "1e-7", "1000000000000000000000000000000000000000e-40"};
    for (const char* text : texts) {
        char* end = nullptr;
        // strtod gives both the expected value and its end pointer; since these texts are ASCII,
        // the units ParseDouble reads must equal the bytes strtod read.
        const double expected = std::strtod(text, &end);
        double value = 0;
        size_t consumed = 0;
        ASSERT_TRUE(zo::ParseDouble(zo::Utf8ToUtf16(text), &value, &consumed)) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(consumed, static_cast<size_t>(end - text)) << text;
    }
}

// Random text through the stream formats with small targets: never a write past a target,
// never a read past the text (the sanitizer build watches).
TEST(TextScan, RandomTextStaysInBounds) {
    // The fixed seed makes every run use the same texts.
    std::mt19937 random(1251);
    const char16_t alphabet[] = u" \t\n0123456789.,-+eE#INFabc[]%\u0416";
    for (int round = 0; round < 3000; ++round) {
        std::u16string text(random() % 24, u' ');
        // size() - 1 leaves the literal's terminating NUL out of the choices.
        for (char16_t& c : text) c = alphabet[random() % (std::size(alphabet) - 1)];
        char16_t small[4];
        int32_t count = 0, number = 0;
        double value = 0;
        zo::ScanBounded(text.c_str(), u" %[^\t\n]%n", small, std::size(small), &count);
        zo::ScanBounded(text.c_str(), u"%*[ \t\n]%n", &count);
        zo::ScanBounded(text.c_str(), u" %lf %d%n", &value, &number, &count);
        // One small buffer is the target for both %s and %3c, each with capacity 4.
        zo::ScanBounded(text.c_str(), u"%s %3c", small, std::size(small), small, std::size(small));
        // count changes only when a %n is reached, and it must never exceed the text's length.
        EXPECT_LE(count, static_cast<int32_t>(text.size()));
    }
}

}  // namespace
