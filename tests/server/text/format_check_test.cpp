/*
 * Tests the check that a format string holds exactly one conversion of a requested kind, either
 * for writing or for reading. One table of accepted and refused formats drives both tests. The
 * second test feeds every accepted format to the formatter or the scanner with one matching
 * argument, so anything the check lets through must also run there. The table thus keeps the
 * check, the formatter and the scanner in step.
 */
#include "format_check.h"

#include <gtest/gtest.h>

#include <cstdarg>

#include "text_format.h"
#include "text_scan.h"
#include "utf16.h"

namespace {

using zo::ConversionKind;

// One table row: the format (null allowed), the kind of conversion asked for, whether it is meant
// for the scanner rather than the formatter, and whether the check should accept it.
struct Case {
    const char16_t* format;
    ConversionKind kind;
    bool forReading;
    bool valid;
};

// One-letter aliases keep each table row short enough to share a line.
constexpr ConversionKind S = ConversionKind::String, L = ConversionKind::Long, D = ConversionKind::Double,
                         K = ConversionKind::SkipSet, T = ConversionKind::Literal;

// The refused rows spell out the rules. Reading a double needs the l modifier (%f and %g fail for
// reading, %lf passes), and reading takes no flags or precision. %n and a star width or precision
// are refused. A suppressed conversion such as %*[...] or %*3c passes only as SkipSet and only for
// reading. Text with no conversion passes only as Literal and only for writing. Oversized widths
// and precisions are refused.
const Case kCases[] = {
    // the defaults of the system
    {u" %[^\t\n]", S, true, true}, {u"%s", S, false, true}, {u" %d", L, true, true},
    {u"%d", L, false, true},       {u" %lf", D, true, true}, {u"%lg", D, false, true},
    {u"%*[ \t\n]", K, true, true}, {u"\t", T, false, true},  {u"\n", T, false, true},
    // other accepted forms
    {u"%ld", L, true, true},       {u"<%8.8X>", L, false, true}, {u"%-+5i", L, false, true},
    {u"%u", L, true, true},        {u"%x", L, true, true},       {u"%.3f", D, false, true},
    {u"%le", D, true, true},       {u"%lG", D, true, true},      {u"%E", D, false, true},
    {u"100%% %5.2lf", D, false, true}, {u"%20s", S, true, true}, {u"[%-10s]", S, false, true},
    {u"%[]a-z]", S, true, true},   {u"%*3c", K, true, true},     {u" ;%*[;]", K, true, true},
    {u"%%", T, false, true},       {u"", T, false, true},
    // refused
    {nullptr, S, false, false},    {nullptr, T, false, false},   {u"", S, false, false},
    {u"plain", L, false, false},   {u"%d %d", L, false, false},  {u"%s%n", S, true, false},
    {u"%n", L, true, false},       {u"%*d", L, false, false},    {u"%*d", L, true, false},
    {u"%.*f", D, false, false},    {u"%*s", S, false, false},    {u"%lf", L, false, false},
    {u"%d", D, false, false},      {u"%f", D, true, false},      {u"%g", D, true, false},
    {u"%s", L, true, false},       {u"%[a-z]", S, false, false}, {u"%[a-z", S, true, false},
    {u"%hs", S, false, false},     {u"%lld", L, false, false},   {u"%hd", L, true, false},
    {u"%Lf", D, false, false},     {u"%c", S, false, false},     {u"%p", L, false, false},
    {u"%5.2lf", D, true, false},   {u"%-d", L, true, false},     {u"%", S, false, false},
    {u"%[ \t\n]", K, true, false}, {u"%*[ \t\n]", K, false, false}, {u"%*[ ]%*c", K, true, false},
    {u"%99999999d", L, false, false}, {u"%.99999999lf", D, false, false}, {u"%99999999s", S, true, false},
    {u"%*s", K, true, false},      {u"%d", T, false, false},     {u"\t", T, true, false},
};

// For each row the check's answer must equal the expected one; the trace names the format in
// UTF-8, or "null", with its kind and direction.
TEST(FormatCheck, AcceptsExactlyOneConversionOfTheKind) {
    for (const Case& c : kCases) {
        EXPECT_EQ(zo::IsValidConversionFormat(c.format, c.kind, c.forReading), c.valid)
            << (c.format ? zo::Utf16ToUtf8(zo::View16(c.format)) : "null") << " kind " << static_cast<int>(c.kind)
            << (c.forReading ? " reading" : " writing");
    }
}

// What the check lets through the formatter and the scanner handle with one argument.
TEST(FormatCheck, AcceptedFormatsRunWithTheirOneArgument) {
    for (const Case& c : kCases) {
        if (!c.valid) continue;
        const std::string label = zo::Utf16ToUtf8(zo::View16(c.format));
        if (!c.forReading) {
            char16_t out[64];
            int n = -1;
            switch (c.kind) {
                // Literal and SkipSet rows take no argument, so the default branch passes none; a
                // negative count would mean the formatter refused a format the check accepted.
                case ConversionKind::String: n = zo::Format(out, 64, c.format, u"text"); break;
                case ConversionKind::Long: n = zo::Format(out, 64, c.format, 42); break;
                case ConversionKind::Double: n = zo::Format(out, 64, c.format, 0.5); break;
                default: n = zo::Format(out, 64, c.format); break;
            }
            EXPECT_GE(n, 0) << label;
            continue;
        }
        int32_t l = 0;
        double d = 0;
        char16_t s[32];
        int r = -2;
        switch (c.kind) {
            // Strings are scanned from "]abc" so that %[]a-z] finds a bracket to match; the skip
            // rows read " ;;;x", which holds whitespace for %*[ \t\n], semicolons for " ;%*[;]"
            // and three units for %*3c.
            case ConversionKind::String: r = zo::ScanBounded(u"]abc", c.format, s, std::size(s)); break;
            case ConversionKind::Long: r = zo::ScanBounded(u"42", c.format, &l); break;
            case ConversionKind::Double: r = zo::ScanBounded(u"0.5", c.format, &d); break;
            default: r = zo::ScanBounded(u" ;;;x", c.format); break;
        }
        // A result of zero passes because suppressed conversions store nothing; only a negative
        // result, meaning end of input or refusal, fails the row.
        EXPECT_GE(r, 0) << label;
    }
}

}  // namespace
