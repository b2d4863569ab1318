// The text file stream: values printed and scanned with the conversion formats of its top
// option record, fields and lines separated by the option delimiters, components framed by
// "##Begin", "##Data" and "##End" lines. Files are code page 1251 with CR LF line ends;
// LF alone is read too.
#pragma once

#include <string>

#include "file_stream.h"

namespace zo {

class zoTextStream : public zoStream {
public:
    // The class factory's builder (ZoTextFileStream).
    static HRESULT CreateInstance(REFIID iid, void** out);
    // A stream with one reference, for the server's own use (the log); null without memory.
    static zoTextStream* Make();

    const CLSID& ClassId() const override { return CLSID_ZoTextFileStream; }

    HRESULT NewLine() override;
    HRESULT NewField() override;
    HRESULT WriteStr(const char16_t* text) override;
    HRESULT ReadStr(char16_t** text) override;
    HRESULT WriteLong(int32_t value) override;
    HRESULT ReadLong(int32_t* value) override;
    HRESULT WriteDouble(double value) override;
    HRESULT ReadDouble(double* value) override;
    HRESULT WriteBlock(int32_t length, const uint8_t* bytes) override;
    HRESULT ReadBlock(int32_t length, uint8_t* bytes) override;
    HRESULT WriteComponent(IzoComponent* component) override;
    HRESULT ReadComponent(IzoComponent** component) override;

    // Text as it stands, without a format: the kernel's lines.
    HRESULT WriteText(std::u16string_view text);

    // For the log: a character with no place in the code page is written as '?' instead of
    // failing the write.
    void SetLossyText(bool lossy) { lossy_ = lossy; }

    zoTextStream();

protected:

    // The frame lines; a stream of another kind of text may frame differently.
    virtual HRESULT ReadDataLine(char16_t** extra);
    virtual HRESULT WriteDataLine(const char16_t* extra);
    // 1 when the first token was the matching "##End" line, 0 when others came first.
    virtual HRESULT ReadEndLine(REFCLSID clsid);
    virtual HRESULT ReadBeginLine(CLSID* clsid);
    virtual HRESULT WriteBeginLine(REFCLSID clsid);
    virtual HRESULT WriteEndLine(REFCLSID clsid);

private:
    enum class TokenKind { Value, Begin, End };

    // Prints text under the write permission, in one hold of the file.
    HRESULT Print(std::u16string_view text);
    HRESULT PrintAscii(const char* text, size_t length);
    HRESULT PutText(BufferedFile& file, std::u16string_view text);
    // The row delimiter and the indentation of the current depth.
    std::u16string LineBreak() const;
    HRESULT PrintFrameLine(const char16_t* keyword, REFCLSID clsid);

    // Reads the next token (comments skipped) into token_, trimmed, as bytes of the file.
    // On failure the position is where it was; on success it is behind the token.
    HRESULT NextToken(BufferedFile& file, TokenKind* kind);
    bool ScanRawDefault(BufferedFile& file);
    bool ScanRawWithFormat(BufferedFile& file);
    // A value token for the value readers: a frame line or the end fails and is given back.
    HRESULT ReadValueToken(BufferedFile& file);
    // The value could not be read as a number: the token goes back, ZO_ERR_STREAMING.
    HRESULT RefuseNumber(BufferedFile& file, const char16_t* what);
    std::u16string TokenText() const;
    bool TokenIsEmptyValue() const;
    HRESULT ClassOfFrameLine(size_t keywordLength, CLSID* clsid) const;

    std::string token_;       // the last token, trimmed, in the file's bytes
    std::string scratch_;     // encoded output
    int64_t tokenStart_ = 0;  // where the read of the last token began
    bool lossy_ = false;
};

}  // namespace zo
