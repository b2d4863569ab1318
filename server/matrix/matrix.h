// zoMatrix, the base that every stored matrix kind shares: the header and the heap that hold
// the shape and the elements, the element count, clipping, access flags, the empty values,
// the conversion strings and the cache source. The kinds add the elements and the typed
// element operations.
#pragma once

#include <string>

#include "UlvorinZO.h"
#include "component.h"
#include "heap.h"
#include "log.h"
#include "matrix_header.h"
#include "own_convert_strings.h"

namespace zo {

class zoSharedArea;

class zoMatrix
    : public zoComponentObject<IzoMatrix, IzoSupportsStreaming, IzoAccessControl, IzoSupportsStringConversion> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // IzoMatrix, the operations that do not depend on the element type
    HRESULT GetDim(int32_t* dim) override;
    HRESULT GetSize(int32_t dimno, int32_t* size) override;
    // These kinds have no empty elements: refused, or answered "filled".
    HRESULT SetEmpty(const zoIndex* index) override;
    HRESULT IsEmpty(const zoIndex* index) override;
    HRESULT SetEmptyDoubleValue(double value) override;
    HRESULT SetEmptyStringValue(const char16_t* value) override;
    HRESULT SetEmptyLongValue(int32_t value) override;
    HRESULT GetEmptyDoubleValue(double* value) override;
    HRESULT GetEmptyStringValue(const char16_t** value) override;
    HRESULT GetEmptyLongValue(int32_t* value) override;
    HRESULT CacheMatrix(uint8_t cacheMode, IzoMatrix* source) override;
    HRESULT Commit() override;
    HRESULT StopCacheing() override;
    HRESULT Create(const zoIndex* sizes) override;
    HRESULT CreateShared(const zoIndex* sizes, const char16_t* name, int32_t maxSize) override;
    HRESULT Resize(const zoIndex* sizes) override;
    HRESULT CreateIter(int32_t* iterno) override;
    HRESULT DeleteIter(int32_t iterno) override;
    HRESULT FirstIter(int32_t iterno, zoIndex** index) override;
    HRESULT NextIter(int32_t iterno, zoIndex** index) override;
    HRESULT GetIter(int32_t iterno, zoIndex** index) override;
    HRESULT ShiftResize(const zoIndex* newOrigin, const zoIndex* newSize) override;
    HRESULT SetClippingSize(const zoIndex* clipOrigin, const zoIndex* clipSize) override;

    // IzoSupportsStreaming: the shape as text, " %d " per dimension.
    HRESULT GetExtraInfo(char16_t** extra) override;

    // IzoAccessControl: read permission always stays; write permission never reaches a
    // matrix connected to another process's elements.
    HRESULT SetFlags(int32_t flags) override;
    int32_t GetFlags() override;

    // IzoSupportsStringConversion
    HRESULT SetConversionStrings(zoConvertStrings* strings) override;
    HRESULT GetConversionStrings(zoConvertStrings* strings) override;
    HRESULT ClearConversionStrings() override;

    // What the shared area uses to lay a matrix into its memory or connect it to one.
    int64_t ElementCount() const { return count_; }
    bool CanRead() const { return canRead_; }
    // Read permission, after a reader of a shared matrix has caught up with its creator (a
    // creator that resized or re-created the matrix is followed before anything is read).
    bool ReadAllowed() {
        if (readGate_ == ReadGate::Local) [[likely]]
            return true;
        if (readGate_ == ReadGate::Refused) return false;
        if (watch_.releases && !watch_.Changed()) return true;
        return ConnectedReadAllowed();
    }
    bool CanWrite() const { return canWrite_; }
    int32_t CommitUnit() const { return kCommitUnit; }
    zoHeap* Heap() const { return heap_; }
    zoMatrixHeader* Header() const { return header_; }
    zoSharedArea* SharedArea() const { return sharedArea_; }
    // Drops elements, header, heap and area; no access afterwards.
    void FreeData();
    // The matrix's memory becomes the area's heap with the header inside it; the area is
    // released with the data (DeleteSharedArea).
    void AttachSharedArea(zoSharedArea* area, zoHeap* heap, zoMatrixHeader* header);
    // Writes the header for the sizes and, in the kinds, allocates cleared elements.
    virtual HRESULT CreateData(const zoIndex& sizes);
    // Adopts a header that another process wrote: read permission only.
    virtual HRESULT ConnectShared();

protected:
    static constexpr int32_t kCommitUnit = 0x10000;
    static constexpr size_t kTextBufferLength = 32;

    zoMatrix();
    ~zoMatrix() override;

    // Element size in bytes and the bytes a kind's block keeps beyond its elements.
    virtual size_t ElementBytes() const = 0;
    virtual size_t ExtraBytes() const { return 0; }
    // Frees the kind's elements (only those it allocated itself).
    virtual void ReleaseElements() {}
    // Elements released; heap and header kept (made when missing); count 0, no clipping.
    void MakeEmpty();
    // A shape whose elements cannot be used: no element is addressed any more.
    void DropElementCount() {
        count_ = 0;
        ++shapeVersion_;
    }
    HRESULT RefuseRead() { return LogError(this, ZO_ERR_ACCESS, u"Reading from matrix"); }
    HRESULT RefuseWrite() { return LogError(this, ZO_ERR_ACCESS, u"Writing to matrix"); }
    // A new cell from the server's own class, with one reference for the caller.
    HRESULT NewCell(IzoCell** cell);

    int32_t Dimensions() const { return header_ ? header_->shape.count : 0; }
    const int32_t* Sizes() const { return header_->shape.values; }
    // The linear position an index record addresses, or -1 for none.
    int64_t Position(const zoIndex* index) const {
        if (!index || index->count <= 0 || count_ == 0) return -1;
        return PositionOf(*index);
    }
    // The index of a linear position, relative to the clip origin (as clients address it)
    // or over the whole matrix.
    void IndexOfPosition(int64_t position, zoIndex* index, bool relativeToClip) const;
    // Moves an index over the whole matrix on from position `from` to the later `to`.
    void StepIndex(zoIndex& index, int64_t from, int64_t to) const;
    // A whole-matrix index as clients address it, relative to the clip origin.
    void ClientIndex(const zoIndex& whole, zoIndex* index) const;

    const zoConvertStrings& ConvertStrings() const { return convertStrings_.Get(); }
    bool HasOwnConvertStrings() const { return ownConvertStrings_; }
    char16_t* TextBuffer() { return textBuffer_; }
    const char16_t* EmptyString() const { return emptyString_; }
    int32_t EmptyLong() const { return emptyLong_; }
    double EmptyDoubleValue() const { return emptyDouble_; }

    // Checks a shape against the kind's element size before anything is released.
    bool IsValidShape(const zoIndex& sizes) const;
    HRESULT RefuseShape();

    // Caching: whether taking `source` would make this matrix reach itself through the
    // chain of cache sources; holding and dropping the source.
    bool WouldCacheItself(IzoMatrix* source) const;
    void HoldCacheSource(IzoMatrix* source, uint8_t mode);
    void DropCacheSource();
    IzoMatrix* CacheSource() const { return cacheSource_; }
    uint8_t CacheMode() const { return cacheMode_; }
    bool WritesThrough() const { return cacheSource_ && writeThrough_; }

    // Sets both permissions (a shape of its own, or a cache).
    void AllowReadWrite() {
        canRead_ = canWrite_ = true;
        UpdateReadGate();
    }
    bool IsConnected() const { return connected_; }
    // The last sizes read from a stream.
    zoIndex& StreamSizes() { return streamSizes_; }
    // Changes whenever the shape does, so that what was computed for one shape is not used for another.
    uint32_t ShapeVersion() const { return shapeVersion_; }
    const zoIndex& ClipSize() const { return hasClipSize_ ? clipSize_ : header_->shape; }

private:
    // A reader's read permission once it has caught up with the creator's header.
    bool ConnectedReadAllowed();
    int64_t PositionOf(const zoIndex& index) const {
        // Beyond this distance from 0 a partial position can never come back into range,
        // whatever indices follow; stopping there keeps the arithmetic from overflowing.
        constexpr int64_t kFarPosition = int64_t{1} << 40;
        const int n = index.count < header_->shape.count ? index.count : header_->shape.count;
        const int32_t* sizes = header_->shape.values;
        const int32_t* origin = clipOrigin_.values;  // all 0 without a clip origin
        int64_t position = int64_t{index.values[0]} + origin[0];
        // Two dimensions cannot overflow 64 bits; the check starts with the third.
        if (n > 1) position = position * sizes[1] + index.values[1] + origin[1];
        for (int k = 2; k < n; ++k) {
            if (position > kFarPosition || position < -kFarPosition) return -1;
            position = position * sizes[k] + index.values[k] + origin[k];
        }
        return position >= 0 && position < count_ ? position : -1;
    }
    void ResetClipping();
    bool EnsureHeader();

    zoLocalHeap localHeap_;
    zoHeap* heap_ = nullptr;
    zoSharedArea* sharedArea_ = nullptr;
    zoMatrixHeader* header_ = nullptr;
    int64_t count_ = 0;
    uint32_t shapeVersion_ = 0;
    IzoMatrix* cacheSource_ = nullptr;
    uint8_t cacheMode_ = 0;
    bool writeThrough_ = false;
    bool canRead_ = false;
    bool canWrite_ = false;
    bool connected_ = false;
    // canRead_ and connected_ in one byte, for the check before every read.
    enum class ReadGate : uint8_t { Refused, Local, Connected };
    ReadGate readGate_ = ReadGate::Refused;
    void UpdateReadGate() {
        readGate_ = !canRead_ ? ReadGate::Refused : connected_ ? ReadGate::Connected : ReadGate::Local;
    }
    SharedWatch watch_{};
    zoOwnConvertStrings convertStrings_;
    bool ownConvertStrings_ = false;
    zoIndex streamSizes_{};
    std::u16string emptyStringCopy_;
    const char16_t* emptyString_ = u"";
    int32_t emptyLong_ = 0;
    double emptyDouble_ = 0.0;
    bool hasClipOrigin_ = false;
    bool hasClipSize_ = false;
    zoIndex clipOrigin_{};
    zoIndex clipSize_{};
    char16_t textBuffer_[kTextBufferLength]{};
};

inline void zoMatrix::StepIndex(zoIndex& index, int64_t from, int64_t to) const {
    const int n = Dimensions();
    const int32_t* sizes = Sizes();
    // A step within the last dimension's size carries at most once per dimension.
    if (n == 0 || to - from >= sizes[n - 1]) {
        IndexOfPosition(to, &index, false);
        return;
    }
    index.values[n - 1] += static_cast<int32_t>(to - from);
    for (int k = n - 1; k > 0 && index.values[k] >= sizes[k]; --k) {
        index.values[k] -= sizes[k];
        ++index.values[k - 1];
    }
}

inline void zoMatrix::ClientIndex(const zoIndex& whole, zoIndex* index) const {
    index->count = whole.count;
    for (int k = 0; k < whole.count; ++k) {
        // One value at a time on purpose: the whole index was just written one value at a
        // time, and a vector read of two at once would wait for those writes to reach memory.
        // The empty asm keeps the compiler from joining the reads.
        int32_t value = whole.values[k];
        asm("" : "+r"(value));
        index->values[k] = value - clipOrigin_.values[k];
    }
}

// A double truncated toward zero into the long range (saturated; NaN gives 0), and clamped
// into a byte.
int32_t TruncateToLong(double value);
uint8_t ClampToByte(double value);
uint8_t ClampToByte(int32_t value);

}  // namespace zo
