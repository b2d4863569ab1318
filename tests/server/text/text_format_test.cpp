#include "text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "utf16.h"
#include "zo/zo_types.h"

namespace {

// Formats into a roomy buffer and hands back UTF-8, so that failures read plainly.
std::string F(const char16_t* format, ...) {
    // F passes its arguments through FormatV and checks that the returned count equals the length
    // up to the terminator, so a wrong count fails every test that uses it.
    char16_t buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = zo::FormatV(buffer, 1024, format, args);
    va_end(args);
    EXPECT_GE(n, 0) << zo::Utf16ToUtf8(zo::View16(format));
    EXPECT_EQ(static_cast<size_t>(n), zo::StrLen16(buffer));
    return zo::Utf16ToUtf8(zo::View16(buffer));
}

TEST(TextFormat, Integers) {
    EXPECT_EQ(F(u"%d", 42), "42");
    EXPECT_EQ(F(u"%d|%i", -7, 0), "-7|0");
    EXPECT_EQ(F(u"[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]");
    EXPECT_EQ(F(u"[%+d][% d][%+d]", 5, 5, -5), "[+5][ 5][-5]");
    // Precision 0 with value 0 prints no digits, and the 0 flag is ignored when a precision is
    // given, so %08.3d of 7 pads with spaces to "     007".
    EXPECT_EQ(F(u"[%.3d][%.0d][%5.0d][%08.3d]", 7, 0, 0, 7), "[007][][     ][     007]");
    EXPECT_EQ(F(u"%x %X %#x %#X %#x", 255, 255, 255, 255, 0), "ff FF 0xff 0XFF 0");
    EXPECT_EQ(F(u"%o %#o %#o %#.3o", 8, 8, 0, 8), "10 010 0 010");
    // -1 read as an unsigned 32-bit value gives 2^32 - 1.
    EXPECT_EQ(F(u"%u", -1), "4294967295");
    EXPECT_EQ(F(u"%ld %lu", INT32_MIN, UINT32_MAX), "-2147483648 4294967295");
    EXPECT_EQ(F(u"%lld %llu", INT64_MIN, UINT64_MAX), "-9223372036854775808 18446744073709551615");
    EXPECT_EQ(F(u"%zu %zd", SIZE_MAX, static_cast<ptrdiff_t>(-3)), "18446744073709551615 -3");
    // h and hh narrow the argument before printing: 70000 as a 16-bit short is 70000 - 65536 =
    // 4464, and 257 as an unsigned char is 257 - 256 = 1.
    EXPECT_EQ(F(u"%hd %hhu", 70000, 257), "4464 1");
    EXPECT_EQ(F(u"%8.8X|%8.8x", 0x1234AB, 0xDEADBEEF), "001234AB|deadbeef");
    // A negative width taken from * means left alignment, so the pair -5, 3 gives "3    "; the
    // last pair supplies precision 4 for 9, giving "0009".
    EXPECT_EQ(F(u"[%*d][%-*d][%*d][%.*d]", 5, 3, 5, 3, -5, 3, 4, 9), "[    3][3    ][3    ][0009]");
}

TEST(TextFormat, DoublesAsTheSystemWritesThem) {
    EXPECT_EQ(F(u"%lg", 0.5), "0.5");
    EXPECT_EQ(F(u"%lg", 1e10), "1e+10");
    EXPECT_EQ(F(u"%lg", 1e-5), "1e-05");
    EXPECT_EQ(F(u"%lg", 123456789.0), "1.23457e+08");
    EXPECT_EQ(F(u"%lg", 100.0), "100");
    EXPECT_EQ(F(u"%lg %g", 0.0001, -0.0), "0.0001 -0");
    // 2.675 is stored as a double slightly below 2.675, so %.2f rounds it down to 2.67.
    EXPECT_EQ(F(u"%f %lf %.2f", 3.14159, 2.5, 2.675), "3.141590 2.500000 2.67");
    EXPECT_EQ(F(u"%e %E %G", 12345.678, 0.000123, 1e-10), "1.234568e+04 1.230000E-04 1E-10");
    // With # the %g keeps its trailing zeros, and every conversion keeps the decimal point even
    // with no digits after it.
    EXPECT_EQ(F(u"%#g %#.0f %#.0e %#.3g", 1.0, 3.0, 3.0, 100.0), "1.00000 3. 3.e+00 100.");
    EXPECT_EQ(F(u"[%+.1f][% .2e][%08.2f][%-8.1f]", 1.25, 5.0, -3.5, 2.0),
              "[+1.2][ 5.00e+00][-0003.50][2.0     ]");
    // Rounding 999999.5 to six significant digits carries into a seventh, so the exponent reaches
    // the precision and %#g switches to exponent form with the zeros kept.
    EXPECT_EQ(F(u"%#g", 999999.5), "1.00000e+06");
    EXPECT_EQ(F(u"%e", 1e300), "1.000000e+300");
    // 1e300 with no decimals prints every integer digit, 301 characters in all, so the formatter
    // has no fixed digit limit here.
    EXPECT_EQ(F(u"%.0f", 1e300).size(), 301u);
}

TEST(TextFormat, InfinityAndNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(F(u"%lg %lg %f %e", inf, -inf, inf, inf), "inf -inf inf inf");
    EXPECT_EQ(F(u"%lg %G %E", nan, nan, -inf), "nan NAN -INF");
    // Zero padding does not apply to infinity, so %05f pads with spaces instead.
    EXPECT_EQ(F(u"[%05f][%+g][%-5g]", inf, inf, nan), "[  inf][+inf][nan  ]");
}

// Every double conversion agrees with the C library's own in the "C" locale, which this
// test program never leaves.
TEST(TextFormat, DoublesMatchTheCLibrary) {
    const double values[] = {0.0, -0.0, 1.0, 0.1, 0.5, 1.5, 2.5, 9.5, 99.95, 999999.5, 1e6, 1e7,
                             123456.0, 1234567.0, 0.0001, 0.00001234, 1e-300, 4.9e-324, 1.7976931348623157e308,
                             3.141592653589793, -2.718281828459045, 1e21, 1e22, 0.3, 100.0, 1e15 + 0.3,
                             5e-5, 9.9999995, 0.000099999, 12.0};
    const char* formats[] = {"%g", "%.3g", "%#g", "%e", "%.0e", "%f", "%.10g", "%#.3g", "%+g", "% .2e",
                             "%#.0f", "%G", "%.17g", "%10.4f", "%-12.3e|", "%.0g", "%#.0g", "%.1f",
                             "%015.3f", "%.20e", "%E"};
    for (const char* format : formats) {
        const std::u16string wideFormat = zo::Utf8ToUtf16(format);
        for (double value : values) {
            // glibc drops the kept zeros when rounding raises the exponent; C keeps them.
            if (std::string(format) == "%#g" && value == 999999.5) continue;
            char expected[512];
            // The expected text comes from snprintf with the same format and value; these formats
            // are plain ASCII, so widening them with Utf8ToUtf16 changes nothing else.
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(F(wideFormat.c_str(), value), expected) << format << " of " << value;
        }
    }
}

TEST(TextFormat, StringsAndCharacters) {
    EXPECT_EQ(F(u"%s|%ls", u"abc", u"d"), "abc|d");
    // A null string pointer prints "(null)" instead of being read.
    EXPECT_EQ(F(u"%s", static_cast<const char16_t*>(nullptr)), "(null)");
    EXPECT_EQ(F(u"[%5s][%-5s][%.2s][%5.1s]", u"ab", u"ab", u"abc", u"xyz"), "[   ab][ab   ][ab][    x]");
    EXPECT_EQ(F(u"%hs", "Привет, Ёё"), "Привет, Ёё");
    // Width and precision of %hs count decoded characters, not bytes: %8hs pads the four-letter
    // word with four spaces and %.3hs keeps three letters.
    EXPECT_EQ(F(u"[%8hs][%.3hs]", "Ёжик", "Ёжик"), "[    Ёжик][Ёжи]");
    EXPECT_EQ(F(u"%hs", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(F(u"[%s][%hs]", ZO_EMPTY_STR, reinterpret_cast<const char*>(ZO_EMPTY_STR)), "[][]");
    EXPECT_EQ(F(u"%c%c[%3c][%-3c]", u'Ё', u'a', u'b', u'c'), "Ёa[  b][c  ]");
    EXPECT_EQ(F(u"100%% %s", u"ok"), "100% ok");
    // %p prints 16 upper-case hexadecimal digits, zero-padded, with no prefix.
    EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0x1234ABu)), "00000000001234AB");
    // A precision stops reading a string that has no terminator within it.
    const char16_t unterminated[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(F(u"%.3s", unterminated), "xyz");
}

TEST(TextFormat, LogLineFormats) {
    EXPECT_EQ(F(u"Error in \"%s\" (%s @ 0x%8.8X):\t%s: %s\n", u"ZoKernel", u"zoList", 0xABCu, u"ZO_ERR_BAD_PARAM",
                u"Wrong index"),
              "Error in \"ZoKernel\" (zoList @ 0x00000ABC):\tZO_ERR_BAD_PARAM: Wrong index\n");
    EXPECT_EQ(F(u"@0x%8.8x Allocated %d bytes", 0xbeefu, 512), "@0x0000beef Allocated 512 bytes");
    EXPECT_EQ(F(u"Cannot open file \"%hs\" in zoStream::Create", "/tmp/Отчёт.txt"),
              "Cannot open file \"/tmp/Отчёт.txt\" in zoStream::Create");
}

// The buffer is filled with a mark so that any write beyond the capacity shows.
class Truncation : public ::testing::Test {
protected:
    // Tests call SetUp again to restore the mark between cases.
    void SetUp() override { std::fill(std::begin(buffer), std::end(buffer), kMark); }
    // True when every unit from index to the end of the buffer still holds the mark.
    bool UntouchedFrom(size_t index) const {
        for (size_t i = index; i < std::size(buffer); ++i) {
            if (buffer[i] != kMark) return false;
        }
        return true;
    }
    static constexpr char16_t kMark = u'#';
    char16_t buffer[32];
};

TEST_F(Truncation, CutsAtCapacityAndTerminates) {
    // Capacity 5 leaves room for four units and the terminator; the return is the count actually
    // written, not the length the full output would need.
    EXPECT_EQ(zo::Format(buffer, 5, u"abcdefgh"), 4);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_TRUE(UntouchedFrom(5));

    EXPECT_EQ(zo::Format(buffer, 4, u"%d", 123456), 3);
    EXPECT_EQ(std::u16string(buffer), u"123");
    EXPECT_TRUE(UntouchedFrom(5));

    // Width 20 fills all five units with spaces before "x" is reached, and the rest of the format
    // is dropped.
    EXPECT_EQ(zo::Format(buffer, 6, u"%20s|%lg", u"x", 0.5), 5);
    EXPECT_EQ(std::u16string(buffer), u"     ");

    // Capacity 3 keeps two characters, each a single UTF-16 unit, plus the terminator.
    EXPECT_EQ(zo::Format(buffer, 3, u"%hs", "Ёжик"), 2);
    EXPECT_EQ(std::u16string(buffer), u"Ёж");
}

TEST_F(Truncation, TinyAndZeroCapacities) {
    // Capacity 1 holds only the terminator.
    EXPECT_EQ(zo::Format(buffer, 1, u"%d", 5), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(UntouchedFrom(1));

    SetUp();
    // Capacity 0 writes nothing at all, not even a terminator, and a null buffer also returns 0.
    EXPECT_EQ(zo::Format(buffer, 0, u"%d", 5), 0);
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_EQ(zo::Format(nullptr, 10, u"%d", 5), 0);
}

TEST_F(Truncation, InvalidFormatsAreRefusedAndStillTerminated) {
    EXPECT_EQ(zo::Format(buffer, 32, nullptr), -1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(zo::Format(buffer, 32, u""), 0);
    EXPECT_EQ(buffer[0], 0);
    int count = 0;
    // The text before %n stays in the buffer and is terminated.
    EXPECT_EQ(zo::Format(buffer, 32, u"abc%n", &count), -1);  // never writes through an argument
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(count, 0);
    // Each refused format leaves at most the text before the bad conversion, terminated, and the
    // marks past the terminator stay untouched.
    for (const char16_t* bad : {u"%q", u"tail %", u"%Lf", u"%99999999d", u"%.99999999f", u"%hf", u"%lls"}) {
        SetUp();
        EXPECT_EQ(zo::Format(buffer, 32, bad, 1, 2, 3), -1) << zo::Utf16ToUtf8(bad);
        EXPECT_TRUE(UntouchedFrom(zo::StrLen16(buffer) + 1));
    }
}

TEST(TextFormat, FormatStringGrowsWithoutBound) {
    EXPECT_EQ(zo::FormatString(u"%d-%s", 7, u"x"), u"7-x");
    // FormatString grows its result as needed: %300d of 1 gives 299 spaces and the digit.
    EXPECT_EQ(zo::FormatString(u"%300d", 1).size(), 300u);
    const std::u16string longText(5000, u'ж');
    EXPECT_EQ(zo::FormatString(u"<%s>", longText.c_str()), u"<" + longText + u">");
    // A null format gives an empty string, and a %n cuts the output but keeps "ok", so a refusal
    // shows only as text that stops early.
    EXPECT_EQ(zo::FormatString(nullptr), u"");
    EXPECT_EQ(zo::FormatString(u"ok%n", nullptr), u"ok");
}

}  // namespace
