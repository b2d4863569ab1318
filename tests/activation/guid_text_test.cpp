/*
 * Checks the conversion between GUIDs and their braced text. StringFromGUID2 writes upper-case hex
 * and returns the length including the terminator, and CLSIDFromString reads upper or lower case
 * back. Malformed text is refused with CO_E_CLASSSTRING and a cleared result. A too-small or null
 * buffer makes StringFromGUID2 write nothing and return 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "zoactivation.h"

namespace {

std::u16string Text(const GUID& guid) {
    char16_t buffer[ZO_GUID_TEXT_LENGTH];
    // The return value counts the terminator, so a full write equals ZO_GUID_TEXT_LENGTH.
    EXPECT_EQ(StringFromGUID2(guid, buffer, ZO_GUID_TEXT_LENGTH), ZO_GUID_TEXT_LENGTH);
    return buffer;
}

TEST(GuidText, WritesUpperCaseBracedTextAndReadsItBack) {
    struct Case {
        GUID guid;
        std::u16string text;
    };
    // Each case is written and then parsed back, so both directions must agree on the same text.
    const Case cases[] = {
        {GUID_NULL, u"{00000000-0000-0000-0000-000000000000}"},
        {IID_IClassFactory, u"{00000001-0000-0000-C000-000000000046}"},
        {{0x1FE71100, 0xDF5B, 0x4BD6, {0x93, 0xAD, 0x51, 0xDF, 0x79, 0xB6, 0x4F, 0xED}},
         u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FED}"},
        {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
         u"{01234567-89AB-CDEF-0123-456789ABCDEF}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.guid), c.text);
        CLSID parsed{};
        EXPECT_EQ(CLSIDFromString(c.text.c_str(), &parsed), S_OK);
        EXPECT_TRUE(parsed == c.guid);
    }
}

TEST(GuidText, ReadsLowerCaseHex) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(u"{1fe71100-df5b-4bd6-93ad-51df79b64fed}", &parsed), S_OK);
    EXPECT_EQ(Text(parsed), u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FED}");
}

TEST(GuidText, RefusesMalformedText) {
    // A leading sign and a ProgID are refused like the other malformed texts.
    const char16_t* const cases[] = {
        u"",
        u"1FE71100-DF5B-4BD6-93AD-51DF79B64FED",     // no braces
        u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FED",    // no closing brace
        u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FED} ",  // trailing text
        u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FE}",    // one digit short
        u"{1FE71100-DF5B-4BD6-93AD-51DF79B64FEDD}",  // one digit long
        u"{1FE71100DF5B-4BD6-93AD-51DF79B64FED-}",   // dash misplaced
        u"{1FE7110G-DF5B-4BD6-93AD-51DF79B64FED}",   // not a hex digit
        u"{1FE71100-DF5B-4BD6-93AD-51DF79B64F\uFF25D}",  // full-width E
        u"{+FE71100-DF5B-4BD6-93AD-51DF79B64FED}",
        u"UlvorinZO.zoCell.1",
    };
    for (const char16_t* text : cases) {
        // parsed starts out non-null so that the check shows a refused text clears it to
        // GUID_NULL.
        CLSID parsed{0x12345678, 1, 2, {3}};
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING);
        EXPECT_TRUE(parsed == GUID_NULL);
    }
    CLSID parsed{};
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"{00000000-0000-0000-0000-000000000000}", nullptr), E_POINTER);
}

TEST(GuidText, RefusesTooSmallBuffer) {
    char16_t buffer[ZO_GUID_TEXT_LENGTH] = {u'x'};
    // A buffer one unit short is refused before anything is written, so the first unit stays 'x'.
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, buffer, ZO_GUID_TEXT_LENGTH - 1), 0);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, nullptr, 100), 0);
}

}  // namespace
