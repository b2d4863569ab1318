/*
 * Implements the zoMatrix base: the matrix's shape and header, element counts, index and position
 * arithmetic, the lifecycle of its data, the empty values, the cache source and the access flags.
 * Create and Resize check the new shape before they free or empty anything, so a refused shape
 * leaves the old data in place. CreateData then writes a fresh header, sets the count and grants
 * read and write, while ConnectShared adopts a header written elsewhere and grants read only.
 * Every shape change goes through ResetClipping, which bumps shapeVersion_. Every place that
 * changes canRead_ or connected_ here calls UpdateReadGate.
 */
#include "matrix.h"


#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"
#include "module.h"
#include "shared_area.h"
#include "shared_matrix_hook.h"
#include "text_format.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {

namespace {

// A caller's record reduced to the values it holds; the slots it does not fill stay 0.
zoIndex CopyOfRecord(const zoIndex& record) {
    zoIndex copy{};
    // A negative count becomes 0 and one beyond ZO_MAX_DIMS is cut to it, so copy_n never reads or
    // writes past the values array.
    copy.count = std::clamp(record.count, 0, ZO_MAX_DIMS);
    std::copy_n(record.values, copy.count, copy.values);
    return copy;
}

}  // namespace

// Returns the element count, or -1 for a bad shape; for example sizes {3,4} with 8-byte elements
// and no extra bytes give 12 elements, or 96 bytes. Checking after each multiplication stops the
// product from growing once it passes kMaxMatrixBytes, and a zero size keeps the count at 0.
int64_t CheckedElementCount(const zoIndex& sizes, size_t elementBytes, size_t extraBytes) {
    if (sizes.count > ZO_MAX_DIMS) return -1;
    // A shape with no dimensions, or a negative count, has zero elements rather than the empty
    // product 1.
    if (sizes.count <= 0) return 0;
    int64_t count = 1;
    for (int k = 0; k < sizes.count; ++k) {
        if (sizes.values[k] < 0) return -1;
        count *= sizes.values[k];
        if (count > kMaxMatrixBytes) return -1;
    }
    // The final limit applies to bytes, not elements: the count times the element size, plus the
    // kind's extra bytes.
    const int64_t bytes = count * static_cast<int64_t>(elementBytes) + static_cast<int64_t>(extraBytes);
    return bytes > kMaxMatrixBytes ? -1 : count;
}

// The bounds are tested before the cast because casting an out-of-range double to int32_t is
// undefined; 3.9 gives 3, -3.9 gives -3, and 3e9 gives INT32_MAX.
int32_t TruncateToLong(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint8_t ClampToByte(double value) {
    // Negative values and zero also fail the test and give 0; 12.7 gives 12 and 300.0 gives 255.
    if (!(value > 0.0)) return 0;  // NaN too
    return value >= 255.0 ? 255 : static_cast<uint8_t>(value);
}

uint8_t ClampToByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// g_memoryStats counts live and total matrices; the destructor lowers only the live count, after
// the data and the cache source are released.
zoMatrix::zoMatrix() {
    Bump(g_memoryStats.matricesCurrent, 1);
    Bump(g_memoryStats.matricesTotal, 1);
}

zoMatrix::~zoMatrix() {
    FreeData();
    DropCacheSource();
    Bump(g_memoryStats.matricesCurrent, -1);
}

HRESULT zoMatrix::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IzoMatrix) return Answer(static_cast<IzoMatrix*>(this), out);
    if (iid == IID_IzoSupportsStreaming) return Answer(static_cast<IzoSupportsStreaming*>(this), out);
    if (iid == IID_IzoAccessControl) return Answer(static_cast<IzoAccessControl*>(this), out);
    if (iid == IID_IzoSupportsStringConversion)
        return Answer(static_cast<IzoSupportsStringConversion*>(this), out);
    // These three interfaces are reached by casting through IzoMatrix, so one unambiguous base
    // subobject is returned, however many of the interface bases share them.
    if (iid == IID_IzoComponent) return Answer(static_cast<IzoComponent*>(static_cast<IzoMatrix*>(this)), out);
    if (iid == IID_IPersist) return Answer(static_cast<IPersist*>(static_cast<IzoMatrix*>(this)), out);
    if (iid == IID_IUnknown) return Answer(static_cast<IUnknown*>(static_cast<IzoMatrix*>(this)), out);
    *out = nullptr;
    return E_NOINTERFACE;
}

// ---- shape ------------------------------------------------------------------------------

HRESULT zoMatrix::GetDim(int32_t* dim) {
    if (!dim) return ZO_ERR_BAD_PARAM;
    *dim = Dimensions();
    return S_OK;
}

HRESULT zoMatrix::GetSize(int32_t dimno, int32_t* size) {
    if (!size) return ZO_ERR_BAD_PARAM;
    // With no header, or a negative dimno, the answer is 0; a dimno past the shape answers 1. For
    // shape {3,4}, dimno 1 gives 4 (or the clip size) and dimno 5 gives 1.
    if (!header_ || dimno < 0) *size = 0;
    else if (dimno >= header_->shape.count) *size = 1;
    else *size = ClipSize().values[dimno];
    return S_OK;
}

// Peels dimensions off from the last one. With sizes {3,4} and position 7: 7 % 4 = 3 and rest
// becomes 1, giving {1,3}; relative to clip origin {1,1} that becomes {0,2}. A zero size yields 0
// and is not divided by.
void zoMatrix::IndexOfPosition(int64_t position, zoIndex* index, bool relativeToClip) const {
    const int n = Dimensions();
    const int32_t* sizes = Sizes();
    const int32_t* origin = clipOrigin_.values;
    const bool clipped = relativeToClip && hasClipOrigin_;
    // Positions lie below the element count, which fits 32 bits: the cheaper division serves.
    auto rest = static_cast<uint32_t>(position);
    for (int k = n - 1; k >= 1; --k) {
        const auto size = static_cast<uint32_t>(sizes[k]);
        index->values[k] = (size ? static_cast<int32_t>(rest % size) : 0) - (clipped ? origin[k] : 0);
        if (size) rest /= size;
    }
    // Dimension 0 takes whatever remains, undivided.
    if (n > 0) index->values[0] = static_cast<int32_t>(rest) - (clipped ? origin[0] : 0);
    index->count = n;
}

bool zoMatrix::IsValidShape(const zoIndex& sizes) const {
    return CheckedElementCount(sizes, ElementBytes(), ExtraBytes()) >= 0;
}

HRESULT zoMatrix::RefuseShape() {
    return LogError(this, ZO_ERR_BAD_PARAM, u"Matrix size invalid in zoMatrix::CreateData");
}

HRESULT zoMatrix::Create(const zoIndex* sizes) {
    if (!sizes) return ZO_ERR_BAD_PARAM;
    // Re-creating is refused only when the matrix has elements and lacks write permission; an
    // empty matrix can always be created.
    if (count_ > 0 && !canWrite_) return LogError(this, ZO_ERR_ACCESS, u"Recreating matrix");
    if (!IsValidShape(*sizes)) return RefuseShape();
    FreeData();
    // FreeData dropped any shared area and heap, so Create always lays its data out on the local
    // heap.
    heap_ = &localHeap_;
    return CreateData(*sizes);
}

HRESULT zoMatrix::Resize(const zoIndex* sizes) {
    if (!sizes) return ZO_ERR_BAD_PARAM;
    // Unlike Create, Resize needs write permission even when the matrix is empty. MakeEmpty keeps
    // the heap and the header, so the data stays in the same heap unless the matrix was connected.
    if (!canWrite_) return LogError(this, ZO_ERR_ACCESS, u"Resizing matrix");
    if (!IsValidShape(*sizes)) return RefuseShape();
    MakeEmpty();
    return CreateData(*sizes);
}

HRESULT zoMatrix::CreateShared(const zoIndex* sizes, const char16_t* name, int32_t maxSize) {
    if (!sizes || !name) return ZO_ERR_BAD_PARAM;
    return CreateSharedMatrix(*this, *sizes, name, maxSize);
}

bool zoMatrix::EnsureHeader() {
    // Falls back to the local heap when none is attached, and fills a new header with zeros. It
    // returns false only when the allocation fails.
    if (!heap_) heap_ = &localHeap_;
    if (!header_) {
        header_ = static_cast<zoMatrixHeader*>(heap_->Alloc(sizeof(zoMatrixHeader)));
        if (!header_) return false;
        *header_ = zoMatrixHeader{};
    }
    return true;
}

HRESULT zoMatrix::CreateData(const zoIndex& sizes) {
    if (!EnsureHeader())
        return LogError(this, ZO_ERR_NOMEMORY, u" No memory for aux. data in  zoMatrix::CreateData");
    // The count is checked again here because CreateData is public and can be called without
    // Create's check.
    const int64_t count = CheckedElementCount(sizes, ElementBytes(), ExtraBytes());
    if (count < 0) return RefuseShape();
    *header_ = zoMatrixHeader{};
    header_->shape = CopyOfRecord(sizes);
    header_->heapBase = reinterpret_cast<uintptr_t>(heap_->Base());
    header_->type = ZO_MT_DOUBLE;
    count_ = count;
    ResetClipping();
    connected_ = false;
    AllowReadWrite();
    return S_OK;
}

HRESULT zoMatrix::ConnectShared() {
    if (!header_) return RefuseShape();
    zoIndex& shape = header_->shape;
    // Another process wrote this header: its shape is checked like any outside input.
    const int64_t count = CheckedElementCount(shape, ElementBytes(), ExtraBytes());
    // CheckedElementCount answers 0 rather than -1 for a negative dimension count, so that case
    // needs its own test. After a refusal count_ is 0 and Position answers -1 for every index.
    if (count < 0 || shape.count < 0) {
        count_ = 0;
        return RefuseShape();
    }
    count_ = count;
    ResetClipping();
    connected_ = true;
    canRead_ = true;
    // SetFlags also withholds write permission while connected_ is set.
    canWrite_ = false;
    UpdateReadGate();
    return S_OK;
}

void zoMatrix::MakeEmpty() {
    // Another process's memory is only read: a matrix that gets a new shape leaves it.
    if (connected_) FreeData();
    ReleaseElements();
    // After FreeData a connected matrix has no header, so EnsureHeader makes a fresh one on the
    // local heap.
    if (EnsureHeader()) {
        header_->type = 0;
        header_->shape.count = 0;
        header_->heapBase = header_->dataAddress = 0;
    }
    count_ = 0;
    ResetClipping();
}

void zoMatrix::FreeData() {
    ReleaseElements();
    count_ = 0;
    ResetClipping();
    // A header inside a shared area goes away with the area; only a header from a plain heap is
    // freed on its own.
    if (sharedArea_) DeleteSharedArea(sharedArea_);
    else if (heap_ && header_) heap_->Free(header_);
    sharedArea_ = nullptr;
    header_ = nullptr;
    heap_ = nullptr;
    connected_ = false;
    watch_ = {};
    // Both permissions are cleared and the read gate becomes Refused, so reads are refused until
    // new data is created or connected.
    canRead_ = canWrite_ = false;
    UpdateReadGate();
}

// Only stores the three pointers; the count and permissions change only later, in CreateData or
// ConnectShared, and EnsureHeader then keeps this header instead of allocating one.
void zoMatrix::AttachSharedArea(zoSharedArea* area, zoHeap* heap, zoMatrixHeader* header) {
    sharedArea_ = area;
    heap_ = heap;
    header_ = header;
}

HRESULT zoMatrix::NewCell(IzoCell** cell) {
    if (!cell) return ZO_ERR_BAD_PARAM;
    *cell = nullptr;
    const ClassEntry* entry = Module().Find(CLSID_ZoCell);
    // The cell comes from the class the module registers, made with no outer object.
    if (!entry || !entry->factory) return LogError(this, ZO_ERR_NOTIMPLEMENTED, u"No cell class");
    return entry->factory->CreateInstance(nullptr, IID_IzoCell, reinterpret_cast<void**>(cell));
}

// ---- clipping ---------------------------------------------------------------------------

void zoMatrix::ResetClipping() {
    // Every change of shape passes here.
    ++shapeVersion_;
    hasClipOrigin_ = hasClipSize_ = false;
    clipOrigin_ = zoIndex{};
    clipSize_ = zoIndex{};
}

HRESULT zoMatrix::SetClippingSize(const zoIndex* clipOrigin, const zoIndex* clipSize) {
    hasClipOrigin_ = clipOrigin != nullptr;
    // A null record removes the origin or the size; with a null size, ClipSize falls back to the
    // whole shape.
    clipOrigin_ = clipOrigin ? CopyOfRecord(*clipOrigin) : zoIndex{};
    hasClipSize_ = clipSize != nullptr;
    if (clipSize) {
        // Dimensions the record leaves out keep the matrix's own sizes.
        clipSize_ = header_ ? header_->shape : zoIndex{};
        const zoIndex given = CopyOfRecord(*clipSize);
        std::copy_n(given.values, given.count, clipSize_.values);
        // For shape {5,6,7} and a clip size {2,3}, clipSize_ becomes {2,3,7} with count 3; a
        // longer record sets the count to its own length.
        clipSize_.count = std::max(given.count, clipSize_.count);
    }
    return S_OK;
}

// ---- empty values -----------------------------------------------------------------------

HRESULT zoMatrix::SetEmpty(const zoIndex*) {
    // The permission check comes first, so a caller without write permission gets the access
    // error, not the not-implemented one.
    if (!canWrite_) return LogError(this, ZO_ERR_ACCESS, u"Writing empty value");
    return ZO_ERR_NOTIMPLEMENTED;
}

HRESULT zoMatrix::IsEmpty(const zoIndex* index) {
    if (!canRead_) return LogError(this, ZO_ERR_ACCESS, u"Reading empty value");
    // An index that addresses no element gives S_FALSE, and any index that addresses one gives
    // S_OK.
    return Position(index) < 0 ? S_FALSE : S_OK;
}

HRESULT zoMatrix::SetEmptyDoubleValue(double value) {
    emptyDouble_ = value;
    // Both forms are kept in step: 1e10 sets the long value to INT32_MAX and NaN sets it to 0,
    // while a long value converts to double exactly.
    emptyLong_ = TruncateToLong(value);
    return S_OK;
}

HRESULT zoMatrix::SetEmptyLongValue(int32_t value) {
    emptyLong_ = value;
    emptyDouble_ = value;
    return S_OK;
}

HRESULT zoMatrix::SetEmptyStringValue(const char16_t* value) {
    // The caller may free its text at once; the marks null and ZO_EMPTY_STR are kept as they are.
    if (!value || IsEmptyStr(value)) {
        emptyString_ = value;
        return S_OK;
    }
    // The matrix owns this copy, and emptyString_ points into it until the next call.
    emptyStringCopy_ = value;
    emptyString_ = emptyStringCopy_.c_str();
    return S_OK;
}

HRESULT zoMatrix::GetEmptyDoubleValue(double* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = emptyDouble_;
    return S_OK;
}

HRESULT zoMatrix::GetEmptyStringValue(const char16_t** value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = emptyString_;
    return S_OK;
}

HRESULT zoMatrix::GetEmptyLongValue(int32_t* value) {
    if (!value) return ZO_ERR_BAD_PARAM;
    *value = emptyLong_;
    return S_OK;
}

// ---- caching ----------------------------------------------------------------------------

HRESULT zoMatrix::CacheMatrix(uint8_t, IzoMatrix*) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::Commit() { return ZO_ERR_NOTIMPLEMENTED; }

HRESULT zoMatrix::StopCacheing() {
    DropCacheSource();
    return S_OK;
}

// For example, A caching B while B caches A gives true. The walk stops at the first link that is
// not a zoMatrix, because that link's own source cannot be seen.
bool zoMatrix::WouldCacheItself(IzoMatrix* source) const {
    const IzoMatrix* self = this;
    // The chain has no cycle (every link was checked when it was made), so the walk ends.
    for (IzoMatrix* link = source; link; ) {
        if (link == self) return true;
        const auto* matrix = dynamic_cast<const zoMatrix*>(link);
        if (!matrix) return false;
        link = matrix->cacheSource_;
    }
    return false;
}

void zoMatrix::HoldCacheSource(IzoMatrix* source, uint8_t mode) {
    // The reference is taken before the old source is dropped, so passing the current source again
    // does not release it to zero in between.
    source->AddRef();
    DropCacheSource();
    cacheSource_ = source;
    cacheMode_ = mode;
    // Only mode 2 writes through, and WritesThrough also needs a held source.
    writeThrough_ = mode == 2;
}

void zoMatrix::DropCacheSource() {
    if (IzoMatrix* source = cacheSource_) {
        // The member is cleared before Release, so anything reached during Release already sees no
        // source.
        cacheSource_ = nullptr;
        source->Release();
    }
    writeThrough_ = false;
}

// ---- iterators (kinds with elements have their own) --------------------------------------

HRESULT zoMatrix::CreateIter(int32_t*) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::DeleteIter(int32_t) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::FirstIter(int32_t, zoIndex**) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::NextIter(int32_t, zoIndex**) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::GetIter(int32_t, zoIndex**) { return ZO_ERR_NOTIMPLEMENTED; }
HRESULT zoMatrix::ShiftResize(const zoIndex*, const zoIndex*) { return ZO_ERR_NOTIMPLEMENTED; }

// ---- streaming, access, conversion strings ----------------------------------------------

HRESULT zoMatrix::GetExtraInfo(char16_t** extra) {
    if (!extra) return ZO_ERR_BAD_PARAM;
    constexpr size_t kLength = 256;
    // The caller owns the tracked buffer; for shape {3,4} it reads " 3  4 ", and a negative result
    // from Format adds nothing.
    auto* text = static_cast<char16_t*>(TrackedAlloc(kLength * sizeof(char16_t)));
    if (!text) return ZO_ERR_NOMEMORY;
    size_t used = 0;
    text[0] = 0;
    for (int k = 0; k < Dimensions(); ++k)
        used += std::max(0, Format(text + used, kLength - used, u" %d ", Sizes()[k]));
    *extra = text;
    return S_OK;
}

HRESULT zoMatrix::SetFlags(int32_t flags) {
    // Read permission is granted whatever the flags say.
    canWrite_ = (flags & ZO_ACCESS_WRITE) != 0 && !connected_;
    canRead_ = true;
    UpdateReadGate();
    return S_OK;
}

int32_t zoMatrix::GetFlags() { return (canRead_ ? ZO_ACCESS_READ : 0) | (canWrite_ ? ZO_ACCESS_WRITE : 0); }

HRESULT zoMatrix::SetConversionStrings(zoConvertStrings* strings) {
    if (!strings) return ZO_ERR_BAD_PARAM;
    const HRESULT hr = convertStrings_.Set(this, strings);
    // The matrix counts its strings as its own only when Set succeeded; a failure leaves the flag
    // as it was.
    if (SUCCEEDED(hr)) ownConvertStrings_ = true;
    return hr;
}

HRESULT zoMatrix::GetConversionStrings(zoConvertStrings* strings) {
    if (!strings) return ZO_ERR_BAD_PARAM;
    *strings = ConvertStrings();
    return S_OK;
}

HRESULT zoMatrix::ClearConversionStrings() {
    convertStrings_.Reset();
    ownConvertStrings_ = false;
    return S_OK;
}

bool zoMatrix::ConnectedReadAllowed() {
    // Refreshes when no watch was taken yet (releases is 0) or the creator changed the area.
    // RefreshSharedMatrix may leave no area, so the watch is taken again only if one remains.
    if (sharedArea_ && (!watch_.releases || watch_.Changed())) {
        RefreshSharedMatrix(*this);
        watch_ = sharedArea_ ? sharedArea_->Watch() : SharedWatch{};
    }
    return canRead_;
}

}  // namespace zo
