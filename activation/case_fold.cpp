/*
 * Lower-cases single UTF-16 units by fixed offsets (ASCII, Latin-1 capitals, the basic Cyrillic
 * capitals) and orders texts unit by unit on the folded values. When one text is a prefix of the
 * other, the prefix sorts first. UTF-8 pairs that are all ASCII are compared byte by byte without
 * conversion.
 */
#include "case_fold.h"

#include "utf16.h"

namespace zo {

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c < 0xC0) return c;
    // Latin-1 capitals, except the multiplication sign.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;  // А..Я
    // Ѐ..Џ sit 80 below their small forms: Ё 0x0401 becomes ё 0x0451.
    if (c >= 0x0400 && c <= 0x040F) return c + 80;  // Ѐ..Џ, Ё among them
    return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // The texts are equal up to the shorter length, so "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

int CompareNoCase(const char16_t* a, const char16_t* b) { return CompareNoCase(View16(a), View16(b)); }

int CompareNoCaseUtf8(std::string_view a, std::string_view b) {
    bool ascii = true;
    for (char c : a) ascii &= static_cast<unsigned char>(c) < 0x80;
    for (char c : b) ascii &= static_cast<unsigned char>(c) < 0x80;
    // One non-ASCII byte in either text sends both through UTF-16, so the order is that of the
    // folded code units.
    if (!ascii) return CompareNoCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(static_cast<char16_t>(a[i]));
        const char16_t y = FoldCase(static_cast<char16_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace zo
