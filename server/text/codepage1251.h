// Code page 1251, the encoding of the server's text files and log, by a table of the
// project's own: the host's locale plays no part.
// Byte 0x98 has no character in code page 1251; it is read as U+0098 and U+0098 is written
// as 0x98, so that every byte survives a round trip.
#pragma once

#include <string>
#include <string_view>

namespace zo {

// For data streams. False at the first character with no place in the code page (a
// character outside the Basic Multilingual Plane counts as one, its surrogate pair whole);
// out then holds the bytes of the text before it and *firstBad (when given) gets its first
// UTF-16 unit.
bool EncodeCp1251(std::u16string_view text, std::string& out, char16_t* firstBad = nullptr);
// For log lines: each character with no place becomes '?'.
std::string EncodeCp1251Lossy(std::u16string_view text);
std::u16string DecodeCp1251(std::string_view bytes);

}  // namespace zo
