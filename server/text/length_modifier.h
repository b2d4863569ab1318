// The length modifier of a printf or scanf conversion (hh, h, l, ll, z), read the same way
// by the formatter and the scanner.
#pragma once

namespace zo {

enum class Length { None, Char, Short, Long, LongLong, Size };

// Reads a modifier at p, if there is one, and moves p past it.
inline Length ReadLengthModifier(const char16_t*& p) {
    if (p[0] == u'h') {
        const bool twice = p[1] == u'h';
        p += twice ? 2 : 1;
        return twice ? Length::Char : Length::Short;
    }
    if (p[0] == u'l') {
        const bool twice = p[1] == u'l';
        p += twice ? 2 : 1;
        return twice ? Length::LongLong : Length::Long;
    }
    if (p[0] == u'z') {
        ++p;
        return Length::Size;
    }
    return Length::None;
}

}  // namespace zo
