/*
 * Holds the conversion strings and stream options: built-in defaults, validation, and shallow
 * copies that fill null fields with defaults. An options frame copies a record and owns copies of
 * its non-empty texts, so the pointers it hands out stay valid while the frame lives. The option
 * stack holds these frames on the heap. Its bottom frame carries the stream's defaults and
 * identity, and each push builds a new frame from the top one. The bottom frame can be reset but
 * never popped.
 */
#include "stream_options.h"

#include "format_check.h"
#include "text_format.h"
#include "text_helpers.h"
#include "utf16.h"

namespace zo {

// Zero until the module's Build fills it with the defaults below.
zoConvertStrings g_defaultConvertStrings{};

namespace {

constexpr const char16_t* kStrReadFmt = u" %[^\t\n]";
constexpr const char16_t* kStrWriteFmt = u"%s";
constexpr const char16_t* kLongReadFmt = u" %d";
constexpr const char16_t* kLongWriteFmt = u"%d";
constexpr const char16_t* kDoubleReadFmt = u" %lf";
constexpr const char16_t* kDoubleWriteFmt = u"%lg";
constexpr const char16_t* kDefaultString = u"";
constexpr const char16_t* kEmptyValue = u"%Empty";
constexpr const char16_t* kDelimiterSkipFmt = u"%*[ \t\n]";
constexpr const char16_t* kDelimiter = u"\t";
constexpr const char16_t* kRowDelimiter = u"\n";

void FillIfNull(const char16_t*& field, const char16_t* value) {
    // Only null fields take a default, so a caller's own format survives.
    if (!field) field = value;
}

// Compares by content, so a copy of a default format still counts as the default.
bool Same(const char16_t* text, const char16_t* expected) { return View16(text) == View16(expected); }

bool ValidOrNull(const char16_t* format, ConversionKind kind, bool forReading) {
    // A null format passes, because it stands for the default.
    return !format || IsValidConversionFormat(format, kind, forReading);
}

}  // namespace

void ClearConvertStrings(zoConvertStrings* strings) {
    strings->strReadFmt = strings->strWriteFmt = nullptr;
    strings->longReadFmt = strings->longWriteFmt = nullptr;
    strings->doubleReadFmt = strings->doubleWriteFmt = nullptr;
    strings->defaultString = nullptr;
    strings->defaultLong = 0;
    SetEmptyDouble(&strings->defaultDouble);
}

void FillConvertStringDefaults(zoConvertStrings* strings) {
    FillIfNull(strings->strReadFmt, kStrReadFmt);
    FillIfNull(strings->strWriteFmt, kStrWriteFmt);
    FillIfNull(strings->longReadFmt, kLongReadFmt);
    FillIfNull(strings->longWriteFmt, kLongWriteFmt);
    FillIfNull(strings->doubleReadFmt, kDoubleReadFmt);
    FillIfNull(strings->doubleWriteFmt, kDoubleWriteFmt);
    FillIfNull(strings->defaultString, kDefaultString);
    // defaultDouble is reset on every call, while defaultLong is left as it is.
    SetEmptyDouble(&strings->defaultDouble);
}

void CopyConvertStrings(const zoConvertStrings* source, zoConvertStrings* target) {
    ClearConvertStrings(target);
    *target = *source;
    // The pointers are copied, not the texts: the target shares the source's strings, with nulls
    // then set to defaults and defaultDouble emptied.
    FillConvertStringDefaults(target);
}

void DefaultStreamOptions(zoStreamOptions* options) {
    ClearConvertStrings(&options->convStrings);
    FillConvertStringDefaults(&options->convStrings);
    options->emptyValue = kEmptyValue;
    options->DelimiterSkipFmt = kDelimiterSkipFmt;
    options->Delimiter = kDelimiter;
    options->RowDelimiter = kRowDelimiter;
    options->printGUIDs = 1;
    options->levelIndent = 2;
    options->fileMode = 0;
    options->textStream = 1;
    options->canRead = 0;
    options->canWrite = 0;
    options->fileName = nullptr;
}

void CopyStreamOptions(const zoStreamOptions* source, zoStreamOptions* target) {
    // The source's strings are saved first because source and target may be the same record, and
    // CopyConvertStrings clears its target before copying.
    const zoConvertStrings strings = source->convStrings;
    *target = *source;
    CopyConvertStrings(&strings, &target->convStrings);
}

bool AreValidConvertStrings(const zoConvertStrings& s) {
    return ValidOrNull(s.strReadFmt, ConversionKind::String, true) &&
           ValidOrNull(s.strWriteFmt, ConversionKind::String, false) &&
           ValidOrNull(s.longReadFmt, ConversionKind::Long, true) &&
           ValidOrNull(s.longWriteFmt, ConversionKind::Long, false) &&
           ValidOrNull(s.doubleReadFmt, ConversionKind::Double, true) &&
           ValidOrNull(s.doubleWriteFmt, ConversionKind::Double, false);
}

bool AreValidStreamOptions(const zoStreamOptions& o) {
    return AreValidConvertStrings(o.convStrings) &&
           ValidOrNull(o.DelimiterSkipFmt, ConversionKind::SkipSet, true) &&
           ValidOrNull(o.Delimiter, ConversionKind::Literal, false) &&
           ValidOrNull(o.RowDelimiter, ConversionKind::Literal, false);
}

// ---- option frames ----

zoOptionsFrame::zoOptionsFrame(const zoStreamOptions& options) {
    CopyStreamOptions(&options, &options_);
    zoStreamOptions defaults{};
    DefaultStreamOptions(&defaults);
    zoConvertStrings& c = options_.convStrings;
    // Fields a caller left null keep working with their defaults.
    if (!options_.emptyValue) options_.emptyValue = defaults.emptyValue;
    if (!options_.DelimiterSkipFmt) options_.DelimiterSkipFmt = defaults.DelimiterSkipFmt;
    if (!options_.Delimiter) options_.Delimiter = defaults.Delimiter;
    if (!options_.RowDelimiter) options_.RowDelimiter = defaults.RowDelimiter;

    // Each text gets its own slot in strings_, so the frame owns a copy and the caller may free
    // its record afterwards; null and empty texts keep the caller's pointer.
    options_.fileName = Keep(0, options_.fileName);
    c.strReadFmt = Keep(1, c.strReadFmt);
    c.strWriteFmt = Keep(2, c.strWriteFmt);
    c.longReadFmt = Keep(3, c.longReadFmt);
    c.longWriteFmt = Keep(4, c.longWriteFmt);
    c.doubleReadFmt = Keep(5, c.doubleReadFmt);
    c.doubleWriteFmt = Keep(6, c.doubleWriteFmt);
    c.defaultString = Keep(7, c.defaultString);
    options_.emptyValue = Keep(8, options_.emptyValue);
    options_.DelimiterSkipFmt = Keep(9, options_.DelimiterSkipFmt);
    options_.Delimiter = Keep(10, options_.Delimiter);
    options_.RowDelimiter = Keep(11, options_.RowDelimiter);

    // The appended %n makes a read also report how many units it consumed, so the caller can step
    // past the token.
    strReadFmtN_ = std::u16string(View16(c.strReadFmt)) + u"%n";
    delimiterSkipFmtN_ = std::u16string(View16(options_.DelimiterSkipFmt)) + u"%n";
    // The delimiters are their own print formats.
    delimiterText_ = FormatString(options_.Delimiter);
    rowDelimiterText_ = FormatString(options_.RowDelimiter);
    // Each flag is true when the format equals the built-in one by content.
    defaults_.strRead = Same(c.strReadFmt, kStrReadFmt);
    defaults_.strWrite = Same(c.strWriteFmt, kStrWriteFmt);
    defaults_.longRead = Same(c.longReadFmt, kLongReadFmt);
    defaults_.longWrite = Same(c.longWriteFmt, kLongWriteFmt);
    defaults_.doubleRead = Same(c.doubleReadFmt, kDoubleReadFmt);
    defaults_.doubleWrite = Same(c.doubleWriteFmt, kDoubleWriteFmt);
}

const char16_t* zoOptionsFrame::Keep(int slot, const char16_t* text) {
    if (!text || IsEmptyStr(text)) return text;
    // The returned pointer stays valid while the frame lives and this slot is not assigned again.
    strings_[slot] = View16(text);
    return strings_[slot].c_str();
}

// ---- the stack ----

zoOptionStack::zoOptionStack(bool textStream) {
    zoStreamOptions bottom{};
    DefaultStreamOptions(&bottom);
    bottom.textStream = textStream ? 1 : 0;
    // Frames are held through unique_ptr, so growing frames_ never moves a frame or the strings it
    // owns.
    frames_.push_back(std::make_unique<zoOptionsFrame>(bottom));
}

void zoOptionStack::GetOptions(zoStreamOptions* options) const { CopyStreamOptions(&Top(), options); }

HRESULT zoOptionStack::PushOptions(const zoStreamOptions& options) {
    if (!AreValidStreamOptions(options)) return ZO_ERR_BAD_PARAM;
    zoStreamOptions record{};
    CopyStreamOptions(&options, &record);
    // Pushing never changes what the stream is: its mode, kind, permissions and file.
    const zoStreamOptions& top = Top();
    record.fileMode = top.fileMode;
    record.textStream = top.textStream;
    record.canRead = top.canRead;
    record.canWrite = top.canWrite;
    record.fileName = top.fileName;
    frames_.push_back(std::make_unique<zoOptionsFrame>(record));
    return S_OK;
}

HRESULT zoOptionStack::PushConversionStrings(const zoConvertStrings& strings) {
    if (!AreValidConvertStrings(strings)) return ZO_ERR_BAD_PARAM;
    zoStreamOptions record{};
    // Everything but the conversion strings comes from the top frame; a null field in strings
    // takes the server default, not the top frame's value.
    CopyStreamOptions(&Top(), &record);
    CopyConvertStrings(&strings, &record.convStrings);
    frames_.push_back(std::make_unique<zoOptionsFrame>(record));
    return S_OK;
}

HRESULT zoOptionStack::PopOptions() {
    // The bottom frame always stays.
    if (frames_.size() <= 1) return ZO_ERR_NOTFOUND;
    frames_.pop_back();
    return S_OK;
}

void zoOptionStack::ResetBottom(int32_t fileMode, bool canRead, bool canWrite, const char16_t* fileName) {
    frames_.resize(1);
    // Pushed frames are gone, and record points into the bottom frame's strings; make_unique
    // copies them before the assignment frees the old frame.
    zoStreamOptions record = Top();
    record.fileMode = fileMode;
    record.canRead = canRead ? 1 : 0;
    record.canWrite = canWrite ? 1 : 0;
    record.fileName = fileName;
    frames_[0] = std::make_unique<zoOptionsFrame>(record);
}

}  // namespace zo
