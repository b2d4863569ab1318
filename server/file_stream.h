// The file-stream base that the text and the binary file streams share: file name and mode,
// the file opened per operation at the saved position unless Open holds it, the option
// stack, and the stream seen as a component that saves and restores itself.
#pragma once

#include <string>

#include "buffered_file.h"
#include "component.h"
#include "stream_options.h"

namespace zo {

class zoStream : public zoComponentObject<IzoFileStream, IzoSupportsStreaming> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoStream: what every file stream does alike.
    HRESULT Open() override;
    HRESULT Close() override;
    HRESULT Flush() override;
    HRESULT GetOptions(zoStreamOptions* options) override;
    HRESULT PushOptions(zoStreamOptions* options) override;
    HRESULT PopOptions() override;
    HRESULT PushConversionStrings(zoConvertStrings* strings) override;

    // IzoFileStream
    HRESULT Create(const char16_t* fileName, int32_t mode) override;

    // IzoSupportsStreaming: the stream saves its file name, mode, position and open count.
    HRESULT ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) override;
    HRESULT WriteToStream(IzoStream* stream, zoStreamOptions opt) override;
    HRESULT GetExtraInfo(char16_t** extra) override;

    const zoStreamOptions& TopOptions() const { return options_.Top(); }
    const zoOptionsFrame& TopFrame() const { return options_.TopFrame(); }
    // The absolute path in UTF-8; empty before Create.
    const char* FullPath() const { return fullPath_.c_str(); }
    bool HeldOpen() const { return openCount_ > 0; }

    // How a file mode (mode & 7) opens the file at Create and later.
    struct ModeRow {
        const char* createText;  // null: the mode cannot open a file
        const char* reopenText;
        bool canRead, canWrite;
    };
    // What tells a kind of file stream apart.
    struct Kind {
        bool textStream;
        const ModeRow* modes;            // eight rows, by mode & 7
        const char16_t* createFailText;  // may hold one %hs, the full path
        bool createResetsDepth;
    };

protected:
    explicit zoStream(const Kind& kind);
    ~zoStream() override;

    // One operation's hold on the file: when the stream is not held open, the file is opened
    // at the saved position and, at Finish, the position is saved and the file closed. Every
    // value, line and frame operation runs inside one.
    class FileAccess {
    public:
        explicit FileAccess(zoStream& stream);
        ~FileAccess() { Finish(S_OK); }
        FileAccess(const FileAccess&) = delete;
        FileAccess& operator=(const FileAccess&) = delete;

        // S_OK, or ZO_ERR_IOPERM (logged) when the file could not be opened.
        HRESULT Status() const { return status_; }
        BufferedFile& File() { return stream_.file_; }
        // Ends the hold; a write that failed turns `result` into ZO_ERR_IOPERM (logged).
        HRESULT Finish(HRESULT result);

    private:
        zoStream& stream_;
        HRESULT status_ = S_OK;
        bool opened_ = false;
        bool finished_ = false;
    };

    // Keeps the file open, when the stream is not held open already, for a whole component's
    // values, so that each of them does not reopen the file; a file that cannot be opened is
    // left to the operations inside to report. Finish gives `result`, or ZO_ERR_IOPERM when
    // the held file's output could not be written.
    class ComponentHold {
    public:
        explicit ComponentHold(zoStream& stream);
        ~ComponentHold() { Finish(S_OK); }
        ComponentHold(const ComponentHold&) = delete;
        ComponentHold& operator=(const ComponentHold&) = delete;
        HRESULT Finish(HRESULT result);

    private:
        zoStream& stream_;
        bool holding_ = false;
    };

    // ZO_ERR_IOPERM with "Stream is not open for writing/reading" when not permitted.
    HRESULT CheckCanWrite();
    HRESULT CheckCanRead();
    // Where the next operation starts: the file's position when held open, else the saved one.
    int64_t Position() const;
    // Goes back to a position noted before (a refused token, a frame of the wrong class).
    void SetPosition(int64_t position);
    // Logs a failed write of the held-open file and gives ZO_ERR_IOPERM.
    HRESULT ReportWriteError();

    // Nesting depth of the components being written (-1 outside every component).
    int32_t depth_ = -1;

private:
    // Create without emptying the file: a stream restored from its saved state must not
    // lose the data that was written through it.
    HRESULT CreateFile(const char16_t* fileName, int32_t mode, bool restoring);
    void CloseFile();

    Kind kind_;
    zoOptionStack options_;
    BufferedFile file_;
    const char* openMode_ = nullptr;
    std::string fullPath_;
    std::u16string fileName_;
    int64_t savedPosition_ = 0;
    int32_t openCount_ = 0;
    bool componentHeld_ = false;
};

}  // namespace zo
