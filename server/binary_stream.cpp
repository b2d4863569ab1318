/*
 * Implements the binary form of zoStream, in which each value becomes fixed little-endian bytes
 * written to or read from the stream's BufferedFile. Each direct file operation first checks
 * permission, then takes a FileAccess on the stream and gives up when its Status has failed; its
 * result is returned through access.Finish. A read that falls short seeks back to where it began,
 * so a failed read leaves the position unchanged. A component is written as its 16-byte class
 * identifier followed by whatever its own IzoSupportsStreaming methods write, both under a
 * ComponentHold. Reading uses the identifier to create or check the component before its fields
 * are read.
 */
#include "binary_stream.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>

#include "log.h"
#include "tracked_memory.h"

namespace zo {

namespace {

// A string of up to this many units is read without asking how long the file is: its buffer
// is small whatever the file says.
constexpr int32_t kSmallStringUnits = 4096;

// Writes the least significant byte first, whatever the host's byte order: 0x01020304 is stored as
// 04 03 02 01, and -1 as FF FF FF FF.
void PutLong(uint8_t* out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The inverse of PutLong. Building the value up as unsigned avoids shifting into a sign bit, and
// the cast back turns 0xFFFFFFFF into -1.
int32_t GetLong(const uint8_t* in) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t{in[i]} << (8 * i);
    return static_cast<int32_t>(bits);
}

// The component behind an interface of this server, as the log's sender; null for others.
zoComponent* Sender(IzoComponent* component) { return dynamic_cast<zoComponent*>(component); }

}  // namespace

// Mode 4 opens with reading and appending both, so that what its permissions promise works.
const zoStream::ModeRow zoBinaryStream::kModes[8] = {
    {nullptr, nullptr, false, false}, {"rb", "rb", true, false},   {"w+b", "ab", false, true},
    {"r+b", "r+b", true, true},       {"a+b", "a+b", true, true},  {nullptr, nullptr, false, false},
    {nullptr, nullptr, false, false}, {nullptr, nullptr, false, false},
};

zoBinaryStream::zoBinaryStream()
    : zoStream(Kind{false, kModes, u"Cannot open file for writing in zoStream::Create", false}) {}

HRESULT zoBinaryStream::WriteBytes(const void* bytes, size_t n) {
    if (const HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    // On a failed write, Finish receives whatever code ReportWriteError returns.
    if (!access.File().Write(bytes, n)) return access.Finish(ReportWriteError());
    return access.Finish(S_OK);
}

HRESULT zoBinaryStream::ReadBytes(void* bytes, size_t n) {
    if (const HRESULT hr = CheckCanRead(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    // The position is taken before reading so that a short read can go back to it: a read of 8
    // bytes with 5 left fails, and the next read starts at the same byte.
    const int64_t start = file.Tell();
    if (file.Read(bytes, n) != n) {
        file.Seek(start);
        return access.Finish(ZO_ERR_STREAMING);
    }
    return access.Finish(S_OK);
}

HRESULT zoBinaryStream::WriteLong(int32_t value) {
    uint8_t bytes[4];
    PutLong(bytes, value);
    return WriteBytes(bytes, 4);
}

HRESULT zoBinaryStream::ReadLong(int32_t* value) {
    // *value is written only after all four bytes have arrived, so on failure the caller's
    // variable keeps its old contents.
    if (!value) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadLong");
    uint8_t bytes[4];
    const HRESULT hr = ReadBytes(bytes, 4);
    if (SUCCEEDED(hr)) *value = GetLong(bytes);
    return hr;
}

HRESULT zoBinaryStream::WriteDouble(double value) {
    // The double's eight bytes are copied as they lie in memory. The assertion stops the build on
    // a big-endian host, where that copy would not give little-endian data.
    static_assert(std::endian::native == std::endian::little, "doubles are stored as they lie in memory");
    return WriteBytes(&value, sizeof value);
}

HRESULT zoBinaryStream::ReadDouble(double* value) {
    if (!value) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadDouble");
    double read = 0;
    const HRESULT hr = ReadBytes(&read, sizeof read);
    if (SUCCEEDED(hr)) *value = read;
    return hr;
}

HRESULT zoBinaryStream::WriteBlock(int32_t length, const uint8_t* bytes) {
    if (!bytes) return S_OK;
    // A negative length is refused before the cast to size_t, which would turn -1 into a request
    // for nearly the whole address space.
    if (length < 0) return LogError(this, ZO_ERR_BAD_PARAM, u"WriteBlock of %d bytes", length);
    return WriteBytes(bytes, static_cast<size_t>(length));
}

HRESULT zoBinaryStream::ReadBlock(int32_t length, uint8_t* bytes) {
    if (!bytes) return S_OK;
    if (length < 0) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadBlock of %d bytes", length);
    return ReadBytes(bytes, static_cast<size_t>(length));
}

HRESULT zoBinaryStream::WriteStr(const char16_t* text) {
    // No text writes the count 0 and the empty-value mark writes -1; no units follow either count.
    if (!text || text == ZO_EMPTY_STR) return WriteLong(text ? -1 : 0);
    // The count includes the terminator: "ab" is written as the count 3 followed by 6 bytes, 61 00
    // 62 00 00 00.
    const size_t units = std::char_traits<char16_t>::length(text) + 1;
    if (units > INT32_MAX) return LogError(this, ZO_ERR_BAD_PARAM, u"WriteStr: text too long");
    if (const HRESULT hr = CheckCanWrite(); FAILED(hr)) return hr;
    // The count and the units are written under one FileAccess, and a failure of either is
    // reported once, at the end.
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    uint8_t count[4];
    PutLong(count, static_cast<int32_t>(units));
    bool written = file.Write(count, 4);
    static_assert(std::endian::native == std::endian::little, "UTF-16 units are stored as they lie in memory");
    written = written && file.Write(text, units * sizeof(char16_t));
    return access.Finish(written ? S_OK : ReportWriteError());
}

// Every count is checked before its buffer is made: below -1, more units than the file has
// left, or a text without its terminator is damaged input.
HRESULT zoBinaryStream::ReadStr(char16_t** text) {
    if (!text) return LogError(this, ZO_ERR_BAD_PARAM, u"ReadStr");
    *text = nullptr;
    if (const HRESULT hr = CheckCanRead(); FAILED(hr)) return hr;
    FileAccess access(*this);
    if (FAILED(access.Status())) return access.Status();
    BufferedFile& file = access.File();
    const int64_t start = file.Tell();
    const auto refuse = [&] {
        file.Seek(start);
        return access.Finish(ZO_ERR_STREAMING);
    };
    uint8_t countBytes[4];
    if (file.Read(countBytes, 4) != 4) return refuse();
    const int32_t count = GetLong(countBytes);
    // A count of -1 gives the shared empty-value mark and 0 gives no text; no units follow either.
    if (count == -1) {
        *text = ZO_EMPTY_STR;
        return access.Finish(S_OK);
    }
    if (count == 0) return access.Finish(S_OK);
    if (count < -1) return refuse();
    const uint64_t bytes = uint64_t(count) * sizeof(char16_t);
    // Larger counts are checked against what remains of the file before anything is allocated, so
    // a damaged count of 2^31-1 cannot ask for about 4 GiB. Pending output is flushed first
    // because file_size sees only bytes that have reached the system. Example: a count of 100000
    // needs 200000 bytes after the current position.
    if (count > kSmallStringUnits) {
        std::error_code error;
        file.Flush();
        const uintmax_t size = std::filesystem::file_size(FullPath(), error);
        // size < Tell is tested first so that the subtraction cannot wrap when the position lies
        // past the end.
        if (error || size < uintmax_t(file.Tell()) || bytes > size - uintmax_t(file.Tell())) return refuse();
    }
    // The TrackedDeleter frees the buffer on every refusing return; only success releases it to
    // the caller.
    std::unique_ptr<char16_t, TrackedDeleter> buffer(static_cast<char16_t*>(TrackedAlloc(bytes)));
    if (!buffer) {
        file.Seek(start);
        return access.Finish(ZO_ERR_NOMEMORY);
    }
    // A text whose last unit is not 0 is refused, so the caller always receives a terminated
    // string.
    if (file.Read(buffer.get(), bytes) != bytes || buffer.get()[count - 1] != 0) return refuse();
    *text = buffer.release();
    return access.Finish(S_OK);
}

HRESULT zoBinaryStream::WriteCLSID(const CLSID& clsid) {
    if (!TopOptions().canWrite) return ZO_ERR_IOPERM;
    // Layout: Data1 as 4 little-endian bytes, Data2 and Data3 as 2 bytes each with the low byte
    // first, then the 8 bytes of Data4 as they are, 16 bytes in all. ReadCLSID reverses this
    // layout.
    uint8_t bytes[16];
    PutLong(bytes, static_cast<int32_t>(clsid.Data1));
    bytes[4] = static_cast<uint8_t>(clsid.Data2);
    bytes[5] = static_cast<uint8_t>(clsid.Data2 >> 8);
    bytes[6] = static_cast<uint8_t>(clsid.Data3);
    bytes[7] = static_cast<uint8_t>(clsid.Data3 >> 8);
    std::memcpy(bytes + 8, clsid.Data4, 8);
    return WriteBlock(16, bytes);
}

HRESULT zoBinaryStream::ReadCLSID(CLSID* clsid) {
    uint8_t bytes[16];
    // The identifier is filled in only after all 16 bytes have been read, so a failed read leaves
    // *clsid as it was.
    if (const HRESULT hr = ReadBlock(16, bytes); FAILED(hr)) return hr;
    clsid->Data1 = static_cast<uint32_t>(GetLong(bytes));
    clsid->Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    clsid->Data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    std::memcpy(clsid->Data4, bytes + 8, 8);
    return S_OK;
}

HRESULT zoBinaryStream::WriteComponent(IzoComponent* component) {
    if (!component) return ZO_ERR_BAD_PARAM;
    if (!TopOptions().canWrite)
        return LogError(this, ZO_ERR_IOPERM, u"Stream::WriteComponent.Stream \"%hs\" is not open for writing",
                        FullPath());
    // The class identifier goes first so that reading can create an object of the right class
    // before its fields are read.
    CLSID clsid{};
    component->GetClassID(&clsid);
    IzoSupportsStreaming* streaming = nullptr;
    // Without IzoSupportsStreaming nothing is written. The error names the component as sender
    // when it belongs to this server.
    if (FAILED(component->QueryInterface(IID_IzoSupportsStreaming, reinterpret_cast<void**>(&streaming))) ||
        !streaming)
        return LogError(Sender(component), ZO_ERR_NOINTERFACE, u"zoBinaryStream::WriteComponent");
    ComponentHold hold(*this);
    HRESULT hr = WriteCLSID(clsid);
    if (SUCCEEDED(hr)) hr = streaming->WriteToStream(this, TopOptions());
    // The interface is released before hold.Finish, which receives the first failure from either
    // the identifier or the fields.
    streaming->Release();
    return hold.Finish(hr);
}

HRESULT zoBinaryStream::ReadComponent(IzoComponent** component) {
    // The start is recorded before any check so that a failed read can go back to where the
    // component began.
    const int64_t start = Position();
    if (!component) return ZO_ERR_BAD_PARAM;
    if (!TopOptions().canRead)
        return LogError(this, ZO_ERR_IOPERM, u"Stream::ReadComponent.Stream \"%hs\" is not open for reading",
                        FullPath());
    // The caller's object is kept so that it can be put back; it is never released here. Only a
    // component created during the read is released: given null, a created component whose fields
    // fail to read is released and *component is null again.
    IzoComponent* given = *component;
    ComponentHold hold(*this);
    const HRESULT hr = ReadComponentHere(component);
    if (FAILED(hr)) {
        SetPosition(start);
        if (*component != given) {
            if (*component) (*component)->Release();
            *component = given;
        }
    }
    return hr;
}

HRESULT zoBinaryStream::ReadComponentHere(IzoComponent** component) {
    CLSID clsid{};
    if (const HRESULT hr = ReadCLSID(&clsid); FAILED(hr)) return hr;
    // A component that was handed in must be of the class the stream names, and is then read in
    // place. When *component is null, an in-process object is created through CoCreateInstance; if
    // that fails, *component is reset to null so the caller holds nothing to release.
    if (*component) {
        CLSID own{};
        (*component)->GetClassID(&own);
        if (!(own == clsid))
            return LogError(Sender(*component), ZO_ERR_BAD_CLSID, u"Stream \"%hs\" ::ReadComponent. Unequal CLSIDs",
                            FullPath());
    } else if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoComponent,
                                       reinterpret_cast<void**>(component))) ||
               !*component) {
        *component = nullptr;
        return LogError(nullptr, ZO_ERR_BAD_CLSID, u"zoBinaryStream::ReadComponent.Unknown CLSID ");
    }
    IzoSupportsStreaming* streaming = nullptr;
    if (FAILED((*component)->QueryInterface(IID_IzoSupportsStreaming, reinterpret_cast<void**>(&streaming))) ||
        !streaming)
        return LogError(Sender(*component), ZO_ERR_NOINTERFACE, u"zoBinaryStream::ReadComponent");
    // No extra text is passed, because in this format everything the component reads follows its
    // identifier in the stream.
    const HRESULT hr = streaming->ReadFromStream(this, TopOptions(), nullptr);
    streaming->Release();
    // A failure in the component's own read is logged with this stream as sender and its code is
    // passed on; ReadComponent then rewinds.
    if (FAILED(hr)) return LogError(this, hr, u"Reading component");
    return hr;
}

HRESULT CreateBinaryFileStream(REFIID iid, void** out) { return CreateComponent<zoBinaryStream>(iid, out); }

}  // namespace zo
