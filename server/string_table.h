// The server's string resources, kept word for word as the server has always carried them.
#pragma once

namespace zo {

constexpr int kStringServerName = 100;
constexpr int kStringUnknownError = 101;
constexpr int kStringCellNotComponent = 102;
constexpr int kStringCellComponentType = 103;

// The text of a resource id, or null for an id the table does not hold.
const char16_t* ServerString(int id);

}  // namespace zo
