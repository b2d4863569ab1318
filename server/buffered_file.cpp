/*
 * Gives a stream one buffer, used either for reading or for writing at any one time, with
 * position_ as the logical position of the next byte. Reads fetch from position_ with pread and
 * writes go out with pwrite at writeStart_, so the descriptor's own offset matters only in append
 * mode, where write places the data at the end. Pending output is written before any read, refill,
 * seek or close, and the read buffer is dropped before writing starts. A write failure sets
 * writeFailed_, which stays set until Close or Open.
 */
#include "buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace zo {

BufferedFile::~BufferedFile() { Close(); }

bool BufferedFile::Open(const std::string& path, const char* mode) {
    // Closing first writes out whatever a previous file still had buffered before this object
    // opens another one.
    Close();
    if (!mode || !*mode) return false;
    // Only the first character and a '+' anywhere in the text are looked at; 'b' and any other
    // letter are ignored, so "rb" and "r" open the same way.
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
        case 'r':
            flags = plus ? O_RDWR : O_RDONLY;
            canRead_ = true;
            canWrite_ = plus;
            append_ = false;
            break;
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            canRead_ = plus;
            canWrite_ = true;
            append_ = false;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            canRead_ = plus;
            canWrite_ = true;
            append_ = true;
            break;
        default:
            return false;
    }
    // The process umask further limits 0666. O_CLOEXEC keeps the descriptor out of programs the
    // process executes.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    buffer_.resize(kBufferSize);
    position_ = 0;
    readCursor_ = readLength_ = writeLength_ = 0;
    writeFailed_ = false;
    return true;
}

bool BufferedFile::Close() {
    if (fd_ < 0) return true;
    // The result covers both the final write and any earlier failure. The state is reset either
    // way, and Close on a closed file returns true.
    const bool written = FlushWrites() && !writeFailed_;
    ::close(fd_);
    fd_ = -1;
    readCursor_ = readLength_ = writeLength_ = 0;
    writeFailed_ = false;
    return written;
}

bool BufferedFile::Seek(int64_t position) {
    if (fd_ < 0 || position < 0) return false;
    if (!FlushWrites()) return false;
    // Within the buffered bytes the cursor moves; elsewhere the buffer is dropped.
    const int64_t bufferStart = position_ - static_cast<int64_t>(readCursor_);
    if (readLength_ && position >= bufferStart && position <= bufferStart + static_cast<int64_t>(readLength_)) {
        readCursor_ = static_cast<size_t>(position - bufferStart);
    } else {
        DropReadBuffer();
    }
    // Positions past the end of the file are accepted; reads there return no bytes.
    position_ = position;
    return true;
}

bool BufferedFile::Flush() { return FlushWrites() && !writeFailed_; }

void BufferedFile::DropReadBuffer() { readCursor_ = readLength_ = 0; }

bool BufferedFile::Refill() {
    if (fd_ < 0 || !canRead_) return false;
    if (!FlushWrites()) return false;
    DropReadBuffer();
    for (;;) {
        // One pread of up to a whole buffer at position_. Zero bytes means the end of the file and
        // counts as failure; an interrupted call is retried.
        const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), position_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        readLength_ = static_cast<size_t>(got);
        return true;
    }
}

size_t BufferedFile::ReadDirect(char* out, size_t n) {
    if (fd_ < 0 || !canRead_ || !FlushWrites()) return 0;
    DropReadBuffer();
    size_t done = 0;
    // The loop is needed because pread may return fewer bytes than asked for. It stops at the end
    // of the file or on an error and returns the count so far.
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, position_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        position_ += got;
    }
    return done;
}

int BufferedFile::GetSlow() {
    // After a successful Refill the cursor is 0, so this takes the first byte fetched.
    if (!Refill()) return -1;
    ++position_;
    return static_cast<unsigned char>(buffer_[readCursor_++]);
}

int BufferedFile::PeekSlow() {
    if (!Refill()) return -1;
    return static_cast<unsigned char>(buffer_[readCursor_]);
}

size_t BufferedFile::Read(void* data, size_t n) {
    char* out = static_cast<char*>(data);
    size_t done = 0;
    while (done < n) {
        // The direct path is taken only when nothing is buffered, so buffered bytes are copied out
        // first. Example with 64 KiB buffers: reading 100 bytes with 30 left copies 30, refills
        // and copies 70; reading 200 KiB with nothing left goes straight to pread.
        if (readCursor_ >= readLength_ && n - done >= buffer_.size()) {
            // A read of a buffer or more goes straight into the caller's memory.
            const size_t got = ReadDirect(out + done, n - done);
            done += got;
            // got == 0 ends the loop at the end of the file, and the caller sees fewer bytes than
            // it asked for.
            if (got == 0) break;
            continue;
        }
        if (readCursor_ >= readLength_ && !Refill()) break;
        const size_t take = std::min(n - done, readLength_ - readCursor_);
        std::memcpy(out + done, buffer_.data() + readCursor_, take);
        readCursor_ += take;
        position_ += static_cast<int64_t>(take);
        done += take;
    }
    return done;
}

bool BufferedFile::Write(const void* data, size_t n) {
    if (fd_ < 0 || !canWrite_) return false;
    if (readLength_) {
        // Leaving reading: the cursor is where the output goes.
        DropReadBuffer();
    }
    const char* in = static_cast<const char*>(data);
    // Bytes are copied into the buffer until it is full, and then written out. The first byte into
    // an empty buffer records where the run starts.
    while (n > 0) {
        if (writeLength_ == buffer_.size() && !FlushWrites()) return false;
        if (writeLength_ == 0) StartWriting();
        const size_t take = std::min(n, buffer_.size() - writeLength_);
        std::memcpy(buffer_.data() + writeLength_, in, take);
        writeLength_ += take;
        position_ += static_cast<int64_t>(take);
        in += take;
        n -= take;
    }
    // Earlier failures are reported too, because writeFailed_ stays set.
    return !writeFailed_;
}

void BufferedFile::StartWriting() {
    if (append_) {
        // Appended output lands at the end, so that is where the position goes.
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end >= 0) position_ = end;
    }
    // writeStart_ is where FlushWrites places the run with pwrite; by the time of the flush,
    // position_ has already moved past it.
    writeStart_ = position_;
}

bool BufferedFile::FlushWrites() {
    // With nothing pending, the result is only the state left by earlier failures.
    if (fd_ < 0 || writeLength_ == 0) return !writeFailed_;
    size_t done = 0;
    while (done < writeLength_) {
        // In append mode the system puts every write at the end, whatever the offset.
        const ssize_t put = append_ ? ::write(fd_, buffer_.data() + done, writeLength_ - done)
                                    : ::pwrite(fd_, buffer_.data() + done, writeLength_ - done,
                                               writeStart_ + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure so that the loop cannot spin, and the rest of
        // the run is given up.
        if (put <= 0) {
            writeFailed_ = true;
            break;
        }
        done += static_cast<size_t>(put);
    }
    // The buffer is emptied even after a failure; the unwritten bytes are discarded, and only
    // writeFailed_ records that.
    writeLength_ = 0;
    return !writeFailed_;
}

}  // namespace zo
