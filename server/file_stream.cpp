/*
 * Keeps one file behind a file stream and opens it only when needed. Create records the mode's
 * reopen text and the absolute path, checks that the file can be opened, and closes it again.
 * After that, each operation reopens the file through FileAccess at savedPosition_ and stores the
 * position back at Finish. Open skips this by raising openCount_, which keeps the file open across
 * calls, and ComponentHold keeps it open for one component's values by setting componentHeld_.
 * Read and write permission come from the top of the option stack. The saved state holds the mode,
 * position, open count and name, and restoring it recreates the file without a truncating open
 * text.
 */
#include "file_stream.h"

#include <filesystem>

#include "log.h"
#include "text_helpers.h"
#include "text_scan.h"
#include "tracked_memory.h"
#include "utf16.h"

namespace zo {

zoStream::zoStream(const Kind& kind) : kind_(kind), options_(kind.textStream) {}

zoStream::~zoStream() { CloseFile(); }

HRESULT zoStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // One IzoFileStream pointer answers for IUnknown, IPersist, IzoComponent, IzoStream and
    // IzoFileStream; IzoSupportsStreaming is a separate base and needs its own cast.
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IzoComponent || iid == IID_IzoStream ||
        iid == IID_IzoFileStream)
        return Answer(static_cast<IzoFileStream*>(this), out);
    if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
    return E_NOINTERFACE;
}

// ---- the file ----

void zoStream::CloseFile() {
    file_.Close();
    // The count is reset so that the next Open opens the file again instead of only counting.
    openCount_ = 0;
}

HRESULT zoStream::Create(const char16_t* fileName, int32_t mode) { return CreateFile(fileName, mode, false); }

HRESULT zoStream::CreateFile(const char16_t* fileName, int32_t mode, bool restoring) {
    CloseFile();
    fullPath_.clear();
    // The low three bits pick one of the eight rows; for example, mode 12 uses row 4.
    const ModeRow& row = kind_.modes[mode & 7];
    fileName_ = View16(fileName);
    options_.ResetBottom(mode & 7, row.canRead, row.canWrite, fileName_.c_str());

    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Utf16ToUtf8(fileName_), error);
    // If the absolute path cannot be made, the name as given is used as the path.
    fullPath_ = error ? Utf16ToUtf8(fileName_) : absolute.string();

    // A restored stream goes on with its file as it stands: emptying it again would lose
    // everything written through the stream before it was saved.
    const char* openText = row.createText;
    if (restoring && openText && openText[0] == 'w') openText = row.reopenText;
    // This open only checks the file; a null create text or an empty name fails the same way.
    if (!openText || fileName_.empty() || !file_.Open(fullPath_, openText))
        return LogError(this, ZO_ERR_IOPERM, kind_.createFailText, fullPath_.c_str());
    // The file stays closed until an operation or Open needs it.
    file_.Close();
    // Later opens use the reopen text, so they continue the file instead of creating it again.
    openMode_ = row.reopenText;
    savedPosition_ = 0;
    openCount_ = 0;
    if (kind_.createResetsDepth) depth_ = -1;
    return S_OK;
}

HRESULT zoStream::Open() {
    if (openCount_ <= 0) {
        if (fullPath_.empty()) return LogError(this, ZO_ERR_IOPERM, u"Opening file before calling 'Create'");
        if (!openMode_ || !file_.Open(fullPath_, openMode_)) return LogError(this, ZO_ERR_IOPERM, u"Cannot open file");
        // Sets the count to 0 so that the first Open leaves it at exactly 1.
        openCount_ = 0;
    }
    ++openCount_;
    return S_OK;
}

HRESULT zoStream::Close() {
    // An unmatched Close is logged as a message but still succeeds.
    if (openCount_ <= 0 || !file_.IsOpen()) {
        LogMessage(this, u"Closing file that is not open");
        return S_OK;
    }
    // Only the Close that matches the first Open closes the file; two Opens need two Closes.
    if (--openCount_ > 0) return S_OK;
    // Closing writes out the buffered data, so a failed close is reported as a write error.
    return file_.Close() ? S_OK : ReportWriteError();
}

HRESULT zoStream::Flush() {
    // A closed file has nothing pending, so flushing it succeeds.
    if (file_.IsOpen() && !file_.Flush()) return ReportWriteError();
    return S_OK;
}

HRESULT zoStream::ReportWriteError() {
    return LogError(this, ZO_ERR_IOPERM, u"Cannot write to file \"%hs\"", fullPath_.c_str());
}

zoStream::ComponentHold::ComponentHold(zoStream& stream) : stream_(stream) {
    // Does nothing if Open or another hold already keeps the file open, or if Create never set a
    // mode; holding_ stays false, so Finish passes the result through.
    if (stream.openCount_ > 0 || stream.componentHeld_ || !stream.openMode_) return;
    // An open failure is not reported here; the FileAccess inside tries again and logs it.
    if (!stream.file_.Open(stream.fullPath_, stream.openMode_)) return;
    stream.file_.Seek(stream.savedPosition_);
    stream.componentHeld_ = holding_ = true;
}

HRESULT zoStream::ComponentHold::Finish(HRESULT result) {
    if (!holding_) return result;
    holding_ = false;
    stream_.componentHeld_ = false;
    // The position is saved before closing so the next operation resumes where this one stopped.
    stream_.savedPosition_ = stream_.file_.Tell();
    if (!stream_.file_.Close()) return stream_.ReportWriteError();
    return result;
}

zoStream::FileAccess::FileAccess(zoStream& stream) : stream_(stream) {
    // When the file is kept open, this access uses it where it stands without seeking; the error
    // only applies if that file is not actually open.
    if (stream.openCount_ > 0 || stream.componentHeld_) {
        if (!stream.file_.IsOpen()) status_ = LogError(&stream, ZO_ERR_IOPERM, u"Cannot open file");
        return;
    }
    if (!stream.openMode_ || !stream.file_.Open(stream.fullPath_, stream.openMode_)) {
        status_ = LogError(&stream, ZO_ERR_IOPERM, u"Cannot open file");
        return;
    }
    // opened_ means this access must save the position and close the file at Finish.
    opened_ = true;
    stream.file_.Seek(stream.savedPosition_);
}

HRESULT zoStream::FileAccess::Finish(HRESULT result) {
    // Runs only once, so the destructor's call after an explicit Finish returns its result
    // unchanged; a failed open also passes the result through.
    if (finished_ || FAILED(status_)) return result;
    finished_ = true;
    BufferedFile& file = stream_.file_;
    if (opened_) {
        stream_.savedPosition_ = file.Tell();
        if (!file.Close()) return stream_.ReportWriteError();
    } else if (file.WriteFailed()) {
        return stream_.ReportWriteError();
    }
    return result;
}

int64_t zoStream::Position() const { return file_.IsOpen() ? file_.Tell() : savedPosition_; }

void zoStream::SetPosition(int64_t position) {
    if (file_.IsOpen())
        file_.Seek(position);
    else
        savedPosition_ = position;
}

HRESULT zoStream::CheckCanWrite() {
    if (!TopOptions().canWrite) return LogError(this, ZO_ERR_IOPERM, u"Stream is not open for writing");
    return S_OK;
}

HRESULT zoStream::CheckCanRead() {
    if (!TopOptions().canRead) return LogError(this, ZO_ERR_IOPERM, u"Stream is not open for reading");
    return S_OK;
}

// ---- options ----

HRESULT zoStream::GetOptions(zoStreamOptions* options) {
    if (!options) return LogError(this, ZO_ERR_BAD_PARAM, u"GetOptions");
    options_.GetOptions(options);
    return S_OK;
}

HRESULT zoStream::PushOptions(zoStreamOptions* options) {
    if (!options) return LogError(this, ZO_ERR_BAD_PARAM, u"PushOptions");
    if (FAILED(options_.PushOptions(*options)))
        return LogError(this, ZO_ERR_BAD_PARAM, u"PushOptions: a format or delimiter is not valid");
    return S_OK;
}

HRESULT zoStream::PopOptions() { return options_.PopOptions(); }

HRESULT zoStream::PushConversionStrings(zoConvertStrings* strings) {
    if (!strings) return LogError(this, ZO_ERR_BAD_PARAM, u"PushConversionStrings");
    if (FAILED(options_.PushConversionStrings(*strings)))
        return LogError(this, ZO_ERR_BAD_PARAM, u"PushConversionStrings: a format is not valid");
    return S_OK;
}

// ---- the stream as a component ----

HRESULT zoStream::GetExtraInfo(char16_t** extra) {
    if (!extra) return LogError(this, ZO_ERR_BAD_PARAM, u"GetExtraInfo");
    char16_t text[256];
    // Writes the mode, position and open count with spaces around them, in the order
    // ReadFromStream scans them; for example, mode 4, position 1200 and count 1 give " 4 1200 1 ".
    FormatInto(text, 256, u" %d %lld %d ", TopOptions().fileMode, static_cast<long long>(savedPosition_),
               openCount_);
    *extra = TrackedStrDup(text);
    return S_OK;
}

HRESULT zoStream::WriteToStream(IzoStream* stream, zoStreamOptions opt) {
    if (!stream) return LogError(this, ZO_ERR_BAD_PARAM, u"WriteToStream");
    HRESULT hr = S_OK;
    // Only a binary record carries these three values inline; a text stream gets them through
    // GetExtraInfo instead.
    if (!opt.textStream) {
        // A binary record has no room for a position beyond 2 GB; it keeps the low part.
        if (SUCCEEDED(hr)) hr = stream->WriteLong(TopOptions().fileMode);
        // For example, a position of 5000000000 is stored as 705032704.
        if (SUCCEEDED(hr)) hr = stream->WriteLong(static_cast<int32_t>(savedPosition_));
        if (SUCCEEDED(hr)) hr = stream->WriteLong(openCount_);
    }
    // An empty name is written as null, and ReadFromStream reads an empty name back as null.
    if (SUCCEEDED(hr)) hr = stream->WriteStr(fileName_.empty() ? nullptr : fileName_.c_str());
    if (SUCCEEDED(hr)) hr = stream->NewField();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT zoStream::ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) {
    if (!stream) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadFromStream");
    // These defaults stay when a text stream has no extra info.
    int32_t mode = 3, count = 0;
    long long position = 0;
    HRESULT hr = S_OK;
    if (!opt.textStream) {
        int32_t position32 = 0;
        if (SUCCEEDED(hr)) hr = stream->ReadLong(&mode);
        if (SUCCEEDED(hr)) hr = stream->ReadLong(&position32);
        if (SUCCEEDED(hr)) hr = stream->ReadLong(&count);
        position = position32;
    } else if (extra) {
        // The scan result is ignored, so any value not matched keeps its default.
        ScanBounded(extra, u" %d %lld %d", &mode, &position, &count);
    }
    if (FAILED(hr)) return hr;
    char16_t* name = nullptr;
    hr = stream->ReadStr(&name);
    if (FAILED(hr)) return hr;
    std::unique_ptr<char16_t, TrackedDeleter> owned(IsEmptyStr(name) ? nullptr : name);
    while (openCount_ > 0) Close();
    // This call zeroes savedPosition_, so the saved position is set only after it.
    hr = CreateFile(owned.get(), mode, true);
    if (FAILED(hr)) return hr;
    // Any non-zero saved count becomes a single Open; a saved count of 3 is restored as 1.
    if (count != 0) hr = Open();
    savedPosition_ = position;
    return hr;
}

}  // namespace zo
