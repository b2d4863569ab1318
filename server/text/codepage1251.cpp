#include "codepage1251.h"

#include <array>
#include <cstdint>
#include <memory>

namespace zo {

namespace {

// The characters of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr std::array<char16_t, 256> MakeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) table[b] = static_cast<char16_t>(b);
    for (int b = 0x80; b < 0xC0; ++b) table[b] = kUpperHalf[b - 0x80];
    for (int b = 0xC0; b < 0x100; ++b) table[b] = static_cast<char16_t>(0x0410 + b - 0xC0);
    return table;
}

constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

// One byte per UTF-16 unit; 0 marks "no place" (U+0000 itself is handled apart). Built once
// on first use; 64 KB that keep encoding at one load per character.
const uint8_t* EncodeTable() {
    static const std::unique_ptr<uint8_t[]> table = [] {
        auto t = std::make_unique<uint8_t[]>(0x10000);
        for (int b = 1; b < 256; ++b) t[kDecode[b]] = static_cast<uint8_t>(b);
        return t;
    }();
    return table.get();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Encodes into out (sized to text) until a character has no place; returns how many units
// were done and how many bytes written.
template <bool kLossy>
size_t EncodeInto(std::u16string_view text, char* out, size_t& written) {
    const uint8_t* table = EncodeTable();
    const char16_t* in = text.data();
    const size_t n = text.size();
    size_t i = 0, o = 0;
    while (i < n) {
        const char16_t c = in[i];
        const uint8_t b = table[c];
        if (b != 0 || c == 0) {
            out[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if (!kLossy) break;
        out[o++] = '?';
        // a surrogate pair stands for one character, so it gets one '?'
        i += IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(in[i + 1]) ? 2 : 1;
    }
    written = o;
    return i;
}

}  // namespace

bool EncodeCp1251(std::u16string_view text, std::string& out, char16_t* firstBad) {
    out.resize(text.size());
    size_t written = 0;
    const size_t done = EncodeInto<false>(text, out.data(), written);
    out.resize(written);
    if (done == text.size()) return true;
    if (firstBad) *firstBad = text[done];
    return false;
}

std::string EncodeCp1251Lossy(std::u16string_view text) {
    std::string out(text.size(), '\0');
    size_t written = 0;
    EncodeInto<true>(text, out.data(), written);
    out.resize(written);
    return out;
}

std::u16string DecodeCp1251(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = kDecode[static_cast<uint8_t>(bytes[i])];
    return out;
}

}  // namespace zo
