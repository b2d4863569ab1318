// The records that steer how values become text and how a stream behaves, and the stack of
// option frames every stream keeps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UlvorinZO.h"

namespace zo {

// The defaults of every object that has no conversion strings of its own; filled when the
// module is built and never changed afterwards.
extern zoConvertStrings g_defaultConvertStrings;

// The seven strings and defaultLong become 0, defaultDouble the empty double.
void ClearConvertStrings(zoConvertStrings* strings);
// Each null string gets its default; defaultLong stays; defaultDouble becomes the empty double.
void FillConvertStringDefaults(zoConvertStrings* strings);
// Clear the target, copy the source's pointers and defaultLong, fill the gaps with defaults.
void CopyConvertStrings(const zoConvertStrings* source, zoConvertStrings* target);
void DefaultStreamOptions(zoStreamOptions* options);
// The conversion strings as CopyConvertStrings, every other field as it stands (shallow).
void CopyStreamOptions(const zoStreamOptions* source, zoStreamOptions* target);

// Formats set by a caller are checked before anything uses them; a null field stands for
// its default and passes.
bool AreValidConvertStrings(const zoConvertStrings& strings);
bool AreValidStreamOptions(const zoStreamOptions& options);

// Which formats of a frame are the defaults, so that value operations can take the direct
// path instead of interpreting a format for every value.
struct DefaultFormats {
    bool strRead = false, strWrite = false;
    bool longRead = false, longWrite = false;
    bool doubleRead = false, doubleWrite = false;
};

// One record of the option stack. It keeps copies of every string it was given, so a caller
// may free its own strings as soon as the push returns.
class zoOptionsFrame {
public:
    explicit zoOptionsFrame(const zoStreamOptions& options);
    zoOptionsFrame(const zoOptionsFrame&) = delete;
    zoOptionsFrame& operator=(const zoOptionsFrame&) = delete;

    const zoStreamOptions& Options() const { return options_; }
    // strReadFmt and DelimiterSkipFmt with "%n" appended: a scan also tells what it consumed.
    const char16_t* StrReadFmtN() const { return strReadFmtN_.c_str(); }
    const char16_t* DelimiterSkipFmtN() const { return delimiterSkipFmtN_.c_str(); }
    const DefaultFormats& Defaults() const { return defaults_; }
    // What Delimiter and RowDelimiter print ("%%" printed as "%"), worked out once.
    const std::u16string& DelimiterText() const { return delimiterText_; }
    const std::u16string& RowDelimiterText() const { return rowDelimiterText_; }

private:
    const char16_t* Keep(int slot, const char16_t* text);

    static constexpr int kStringCount = 12;
    zoStreamOptions options_{};
    std::u16string strings_[kStringCount];
    std::u16string strReadFmtN_, delimiterSkipFmtN_;
    std::u16string delimiterText_, rowDelimiterText_;
    DefaultFormats defaults_;
};

// The option stack: a bottom frame that is never popped and the frames pushed on it.
class zoOptionStack {
public:
    // The bottom frame holds DefaultStreamOptions, with textStream as given.
    explicit zoOptionStack(bool textStream);

    const zoOptionsFrame& TopFrame() const { return *frames_.back(); }
    const zoStreamOptions& Top() const { return frames_.back()->Options(); }
    size_t FrameCount() const { return frames_.size(); }

    void GetOptions(zoStreamOptions* options) const;
    // The caller's record on top, but with the mode, kind, permissions and file name of the
    // frame below. A bad format: ZO_ERR_BAD_PARAM and nothing pushed.
    HRESULT PushOptions(const zoStreamOptions& options);
    // A copy of the top record with the caller's conversion strings. Bad format: as above.
    HRESULT PushConversionStrings(const zoConvertStrings& strings);
    // ZO_ERR_NOTFOUND when only the bottom frame is left.
    HRESULT PopOptions();

    // Back to the bottom frame alone, with a new mode, permissions and file name (Create).
    void ResetBottom(int32_t fileMode, bool canRead, bool canWrite, const char16_t* fileName);

private:
    std::vector<std::unique_ptr<zoOptionsFrame>> frames_;
};

}  // namespace zo
