// A file of a stream with its own buffer and its own idea of the position, so that values can
// be read and written one at a time without a system call each, and a position can be given
// back exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zo {

class BufferedFile {
public:
    BufferedFile() = default;
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // The C library's mode texts: "r", "w", "w+", "a", "a+", "r+", each with or without 'b'
    // (no difference here). The position starts at 0; "a" modes write at the end.
    bool Open(const std::string& path, const char* mode);
    // Writes what is buffered; false when that write failed (or an earlier one did).
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }

    int64_t Tell() const { return position_; }
    // Moves to an offset from the start; pending output is written first.
    bool Seek(int64_t position);
    // False when pending output could not be written; the failure stays until Close.
    bool Flush();
    bool WriteFailed() const { return writeFailed_; }

    // The next byte, or -1 at the end of the file or on a read error.
    int Get() {
        if (readCursor_ < readLength_) {
            ++position_;
            return static_cast<unsigned char>(buffer_[readCursor_++]);
        }
        return GetSlow();
    }
    // The next byte without taking it, or -1.
    int Peek() {
        if (readCursor_ < readLength_) return static_cast<unsigned char>(buffer_[readCursor_]);
        return PeekSlow();
    }
    // Up to n bytes; the number read.
    size_t Read(void* data, size_t n);
    // False on a write error (also reported by Flush and Close).
    bool Write(const void* data, size_t n);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }

private:
    int GetSlow();
    int PeekSlow();
    bool Refill();
    void DropReadBuffer();
    size_t ReadDirect(char* out, size_t n);
    bool FlushWrites();
    void StartWriting();

    static constexpr size_t kBufferSize = 64 * 1024;

    int fd_ = -1;
    bool canRead_ = false, canWrite_ = false, append_ = false;
    bool writeFailed_ = false;
    int64_t position_ = 0;  // the logical position of the next byte read or written
    std::vector<char> buffer_;
    // Reading: buffer_[0, readLength_) holds the file from readStart_; the cursor is at position_.
    size_t readCursor_ = 0, readLength_ = 0;
    // Writing: buffer_[0, writeLength_) waits to be written at writeStart_ (or at the end).
    size_t writeLength_ = 0;
    int64_t writeStart_ = 0;
};

}  // namespace zo
