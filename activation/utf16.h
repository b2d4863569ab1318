// UTF-16 strings of the interfaces and their UTF-8 form in files, paths and names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zo {

size_t StrLen16(const char16_t* text);  // 0 for null
// Invalid sequences become U+FFFD in either direction; no input makes them fail.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
inline std::u16string_view View16(const char16_t* text) {
    return text ? std::u16string_view(text, StrLen16(text)) : std::u16string_view();
}

}  // namespace zo
