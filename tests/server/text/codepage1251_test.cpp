/*
 * Checks the single-byte Cyrillic code page converter in both directions. Decoding turns bytes
 * into UTF-16. Strict encoding fails and reports the first character it cannot place, while lossy
 * encoding puts '?' in its place. The table is checked over the full byte range and against the C
 * library's iconv converter.
 */
#include "codepage1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// Builds a 256-byte string holding each byte value once, in order, so the index equals the byte
// value; the cast keeps the bit pattern of values above 0x7F.
std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    return bytes;
}

TEST(Codepage1251, EveryByteSurvivesARoundTrip) {
    const std::string bytes = AllBytes();
    const std::u16string text = zo::DecodeCp1251(bytes);
    ASSERT_EQ(text.size(), 256u);
    // Byte 0x98 decodes to the UTF-16 unit of the same value, which lets the round trip cover all
    // 256 bytes.
    EXPECT_EQ(text[0x98], u'\u0098');
    std::string back;
    ASSERT_TRUE(zo::EncodeCp1251(text, back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(zo::EncodeCp1251Lossy(text), bytes);
}

// The table agrees with the C library's converter on every byte the code page assigns.
TEST(Codepage1251, TableAgreesWithTheCLibrary) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    const std::u16string ours = zo::DecodeCp1251(AllBytes());
    for (int b = 0; b < 256; ++b) {
        // 0x98 is left out of the comparison; its decoded value is checked in the round-trip test
        // instead.
        if (b == 0x98) continue;
        char in = static_cast<char>(b);
        char16_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        size_t inLeft = 1, outLeft = 2;
        // One byte in and two bytes of room out give exactly one UTF-16LE unit, which is compared
        // as a char16_t with the table's entry for the same byte.
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(ours[b], out) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Codepage1251, Cyrillic) {
    std::string bytes;
    ASSERT_TRUE(zo::EncodeCp1251(u"Ёё Привет, мир! №5 «€»", bytes));
    EXPECT_EQ(bytes, "\xA8\xB8 \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xB9" "5 \xAB\x88\xBB");
    EXPECT_EQ(zo::DecodeCp1251(bytes), u"Ёё Привет, мир! №5 «€»");
    EXPECT_EQ(zo::DecodeCp1251("\xC0\xDF\xE0\xFF"), u"АЯая");
    std::string withNul;
    // An embedded NUL is passed by explicit length and comes out as a NUL byte, so the encoder
    // goes by the view's size and not by a terminator.
    ASSERT_TRUE(zo::EncodeCp1251(std::u16string_view(u"a\0b", 3), withNul));
    EXPECT_EQ(withNul, std::string("a\0b", 3));
}

TEST(Codepage1251, CharactersWithoutAPlace) {
    std::string bytes = "stale";
    char16_t bad = 0;
    // The strict encoder stops at the first character it cannot place and reports it through the
    // optional out parameter. The output keeps only the bytes encoded before that character, and
    // the earlier "stale" contents are gone.
    EXPECT_FALSE(zo::EncodeCp1251(u"ок中文", bytes, &bad));
    EXPECT_EQ(bad, u'中');
    EXPECT_EQ(bytes, "\xEE\xEA");
    EXPECT_FALSE(zo::EncodeCp1251(u"\u00E9", bytes));  // é is Latin-1, not in this code page

    EXPECT_EQ(zo::EncodeCp1251Lossy(u"a中b"), "a?b");
    // A surrogate pair is one character and gives one '?', while each unpaired surrogate gives its
    // own.
    EXPECT_EQ(zo::EncodeCp1251Lossy(u"x\U0001F600y"), "x?y");  // one character, one '?'
    EXPECT_EQ(zo::EncodeCp1251Lossy(u"\xD800z\xDC00"), "?z?");  // lone surrogates
    EXPECT_EQ(zo::EncodeCp1251Lossy(u""), "");
}

}  // namespace
