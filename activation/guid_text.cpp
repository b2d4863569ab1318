/*
 * Converts GUIDs to and from the 38-character braced text by way of a 16-byte array in text order.
 * Data1 to Data3 are written most significant byte first and Data4 as stored. Parsing is one
 * template over the character type and accepts either hex case. The C exports StringFromGUID2 and
 * CLSIDFromString wrap the two directions for UTF-16 callers.
 */
#include "guid_text.h"

#include "utf16.h"

namespace zo {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Positions of the 32 hex digits inside the 38 characters of the braced text, in the
// order in which the GUID's bytes are written (Data1, Data2, Data3 most significant first).
constexpr size_t kTextLength = ZO_GUID_TEXT_LENGTH - 1;
// '{' takes index 0 and eight digits take 1..8, so the first dash falls at 9 and each later one
// five places on; the last twelve digits end at 36.
constexpr size_t kDashes[] = {9, 14, 19, 24};

bool IsDashPosition(size_t i) {
    for (size_t d : kDashes)
        if (i == d) return true;
    return false;
}

// Units beyond 'f', including negative chars widened to large char32_t values, give -1.
int HexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    return -1;
}

// The 16 bytes in text order: Data1..Data3 big-endian, then Data4.
void ToTextOrder(const GUID& g, uint8_t bytes[16]) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(g.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<uint8_t>(g.Data2 >> 8);
    bytes[5] = static_cast<uint8_t>(g.Data2);
    bytes[6] = static_cast<uint8_t>(g.Data3 >> 8);
    bytes[7] = static_cast<uint8_t>(g.Data3);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = g.Data4[i];
}

GUID FromTextOrder(const uint8_t bytes[16]) {
    GUID g{};
    g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
              bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

template <typename Char>
bool ParseBraced(std::basic_string_view<Char> text, GUID* guid) {
    // Length and braces are checked first, so every index read below lies inside the text. The
    // GUID is written only once every character has passed.
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') return false;
    uint8_t bytes[16];
    size_t digit = 0;
    for (size_t i = 1; i + 1 < kTextLength; ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        if (IsDashPosition(i)) {
            if (c != '-') return false;
            continue;
        }
        const int value = HexValue(c);
        if (value < 0) return false;
        // An even digit fills the high nibble and the next odd one the low, so "1F" gives 0x10 and
        // then 0x1F; the 32 digits fill all 16 bytes.
        if (digit % 2 == 0)
            bytes[digit / 2] = static_cast<uint8_t>(value << 4);
        else
            bytes[digit / 2] |= static_cast<uint8_t>(value);
        ++digit;
    }
    *guid = FromTextOrder(bytes);
    return true;
}

}  // namespace

std::string GuidToText(const GUID& guid) {
    uint8_t bytes[16];
    ToTextOrder(guid, bytes);
    std::string text;
    text.reserve(kTextLength);
    text += '{';
    size_t byte = 0;
    // The current length is the index the next character takes, which is why it is compared with
    // the dash positions; the loop stops one short of 38 to leave room for '}'.
    while (text.size() + 1 < kTextLength) {
        if (IsDashPosition(text.size())) {
            text += '-';
            continue;
        }
        text += kHexDigits[bytes[byte] >> 4];
        text += kHexDigits[bytes[byte] & 0xF];
        ++byte;
    }
    text += '}';
    return text;
}

bool TextToGuid(std::string_view text, GUID* guid) { return ParseBraced(text, guid); }
bool TextToGuid(std::u16string_view text, GUID* guid) { return ParseBraced(text, guid); }

}  // namespace zo

extern "C" {

int StringFromGUID2(REFGUID guid, char16_t* buffer, int capacity) {
    // The buffer must hold the 38 characters plus a terminator; otherwise 0 is returned and
    // nothing is written.
    if (!buffer || capacity < ZO_GUID_TEXT_LENGTH) return 0;
    const std::string text = zo::GuidToText(guid);
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(text[i]);
    buffer[text.size()] = 0;
    return ZO_GUID_TEXT_LENGTH;
}

// Unlike TextToGuid, a failure here overwrites *clsid with GUID_NULL.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    if (!text || !zo::TextToGuid(zo::View16(text), clsid)) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

}  // extern "C"
