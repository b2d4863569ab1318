// The one case folding of the system: ASCII, Latin-1 and Cyrillic (Ё and ё included).
// Names of keys, classes, cells and records are compared with it.
#pragma once

#include <string_view>

namespace zo {

char16_t FoldCase(char16_t c);
// <0, 0, >0 like a plain comparison of the folded texts; null counts as empty.
int CompareNoCase(const char16_t* a, const char16_t* b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// UTF-8 texts, folded character by character.
int CompareNoCaseUtf8(std::string_view a, std::string_view b);

}  // namespace zo
