// The registry text of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
#pragma once

#include <string>
#include <string_view>

#include "zoactivation.h"

namespace zo {

std::string GuidToText(const GUID& guid);
// Braces are required and nothing may follow the closing one; either case of hex digits is
// read. False (and *guid untouched) for anything else.
bool TextToGuid(std::string_view text, GUID* guid);
bool TextToGuid(std::u16string_view text, GUID* guid);

}  // namespace zo
