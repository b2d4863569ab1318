/*
 * Implements the text file stream: values are written as code page 1251 text with CR LF line ends
 * and read back as trimmed tokens, and components are enclosed in "##Begin", "##Data" and "##End"
 * lines. Every writer goes through Print or PrintAscii, which hold the file through a FileAccess;
 * Print also passes the text through PutText for line-end and code-page conversion. Every reader
 * goes through NextToken, which picks the default or the format-driven scanner from the top
 * frame's defaults, skips single-'#' comment lines, and leaves the token's bytes in token_ and its
 * start in tokenStart_, so a caller can give a token back by seeking there. WriteComponent raises
 * depth_ so nested lines are indented, and writes the frame around the component's own
 * WriteToStream. ReadComponent reads the begin line, the data line, the component and the end line
 * in that order; ReadEndLine skips any nested frames that were left unread.
 */
#include "text_stream.h"

#include <charconv>
#include <memory>

#include "case_fold.h"
#include "class_table.h"
#include "codepage1251.h"
#include "kernel.h"
#include "log.h"
#include "text_format.h"
#include "text_helpers.h"
#include "text_scan.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {

namespace {

// A number token, taken whole: by from_chars when the frame reads with the default format
// (`parse` takes the forms from_chars leaves aside: a leading '+', a decimal comma, 1.#INF),
// else by the frame's own read format.
template <class T, class TextOf>
bool ReadNumberToken(std::string_view bytes, TextOf textOf, bool defaultFormat, const char16_t* readFormat,
                     bool (*parse)(std::u16string_view, T*, size_t*), T* out) {
    // The from_chars attempt counts only when it consumes every byte. Anything else goes to
    // `parse` on the widened text, which must also consume the whole token. For example, "+3"
    // stops from_chars at once, and ParseLong is then asked to take it.
    if (defaultFormat) {
        const char* end = bytes.data() + bytes.size();
        const auto [stop, error] = std::from_chars(bytes.data(), end, *out);
        if (error == std::errc() && stop == end) return true;
        size_t consumed = 0;
        const std::u16string token = textOf();
        return parse(token, out, &consumed) && consumed == token.size();
    }
    const std::u16string token = textOf();
    // Appending "%n" makes the scanner report how many characters it used, so trailing text is
    // caught. With a read format of "%d", the token "12abc" assigns once but reports 2 of 5
    // characters, and is refused.
    const std::u16string format = std::u16string(View16(readFormat)) + u"%n";
    int32_t consumed = 0;
    return ScanBounded(token.c_str(), format.c_str(), out, &consumed) == 1 &&
           static_cast<size_t>(consumed) == token.size();
}

// Eight rows, each with two mode strings and a read flag and a write flag. Only rows 1 to 4 carry
// strings, and row 2 is the only one whose two strings differ ("w+" against "a+").
const zoStream::ModeRow kTextModes[8] = {
    {nullptr, nullptr, false, false}, {"r", "r", true, false},   {"w+", "a+", false, true},
    {"r+", "r+", true, true},         {"a+", "a+", true, true},  {nullptr, nullptr, false, false},
    {nullptr, nullptr, false, false}, {nullptr, nullptr, false, false},
};

// The six characters isspace accepts in the C locale, tested without depending on the current
// locale.
bool IsSpaceByte(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The case folding is ASCII-only, which is enough for the frame keywords it is used with.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Only blanks and tabs are stripped; a CR stays. The tail is erased before the head so that `end`
// still indexes the unshifted text. Example: " \tab \t" becomes "ab".
void TrimBlanks(std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    text.erase(end);
    text.erase(0, begin);
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Pure ASCII widens one byte to one character; any byte of 0x80 or above sends the whole text
// through the code page 1251 decoder.
std::u16string Widen(std::string_view bytes) {
    if (!IsAscii(bytes)) return DecodeCp1251(bytes);
    return std::u16string(bytes.begin(), bytes.end());
}

// A class named in a frame line: a CLSID in braces, a ProgID, or a short name, looked up in
// the registry and, failing that, among this server's own classes.
HRESULT ResolveClassName(const std::u16string& name, CLSID* clsid) {
    if (name.empty()) return ZO_ERR_BAD_CLSID;
    const HRESULT hr = ClsidFromClassName(name.c_str(), clsid);
    if (SUCCEEDED(hr)) return hr;
    // The registry lookup runs first. On failure the name is compared case-insensitively, in
    // UTF-8, with each built-in class's short name, ProgID and version-independent ProgID. If none
    // match, the registry's own failure code is returned.
    const std::string wanted = Utf16ToUtf8(name);
    for (const ClassDefinition& definition : kClassDefinitions) {
        const std::string_view progId = definition.progId;
        // The short name is the ProgID without its 10-character prefix and its 2-character suffix,
        // so the length must be at least 12 for substr to stay in range.
        const std::string_view shortName = progId.substr(10, progId.size() - 12);  // "UlvorinZO." ... ".1"
        if (CompareNoCaseUtf8(wanted, shortName) == 0 || CompareNoCaseUtf8(wanted, progId) == 0 ||
            CompareNoCaseUtf8(wanted, definition.versionIndependentProgId) == 0) {
            *clsid = *definition.clsid;
            return S_OK;
        }
    }
    return hr;
}

// The name a frame gives its class: the short name, or the CLSID in braces for a class
// without a ProgID, which the reader accepts as well.
std::u16string FrameName(REFCLSID clsid) {
    char16_t* name = nullptr;
    if (SUCCEEDED(ClassNameFromClsid(clsid, &name)) && name) {
        std::u16string text(View16(name));
        // The lookup hands back a tracked copy, which is freed once its text has been copied into
        // the returned string.
        TrackedFree(name);
        return text;
    }
    char16_t guid[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(clsid, guid, ZO_GUID_TEXT_LENGTH);
    return std::u16string(guid);
}

// A deleter that lets unique_ptr hold one COM reference and release it on scope exit. It does
// nothing for null.
template <class Interface>
struct Released {
    void operator()(Interface* p) const {
        if (p) p->Release();
    }
};

}  // namespace

zoTextStream::zoTextStream()
    : zoStream(Kind{true, kTextModes, u"Cannot open file \"%hs\" in zoStream::Create", true}) {}

HRESULT zoTextStream::CreateInstance(REFIID iid, void** out) { return CreateComponent<zoTextStream>(iid, out); }

zoTextStream* zoTextStream::Make() {
    void* out = nullptr;
    if (FAILED(CreateInstance(IID_IzoFileStream, &out))) return nullptr;
    // The pointer is first cast to IzoFileStream*, the interface CreateInstance filled in for that
    // IID, and only then down to the class. Casting the void* straight to zoTextStream* would
    // assume the interface sits at offset 0.
    return static_cast<zoTextStream*>(static_cast<IzoFileStream*>(out));
}

// ---- writing ----

HRESULT zoTextStream::PutText(BufferedFile& file, std::u16string_view text) {
    // Line ends go to the file as CR LF.
    // The buffer only grows: filling it anew for every value would cost more than the value.
    if (scratch_.size() < text.size() * 2) scratch_.resize(text.size() * 2);
    // The buffer was sized to twice the text because the ASCII loop writes at most two bytes per
    // character (CR plus LF).
    char* const start = scratch_.data();
    char* out = start;
    size_t i = 0;
    // Copies the ASCII prefix and turns each LF into CR LF. It stops at the first character of
    // 0x80 or above.
    for (; i < text.size() && text[i] < 0x80; ++i) {
        if (text[i] == u'\n') *out++ = '\r';
        *out++ = static_cast<char>(text[i]);
    }
    // All-ASCII text: exactly out - start bytes are written. scratch_ keeps its larger size for
    // the next call.
    if (i == text.size()) {
        file.Write(start, static_cast<size_t>(out - start));
        return S_OK;
    }
    // Cuts scratch_ back to the converted prefix, so the encoded remainder can be appended with
    // push_back. Example: u"a\nб" gives the prefix "a\r\n", then one encoded byte for "б".
    scratch_.resize(static_cast<size_t>(out - start));
    std::string encoded;
    char16_t bad = 0;
    if (lossy_) {
        encoded = EncodeCp1251Lossy(text.substr(i));
    } else if (!EncodeCp1251(text.substr(i), encoded, &bad)) {
        return LogError(this, ZO_ERR_STREAMING, u"Character U+%4.4X has no place in code page 1251 (file \"%hs\")",
                        static_cast<unsigned>(bad), FullPath());
    }
    // LF is inserted after encoding; code page 1251 maps ASCII to itself, so '\n' is still a
    // single byte at this point.
    for (char c : encoded) {
        if (c == '\n') scratch_.push_back('\r');
        scratch_.push_back(c);
    }
    file.Write(scratch_);
    return S_OK;
}

HRESULT zoTextStream::Print(std::u16string_view text) {
    if (HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    return access.Finish(PutText(access.File(), text));
}

// Bypasses code-page encoding and CR insertion, so callers must pass bytes that need neither, such
// as to_chars output.
HRESULT zoTextStream::PrintAscii(const char* text, size_t length) {
    if (HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    access.File().Write(text, length);
    return access.Finish(S_OK);
}

std::u16string zoTextStream::LineBreak() const {
    std::u16string text = TopFrame().RowDelimiterText();
    // Indentation is levelIndent spaces per depth level, with at least one space. levelIndent 2 at
    // depth 3 gives 6 spaces; levelIndent 0 at depth 3 gives 1 space.
    if (depth_ > 0) text.append(std::max(1, TopOptions().levelIndent * depth_), u' ');
    return text;
}

HRESULT zoTextStream::NewLine() {
    if (depth_ <= 0) return Print(TopFrame().RowDelimiterText());
    return Print(LineBreak());
}

HRESULT zoTextStream::NewField() { return Print(TopFrame().DelimiterText()); }

HRESULT zoTextStream::WriteText(std::u16string_view text) { return Print(text); }

HRESULT zoTextStream::WriteStr(const char16_t* text) {
    // The permission check comes before the null test, so a null text on a stream that cannot
    // write still fails.
    if (HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    if (!text) return S_OK;
    const zoStreamOptions& options = TopOptions();
    // Empty strings are written as the option's emptyValue token, which ReadStr recognises through
    // TokenIsEmptyValue and maps to defaultString.
    if (IsEmptyStr(text)) return Print(View16(options.emptyValue));
    if (TopFrame().Defaults().strWrite) return Print(View16(text));
    return Print(FormatString(options.convStrings.strWriteFmt, text));
}

HRESULT zoTextStream::WriteLong(int32_t value) {
    // No CheckCanWrite is needed here because PrintAscii performs it. 16 bytes hold any int32,
    // including "-2147483648" (11 characters).
    if (TopFrame().Defaults().longWrite) {
        char text[16];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return PrintAscii(text, static_cast<size_t>(end - text));
    }
    if (HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    return Print(FormatString(TopOptions().convStrings.longWriteFmt, value));
}

HRESULT zoTextStream::WriteDouble(double value) {
    const zoStreamOptions& options = TopOptions();
    // The empty-double marker is printed as emptyValue, and ReadDouble turns that token back into
    // the marker.
    if (IsEmptyDouble(value)) return Print(View16(options.emptyValue));
    if (TopFrame().Defaults().doubleWrite) {
        // "%lg": the shortest of fixed and exponent form with six significant digits, as
        // printf writes it in the C locale.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
        return PrintAscii(text, static_cast<size_t>(end - text));
    }
    if (HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    return Print(FormatString(options.convStrings.doubleWriteFmt, value));
}

// Blocks have no text form: only the permission is checked, and the length and bytes are not used.
HRESULT zoTextStream::WriteBlock(int32_t, const uint8_t* bytes) {
    if (!bytes) return S_OK;
    return CheckCanWrite();
}

HRESULT zoTextStream::ReadBlock(int32_t, uint8_t* bytes) {
    if (!bytes) return S_OK;
    return CheckCanRead();
}

// ---- reading tokens ----

bool zoTextStream::ScanRawDefault(BufferedFile& file) {
    // " %[^\t\n]": white space skipped, then everything up to a tab or a line end.
    int c = file.Get();
    while (c >= 0 && IsSpaceByte(c)) c = file.Get();
    // False only when the file ends before any non-blank byte.
    if (c < 0) return false;
    // The next byte is peeked before it is taken, so the tab or LF that ends the token stays in
    // the file. The next call's blank skip then consumes it.
    while (c >= 0 && c != '\t' && c != '\n') {
        token_.push_back(static_cast<char>(c));
        const int next = file.Peek();
        if (next == '\t' || next == '\n' || next < 0) break;
        c = file.Get();
    }
    // A CR of a CR LF line end is not part of the value: it stays with its line end.
    if (!token_.empty() && token_.back() == '\r' && file.Peek() == '\n') {
        token_.pop_back();
        // Steps back over the CR so it is read again as a blank. Example: "12\r\n" gives the token
        // "12", with the position left on the CR.
        file.Seek(file.Tell() - 1);
    }
    return true;
}

bool zoTextStream::ScanRawWithFormat(BufferedFile& file) {
    // A caller's format scans one line at a time: the white space before the token (line
    // ends included) and the rest of the line the token begins on.
    const int64_t start = file.Tell();
    std::string window;
    int c = file.Get();
    while (c >= 0 && IsSpaceByte(c)) {
        window.push_back(static_cast<char>(c));
        c = file.Get();
    }
    while (c >= 0 && c != '\n') {
        window.push_back(static_cast<char>(c));
        c = file.Get();
    }
    // Characters of the decoded window, and the byte offset where each begins (CR LF is one
    // line end of two bytes).
    std::u16string text;
    std::vector<int64_t> offsets;
    const std::u16string decoded = DecodeCp1251(window);
    // The CR of the line's own end stays with it, out of the window.
    const size_t end = !decoded.empty() && decoded.back() == u'\r' ? decoded.size() - 1 : decoded.size();
    for (size_t i = 0; i < end; ++i) {
        // A CR LF pair inside the leading blanks reaches the scanner as a single '\n', but the
        // offset recorded for each kept character is still its byte offset. Example: the window
        // "\r\nab" gives the text "\nab" with offsets 1, 2, 3 and the end offset 4.
        if (decoded[i] == u'\r' && i + 1 < end && decoded[i + 1] == u'\n') continue;
        offsets.push_back(static_cast<int64_t>(i));
        text.push_back(decoded[i]);
    }
    offsets.push_back(static_cast<int64_t>(end));
    // One character more than the whole text, so no string the scanner extracts from `text` can
    // overflow it.
    std::u16string value(text.size() + 1, u'\0');
    int32_t consumed = 0;
    const int assigned =
        ScanBounded(text.c_str(), TopFrame().StrReadFmtN(), value.data(), value.size(), &consumed);
    // A scan that assigns nothing, consumes nothing or reports more than the text rewinds to
    // `start` and reports no token.
    if (assigned < 1 || consumed <= 0 || static_cast<size_t>(consumed) > text.size()) {
        file.Seek(start);
        return false;
    }
    value.resize(StrLen16(value.c_str()));
    EncodeCp1251(value, token_);
    // Maps the count of consumed characters back to bytes. In the "\nab" example, consuming 3
    // characters moves the position 4 bytes past `start`.
    file.Seek(start + offsets[static_cast<size_t>(consumed)]);
    return true;
}

HRESULT zoTextStream::NextToken(BufferedFile& file, TokenKind* kind) {
    // Taken before the loop, so a failure or a given-back frame line also returns the position to
    // before any comment lines that were skipped.
    tokenStart_ = file.Tell();
    const bool defaultFormat = TopFrame().Defaults().strRead;
    for (;;) {
        token_.clear();
        if (!(defaultFormat ? ScanRawDefault(file) : ScanRawWithFormat(file))) {
            file.Seek(tokenStart_);
            return ZO_ERR_STREAMING;
        }
        // A line that begins with '#' is always read whole.
        if (!token_.empty() && token_[0] == '#') {
            // A '#' line is finished up to the LF even if the scanner stopped at a tab. The CR
            // before that LF is dropped.
            for (int c = file.Peek(); c >= 0 && c != '\n'; c = file.Peek()) token_.push_back(static_cast<char>(file.Get()));
            if (!token_.empty() && token_.back() == '\r') token_.pop_back();
        }
        TrimBlanks(token_);
        // Matching is by prefix and ignores case, so "##ENDX" counts as an end line. Other "##"
        // lines, such as "##Data", are neither comments nor frame lines and come back as values.
        if (StartsWithNoCase(token_, "##End")) {
            *kind = TokenKind::End;
            return S_OK;
        }
        if (StartsWithNoCase(token_, "##Begin")) {
            *kind = TokenKind::Begin;
            return S_OK;
        }
        // Only a line whose first character is '#' and whose second is not is a comment. Comments
        // are discarded and the loop reads on.
        const bool comment = token_.size() >= 1 && token_[0] == '#' && (token_.size() < 2 || token_[1] != '#');
        if (!comment) {
            *kind = TokenKind::Value;
            return S_OK;
        }
    }
}

HRESULT zoTextStream::ReadValueToken(BufferedFile& file) {
    TokenKind kind = TokenKind::Value;
    const HRESULT hr = NextToken(file, &kind);
    if (FAILED(hr)) return hr;
    if (kind == TokenKind::Value) return S_OK;
    // A frame line is not a value: the next reader meets it again.
    file.Seek(tokenStart_);
    return kind == TokenKind::End ? ZO_ERR_SECTION_END : ZO_ERR_SECTION_BEGIN;
}

std::u16string zoTextStream::TokenText() const { return Widen(token_); }

bool zoTextStream::TokenIsEmptyValue() const {
    const char16_t* emptyValue = TopOptions().emptyValue;
    // For ASCII tokens a length mismatch rejects the token before any widening or case-insensitive
    // comparison.
    if (IsAscii(token_)) {
        const std::u16string_view expected = View16(emptyValue);
        if (expected.size() != token_.size()) return false;
    }
    return CompareNoCase(TokenText(), View16(emptyValue)) == 0;
}

HRESULT zoTextStream::RefuseNumber(BufferedFile& file, const char16_t* what) {
    // The token goes back, so the caller can try reading it as another type.
    file.Seek(tokenStart_);
    return LogError(this, ZO_ERR_STREAMING, u"Cannot read %s from \"%s\" in file \"%hs\"", what, TokenText().c_str(),
                    FullPath());
}

HRESULT zoTextStream::ReadStr(char16_t** text) {
    if (!text) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadStr");
    *text = nullptr;
    if (HRESULT hr = CheckCanRead(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    const HRESULT hr = ReadValueToken(access.File());
    if (FAILED(hr)) return access.Finish(hr);
    // A token equal to emptyValue is read as a copy of defaultString, not as the literal token.
    if (TokenIsEmptyValue()) {
        *text = TrackedStrDup(TopOptions().convStrings.defaultString);
    } else {
        *text = TrackedStrDup(TokenText().c_str());
    }
    return access.Finish(S_OK);
}

HRESULT zoTextStream::ReadLong(int32_t* value) {
    if (!value) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadLong");
    *value = 0;
    if (HRESULT hr = CheckCanRead(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    const HRESULT hr = ReadValueToken(file);
    if (FAILED(hr)) return access.Finish(hr);
    int32_t result = 0;
    // The lambda delays widening until the fallback path actually needs the text.
    const bool read = ReadNumberToken(token_, [this] { return TokenText(); }, TopFrame().Defaults().longRead,
                                      TopOptions().convStrings.longReadFmt, ParseLong, &result);
    if (!read) return access.Finish(RefuseNumber(file, u"a long"));
    *value = result;
    return access.Finish(S_OK);
}

HRESULT zoTextStream::ReadDouble(double* value) {
    if (!value) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadDouble");
    *value = 0.0;
    if (HRESULT hr = CheckCanRead(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    const HRESULT hr = ReadValueToken(file);
    if (FAILED(hr)) return access.Finish(hr);
    if (TokenIsEmptyValue()) {
        SetEmptyDouble(value);
        return access.Finish(S_OK);
    }
    double result = 0.0;
    const bool read = ReadNumberToken(token_, [this] { return TokenText(); }, TopFrame().Defaults().doubleRead,
                                      TopOptions().convStrings.doubleReadFmt, ParseDouble, &result);
    if (!read) return access.Finish(RefuseNumber(file, u"a double"));
    *value = result;
    return access.Finish(S_OK);
}

// ---- frames ----

HRESULT zoTextStream::PrintFrameLine(const char16_t* keyword, REFCLSID clsid) {
    // The option flag is checked directly here, and Print checks the write permission again before
    // writing.
    if (!TopOptions().canWrite) return ZO_ERR_IOPERM;
    const std::u16string lineBreak = LineBreak();
    // The frame line is both preceded and followed by a line break at the current indentation, so
    // it stands on a line of its own among the values.
    std::u16string text = lineBreak;
    text += keyword;
    text += u' ';
    text += FrameName(clsid);
    text += lineBreak;
    return Print(text);
}

HRESULT zoTextStream::WriteBeginLine(REFCLSID clsid) { return PrintFrameLine(u"##Begin", clsid); }
HRESULT zoTextStream::WriteEndLine(REFCLSID clsid) { return PrintFrameLine(u"##End", clsid); }

HRESULT zoTextStream::WriteDataLine(const char16_t* extra) {
    if (!TopOptions().canWrite) return ZO_ERR_IOPERM;
    // A missing or empty extra writes no data line. ReadDataLine then finds no "##Data" and
    // rewinds.
    if (!extra || !*extra) return S_OK;
    std::u16string text = u"##Data ";
    text += View16(extra);
    text += u' ';
    text += LineBreak();
    return Print(text);
}

HRESULT zoTextStream::ClassOfFrameLine(size_t keywordLength, CLSID* clsid) const {
    // The first word after the keyword names the class.
    const std::u16string line = TokenText();
    // keywordLength skips the keyword, then blanks. Example: "##Begin  Name more" with 7 gives
    // "Name".
    size_t begin = keywordLength;
    while (begin < line.size() && (line[begin] == u' ' || line[begin] == u'\t')) ++begin;
    size_t end = begin;
    while (end < line.size() && line[end] != u' ' && line[end] != u'\t') ++end;
    return ResolveClassName(line.substr(begin, end - begin), clsid);
}

HRESULT zoTextStream::ReadBeginLine(CLSID* clsid) {
    if (!TopOptions().canRead) return ZO_ERR_IOPERM;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    // Value tokens before the begin line are consumed as the search passes them. At end of file
    // NextToken fails, and ReadComponent restores the start position.
    for (;;) {
        TokenKind kind = TokenKind::Value;
        const HRESULT hr = NextToken(access.File(), &kind);
        if (FAILED(hr)) return access.Finish(hr);
        if (kind == TokenKind::Begin) {
            // 7 is the length of "##Begin".
            const HRESULT named = ClassOfFrameLine(7, clsid);
            if (FAILED(named)) {
                const std::u16string line = TokenText();
                return access.Finish(LogError(nullptr, ZO_ERR_BAD_CLSID,
                                              u"zoStream \"%hs\" ::ReadComponent. Unknown class in \"%s\"", FullPath(),
                                              line.c_str()));
            }
            return access.Finish(S_OK);
        }
    }
}

HRESULT zoTextStream::ReadDataLine(char16_t** extra) {
    *extra = nullptr;
    if (!TopOptions().canRead) return ZO_ERR_IOPERM;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    const int64_t noted = file.Tell();
    TokenKind kind = TokenKind::Value;
    // Anything other than a "##Data" value is given back by seeking to `noted`, and the call still
    // succeeds, leaving *extra null.
    if (SUCCEEDED(NextToken(file, &kind)) && kind == TokenKind::Value && StartsWithNoCase(token_, "##Data")) {
        // 6 is the length of "##Data". The blank after the keyword is kept: "##Data abc" gives "
        // abc".
        const std::u16string text = TokenText().substr(6);
        *extra = TrackedStrDup(text.c_str());
        return access.Finish(S_OK);
    }
    file.Seek(noted);
    return access.Finish(S_OK);
}

HRESULT zoTextStream::ReadEndLine(REFCLSID clsid) {
    if (!TopOptions().canRead) return ZO_ERR_IOPERM;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    bool first = true;
    // Each begin line raises `nested`, and each end line met while it is positive closes one of
    // those inner frames.
    int nested = 0;  // frames of components that were left unread
    for (;; first = false) {
        TokenKind kind = TokenKind::Value;
        const HRESULT hr = NextToken(access.File(), &kind);
        // Running out of tokens before the matching end line is reported as ZO_ERR_STREAMING,
        // whatever NextToken returned.
        if (FAILED(hr)) return access.Finish(ZO_ERR_STREAMING);
        if (kind == TokenKind::Begin) {
            ++nested;
        } else if (kind == TokenKind::End) {
            if (nested > 0) {
                --nested;
                continue;
            }
            CLSID named{};
            const HRESULT found = ClassOfFrameLine(5, &named);
            // An "##End" without a name closes the frame it stands in.
            const bool nameless = TokenText().find_first_not_of(u" \t", 5) == std::u16string::npos;
            // An outer end line naming another class is skipped, and the search goes on. The
            // result is 1 only when the matching end line was the first token read.
            if (nameless || (SUCCEEDED(found) && named == clsid)) return access.Finish(first ? 1 : 0);
        }
    }
}

HRESULT zoTextStream::WriteComponent(IzoComponent* component) {
    if (!component) return ZO_ERR_BAD_PARAM;
    if (!TopOptions().canWrite)
        return LogError(this, ZO_ERR_IOPERM, u"Stream::WriteComponent.Stream \"%hs\" is not open for writing", FullPath());
    CLSID clsid{};
    component->GetClassID(&clsid);
    IzoSupportsStreaming* streaming = nullptr;
    if (FAILED(component->QueryInterface(IID_IzoSupportsStreaming, reinterpret_cast<void**>(&streaming))) || !streaming)
        return LogErrorFrom(component, ZO_ERR_NOINTERFACE, u"zoStream::WriteComponent");
    // From here on, every return releases the streaming interface.
    std::unique_ptr<IzoSupportsStreaming, Released<IzoSupportsStreaming>> held(streaming);
    ComponentHold hold(*this);
    // Raised before the begin line, so the frame lines and the component's values are indented one
    // level deeper. It is lowered again on every path that follows.
    ++depth_;
    HRESULT result = S_OK;
    const bool framed = TopOptions().printGUIDs == 1;
    if (framed) {
        result = WriteBeginLine(clsid);
        char16_t* extra = nullptr;
        // Extra info is requested only after the begin line succeeded. ownedExtra frees the
        // tracked string on every path.
        if (SUCCEEDED(result)) streaming->GetExtraInfo(&extra);
        std::unique_ptr<char16_t, TrackedDeleter> ownedExtra(extra);
        if (SUCCEEDED(result)) result = WriteDataLine(extra);
    }
    if (SUCCEEDED(result)) result = streaming->WriteToStream(this, TopOptions());
    if (framed) {
        // The frame is closed even after a failed component, so that the file stays readable.
        const HRESULT ended = WriteEndLine(clsid);
        if (SUCCEEDED(result) && FAILED(ended)) result = ended;
    }
    --depth_;
    return hold.Finish(result);
}

HRESULT zoTextStream::ReadComponent(IzoComponent** component) {
    if (!component) return ZO_ERR_BAD_PARAM;
    if (!TopOptions().canRead)
        return LogError(this, ZO_ERR_IOPERM, u"zoStream::ReadComponent.Stream \"%hs\" is not open for reading", FullPath());
    ComponentHold hold(*this);
    // Saved before the begin-line search, so a failed search leaves every value it passed over
    // still readable.
    const int64_t start = Position();
    CLSID clsid{};
    HRESULT hr = ReadBeginLine(&clsid);
    if (FAILED(hr)) {
        // Nothing was read: the values the search went over are still there to be read.
        SetPosition(start);
        return hr;
    }

    bool created = false;
    // With no component given, one is created from the frame's class. With one given, its class
    // must match the frame's, or the position is restored and the read fails.
    if (!*component) {
        void* object = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoComponent, &object)) && object) {
            *component = static_cast<IzoComponent*>(object);
            created = true;
        }
    } else {
        CLSID own{};
        (*component)->GetClassID(&own);
        if (!(own == clsid)) {
            SetPosition(start);
            return LogErrorFrom(*component, ZO_ERR_BAD_CLSID, u"zoStream \"%hs\" ::ReadComponent. Unequal CLSIDs",
                                FullPath());
        }
    }
    if (!*component)
        return LogError(nullptr, ZO_ERR_BAD_CLSID, u"zoStream \"%hs\" ::ReadComponent. Unknown CLSID", FullPath());

    // A component this call created is given back only when it was read.
    auto dropCreated = [&](HRESULT failure) {
        if (created) {
            (*component)->Release();
            *component = nullptr;
        }
        return failure;
    };

    char16_t* extra = nullptr;
    // Whether a data line is present or not, the component is read; without one, extra stays null.
    ReadDataLine(&extra);
    std::unique_ptr<char16_t, TrackedDeleter> ownedExtra(extra);
    IzoSupportsStreaming* streaming = nullptr;
    if (FAILED((*component)->QueryInterface(IID_IzoSupportsStreaming, reinterpret_cast<void**>(&streaming))) ||
        !streaming)
        return dropCreated(LogErrorFrom(*component, ZO_ERR_NOINTERFACE, u"zoTextStream::ReadComponent"));
    // A failed component read is logged, but the end line is still searched for, so the stream
    // ends up behind the frame.
    const HRESULT read = streaming->ReadFromStream(this, TopOptions(), extra);
    streaming->Release();
    // The extra text is freed as soon as the component has had it.
    ownedExtra.reset();
    if (FAILED(read)) LogError(this, read, u" Error reading component from file \"%hs\"", FullPath());

    const HRESULT ended = ReadEndLine(clsid);
    if (FAILED(ended)) {
        LogError(this, ended, u"Missing ##End line after component in file \"%hs\"", FullPath());
        // The component's own failure takes precedence over the missing end line.
        return dropCreated(FAILED(read) ? read : ended);
    }
    // The frame was read to its end; a component that failed still fails the read.
    if (FAILED(read)) return dropCreated(read);
    // S_FALSE when the end line came right after the component's values; S_OK, with a logged note,
    // when further tokens were skipped first.
    if (ended == 1) return S_FALSE;
    LogMessage(this, u"Extra data before ##End");
    return S_OK;
}

}  // namespace zo
