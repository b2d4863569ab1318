/*
 * Implements the dense-matrix behaviour shared by the double, int32 and uint8 kinds over one heap
 * block of Element values in row-major order. CreateData or ConnectShared sets up data_, either
 * owned or borrowed from shared memory, and every other method reaches an element by its linear
 * position. Caching copies between the block and a source matrix in the direction the cache mode
 * picks, through the kind's FetchFromSource and PutToSource hooks. Iterators step through
 * positions and skip empty elements. Streams carry a shape and then values: a matrix without
 * elements takes the stream's shape, while one that has elements keeps its shape and places each
 * streamed value by its index.
 */
#include "dense_matrix.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "log.h"
#include "text_scan.h"

namespace zo {

namespace {

// Values of a binary stream that lands in an existing shape are read this many at a time.
constexpr int64_t kReadChunk = 8192;

// Moves a tuple of stream indices on by one, the last index fastest.
void Advance(zoIndex& tuple, const zoIndex& sizes) {
    // Works like an odometer: with sizes {2,3}, the tuple {0,2} becomes {1,0}. After the last
    // tuple every index wraps to 0, which is harmless because the caller stops after the total
    // count.
    for (int k = sizes.count - 1; k >= 0; --k) {
        if (++tuple.values[k] < sizes.values[k]) return;
        tuple.values[k] = 0;
    }
}

// The matrix position of a stream tuple, or -1 when the tuple lies outside the matrix. A
// dimension the stream lacks is index 0; one the matrix lacks must be 0.
int64_t PositionOfTuple(const zoIndex& tuple, int matrixDims, const int32_t* matrixSizes) {
    int64_t position = 0;
    // Row-major fold over the longer of the two ranks. Example: matrix sizes {4,5} and tuple {2,3}
    // give 2*5+3 = 13. For a 2-D matrix, the tuple {1,2,0} maps like {1,2}, but {1,2,1} gives -1.
    for (int k = 0; k < std::max(tuple.count, matrixDims); ++k) {
        const int32_t index = k < tuple.count ? tuple.values[k] : 0;
        if (k >= matrixDims) {
            if (index > 0) return -1;
            continue;
        }
        if (index >= matrixSizes[k]) return -1;
        position = position * matrixSizes[k] + index;
    }
    return position;
}

// The sizes of a text stream's extra text: integers separated by blanks and tabs, each
// read as far as it goes (a token without digits is 0). False for more than ZO_MAX_DIMS or
// a number beyond int32.
bool ParseExtraSizes(const char16_t* extra, zoIndex* sizes) {
    *sizes = zoIndex{};
    if (!extra) return true;
    std::u16string_view rest(extra);
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (true) {
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        if (rest.empty()) return true;
        size_t length = 0;
        while (length < rest.size() && !isBlank(rest[length])) ++length;
        const std::u16string_view token = rest.substr(0, length);
        rest.remove_prefix(length);
        // A token beyond ZO_MAX_DIMS rejects the whole text instead of being ignored.
        if (sizes->count == ZO_MAX_DIMS) return false;
        int32_t value = 0;
        size_t consumed = 0;
        // Only a parse that fails after consuming characters is fatal; a token where nothing was
        // consumed is stored as whatever value holds.
        if (!ParseLong(token, &value, &consumed) && consumed > 0) return false;
        sizes->values[sizes->count++] = value;
    }
}

}  // namespace

template <class Element>
HRESULT zoDenseMatrix<Element>::GetType(int32_t* type) {
    if (!type) return ZO_ERR_BAD_PARAM;
    *type = reportedType_;
    return S_OK;
}

// ---- elements ---------------------------------------------------------------------------

template <class Element>
HRESULT zoDenseMatrix<Element>::CreateData(const zoIndex& sizes) {
    // The base class records the shape first, so ElementCount below already reflects the new
    // sizes.
    HRESULT hr = zoMatrix::CreateData(sizes);
    if (FAILED(hr)) return hr;
    if (ElementCount() > 0) {
        // The kind's extra bytes sit behind the elements. A byte matrix of 10 elements allocates
        // 10 + 4 = 14 bytes.
        const size_t bytes = static_cast<size_t>(ElementCount()) * sizeof(Element) + ExtraBytes();
        data_ = static_cast<Element*>(Heap()->Alloc(bytes));
        if (!data_) {
            // Never a count over missing elements: the matrix keeps no shape.
            MakeEmpty();
            return ZO_ERR_NOMEMORY;
        }
        // The block is freed by ReleaseElements only when this flag is set.
        ownsElements_ = true;
        // The header stores the raw address; ConnectShared in another process turns it back into
        // an offset against heapBase.
        Header()->dataAddress = reinterpret_cast<uintptr_t>(data_);
    }
    // The header type is written even for an empty shape, so a connecting reader can check the
    // kind.
    Header()->type = headerType_;
    // A new block starts cleared; a cache source is not cleared with it.
    ClearElements();
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ConnectShared() {
    HRESULT hr = zoMatrix::ConnectShared();
    if (FAILED(hr)) return hr;
    const zoMatrixHeader& header = *Header();
    // A header written by a different kind would make data_ the wrong element type, so the element
    // count is dropped before the error.
    if (header.type != headerType_) {
        DropElementCount();
        return LogError(this, ZO_ERR_BAD_CLSID, u"Connecting to shared matrix");
    }
    if (ElementCount() == 0) return S_OK;
    // The writer's addresses are another process's word: their difference must lead into
    // the area before it is used.
    const uint64_t offset = header.dataAddress - header.heapBase;
    const size_t bytes = static_cast<size_t>(ElementCount()) * sizeof(Element) + ExtraBytes();
    // An offset of 0 would be the heap's "none", and Spans confirms that the whole block, extra
    // bytes included, lies inside the mapped area.
    if (header.dataAddress < header.heapBase || offset == 0 || !Heap()->Spans(offset, bytes)) {
        DropElementCount();
        return LogError(this, ZO_ERR_BAD_PARAM, u"Connecting to shared matrix");
    }
    data_ = static_cast<Element*>(Heap()->FromOffset(offset));
    // The block belongs to the writing process and is never freed here.
    ownsElements_ = false;
    return S_OK;
}

template <class Element>
void zoDenseMatrix<Element>::ReleaseElements() {
    // Shared blocks are only forgotten, never freed.
    if (data_ && ownsElements_) Heap()->Free(data_);
    data_ = nullptr;
    ownsElements_ = false;
}

template <class Element>
void zoDenseMatrix<Element>::ClearElements() {
    // Extra bytes behind the elements are left untouched.
    if (data_) std::memset(data_, 0, static_cast<size_t>(ElementCount()) * sizeof(Element));
}

template <class Element>
HRESULT zoDenseMatrix<Element>::Clear() {
    if (!CanWrite()) return LogError(this, ZO_ERR_ACCESS, u"Clearing contents");
    ClearElements();
    // With write-through, the source is cleared too, so that both stay alike.
    if (WritesThrough()) CacheSource()->Clear();
    return S_OK;
}

// ---- caching ----------------------------------------------------------------------------

template <class Element>
HRESULT zoDenseMatrix<Element>::CacheMatrix(uint8_t cacheMode, IzoMatrix* source) {
    if (!CanWrite()) return LogError(this, ZO_ERR_ACCESS, u"Caching");
    if (!source) {
        // A null source only detaches any current source and leaves the elements as they are.
        DropCacheSource();
        return S_OK;
    }
    if (WouldCacheItself(source)) return LogError(this, ZO_ERR_BAD_PARAM, u"Caching a matrix into itself");
    zoIndex sizes{};
    source->GetDim(&sizes.count);
    // The rank is checked before the loop, so sizes.values is never written past ZO_MAX_DIMS.
    if (sizes.count > ZO_MAX_DIMS) return RefuseShape();
    for (int k = 0; k < sizes.count; ++k) source->GetSize(k, &sizes.values[k]);
    if (!IsValidShape(sizes)) return RefuseShape();
    // Existing elements are discarded; the cache always takes the source's full shape.
    if (ElementCount() > 0) MakeEmpty();
    if (FAILED(CreateData(sizes))) return ZO_ERR_NOMEMORY;
    AllowReadWrite();
    HoldCacheSource(source, cacheMode);
    // Mode 1 loads the source's values into the fresh block straight away through Commit.
    if (cacheMode == 1) return Commit();
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::Commit() {
    IzoMatrix* source = CacheSource();
    if (!source) return S_OK;
    const uint8_t mode = CacheMode();
    // Mode 0 replaces the source's contents: the source is cleared, then the non-empty elements
    // are written back.
    if (mode == 0) source->Clear();
    // Only modes 0, 1 and 3 move data. Mode 3 writes back without clearing first, and any other
    // mode makes Commit a no-op.
    if (mode != 0 && mode != 1 && mode != 3) return S_OK;
    // The source has the cache's full shape: it is addressed without the cache's clip origin.
    zoIndex index{};
    for (int64_t p = 0; p < ElementCount(); ++p) {
        // When writing back, empty elements are skipped so they stay empty in the source. When
        // loading (mode 1), every position is fetched.
        if (mode != 1 && IsEmptyAt(p)) continue;
        IndexOfPosition(p, &index, false);
        if (mode == 1) FetchFromSource(source, &index, &data_[p]);
        else PutToSource(source, &index, data_[p]);
    }
    return S_OK;
}

// ---- iterators --------------------------------------------------------------------------

template <class Element>
HRESULT zoDenseMatrix<Element>::CreateIter(int32_t* iterno) {
    if (!iterno) return ZO_ERR_BAD_PARAM;
    if (!ReadAllowed()) return LogError(this, ZO_ERR_ACCESS, u"Using iterator");
    *iterno = iterators_.Add(ElementCount());
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::DeleteIter(int32_t iterno) {
    // Iterator number 0 is accepted as a no-op by every iterator method.
    if (iterno == 0 || iterators_.Remove(iterno)) return S_OK;
    return LogError(this, ZO_ERR_NOTFOUND, u"No iterator %d", iterno);
}

template <class Element>
HRESULT zoDenseMatrix<Element>::FirstIter(int32_t iterno, zoIndex** index) {
    if (iterno == 0) return S_OK;
    zoIterator* iterator = iterators_.Find(iterno);
    if (!iterator) return LogError(this, ZO_ERR_NOTFOUND, u"No iterator %d", iterno);
    if (!index || !*index) return ZO_ERR_BAD_PARAM;
    // Restarts the walk at position 0; the first non-empty element is then reported.
    iterator->next = 0;
    return Walk(*iterator, *index);
}

template <class Element>
HRESULT zoDenseMatrix<Element>::NextIter(int32_t iterno, zoIndex** index) {
    if (iterno == 0) return S_OK;
    zoIterator* iterator = iterators_.Find(iterno);
    if (!iterator) return LogError(this, ZO_ERR_NOTFOUND, u"No iterator %d", iterno);
    if (!index || !*index) return ZO_ERR_BAD_PARAM;
    return Walk(*iterator, *index);
}

template <class Element>
HRESULT zoDenseMatrix<Element>::GetIter(int32_t iterno, zoIndex** index) {
    if (iterno == 0) return S_OK;
    zoIterator* iterator = iterators_.Find(iterno);
    if (!iterator) return LogError(this, ZO_ERR_NOTFOUND, u"No iterator %d", iterno);
    if (!index || !*index) return ZO_ERR_BAD_PARAM;
    // Reports the position last handed out by NextIter.
    IndexOfPosition(iterator->next, *index, true);
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::Walk(zoIterator& iterator, zoIndex* index) {
    // A matrix that shrank since the iterator was made ends the walk at its own end.
    const int64_t end = std::min(iterator.last, ElementCount());
    while (iterator.next < end) {
        const int64_t p = iterator.next++;
        iterator.current = p;
        if (IsEmptyAt(p)) continue;
        // Stepping from the last indexed position is cheaper than recomputing. It is used only
        // when moving forward and when the shape version is unchanged since that index was
        // computed; otherwise the index is rebuilt from the position.
        if (iterator.indexed >= 0 && iterator.indexed < p && iterator.shape == ShapeVersion())
            StepIndex(iterator.index, iterator.indexed, p);
        else
            IndexOfPosition(p, &iterator.index, false);
        iterator.indexed = p;
        iterator.shape = ShapeVersion();
        ClientIndex(iterator.index, index);
        return S_OK;
    }
    return ZO_ERR_NOTFOUND;
}

// ---- streaming --------------------------------------------------------------------------

template <class Element>
HRESULT zoDenseMatrix<Element>::WriteToStream(IzoStream* stream, zoStreamOptions opt) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    // Conversion strings are pushed only when there are values to format, and they are popped
    // again whatever WriteValues returns.
    const bool pushed = ElementCount() > 0 && HasOwnConvertStrings();
    if (pushed) {
        zoConvertStrings strings = ConvertStrings();
        if (HRESULT hr = stream->PushConversionStrings(&strings); FAILED(hr)) return hr;
    }
    HRESULT hr = WriteValues(stream, opt.textStream != 0);
    if (pushed) stream->PopOptions();
    return hr;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::WriteValues(IzoStream* stream, bool text) {
    const int dims = Dimensions();
    if (!text) {
        // Binary form is the rank, each size, then the raw element bytes. An empty matrix ends
        // after its shape.
        HRESULT hr = stream->WriteLong(dims);
        for (int k = 0; k < dims && SUCCEEDED(hr); ++k) hr = stream->WriteLong(Sizes()[k]);
        if (FAILED(hr) || ElementCount() == 0) return hr;
        return stream->WriteBlock(static_cast<int32_t>(ElementCount() * sizeof(Element)),
                                  reinterpret_cast<const uint8_t*>(data_));
    }
    if (ElementCount() == 0) return S_OK;
    // One text line per index of the first dimension. Sizes {3,4} give a row length of 12/3 = 4,
    // so a line break follows every fourth value.
    const int64_t rowLength = ElementCount() / Sizes()[0];
    for (int64_t p = 0; p < ElementCount(); ++p) {
        HRESULT hr = WriteValue(stream, data_[p]);
        if (SUCCEEDED(hr)) hr = stream->NewField();
        if (SUCCEEDED(hr) && (p + 1) % rowLength == 0) hr = stream->NewLine();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ReadShape(IzoStream* stream, bool text, const char16_t* extra, zoIndex* sizes) {
    bool valid = true;
    if (text) {
        valid = ParseExtraSizes(extra, sizes);
    } else {
        *sizes = zoIndex{};
        int32_t dims = 0;
        if (HRESULT hr = stream->ReadLong(&dims); FAILED(hr)) return hr;
        // An out-of-range rank stops before any size is read, and count is left at 0, so
        // IsValidShape is never asked about a garbage rank.
        valid = dims >= 0 && dims <= ZO_MAX_DIMS;
        for (int k = 0; valid && k < dims; ++k) {
            if (HRESULT hr = stream->ReadLong(&sizes->values[k]); FAILED(hr)) return hr;
        }
        sizes->count = valid ? dims : 0;
    }
    if (valid && IsValidShape(*sizes)) return S_OK;
    return LogError(this, ZO_ERR_STREAMING, u"Matrix shape in stream is invalid");
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ReadFromStream(IzoStream* stream, zoStreamOptions opt, const char16_t* extra) {
    if (!stream) return ZO_ERR_BAD_PARAM;
    const bool text = opt.textStream != 0;
    // A matrix with elements keeps its shape and needs write access; one without elements is
    // rebuilt from the stream's shape.
    const bool existing = ElementCount() > 0;
    if (existing && !CanWrite()) return LogError(this, ZO_ERR_ACCESS, u"Writing to matrix");
    zoIndex sizes{};
    if (HRESULT hr = ReadShape(stream, text, extra, &sizes); FAILED(hr)) return hr;
    // The shape as streamed is kept even when it differs from the matrix's own shape.
    StreamSizes() = sizes;
    // Decided before CreateData, so a freshly created matrix never pushes its own conversion
    // strings.
    const bool pushed = existing && HasOwnConvertStrings();
    if (!existing) {
        MakeEmpty();
        if (FAILED(CreateData(sizes))) return ZO_ERR_NOMEMORY;
    }
    if (pushed) {
        zoConvertStrings strings = ConvertStrings();
        if (HRESULT hr = stream->PushConversionStrings(&strings); FAILED(hr)) return hr;
    }
    const HRESULT hr = existing ? ReadIntoExistingShape(stream, text, sizes) : ReadIntoNewShape(stream, text);
    if (pushed) stream->PopOptions();
    return hr;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ReadIntoNewShape(IzoStream* stream, bool text) {
    if (ElementCount() == 0) return S_OK;
    if (!text)
        return stream->ReadBlock(static_cast<int32_t>(ElementCount() * sizeof(Element)),
                                 reinterpret_cast<uint8_t*>(data_));
    for (int64_t p = 0; p < ElementCount(); ++p)
        if (FAILED(ReadValue(stream, &data_[p]))) return ShortText();
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ReadIntoExistingShape(IzoStream* stream, bool text, const zoIndex& streamSizes) {
    // Every value of the stream is consumed, so that the stream ends up behind the matrix
    // and each kept value lands at its own index; values outside the matrix are dropped.
    const int64_t total = CheckedElementCount(streamSizes, sizeof(Element), 0);
    zoIndex tuple{};
    tuple.count = streamSizes.count;
    // Text reads one value at a time. Binary reads in chunks of up to kReadChunk: a total of 20000
    // gives 8192, 8192 and 3616. A total of 0 skips the loop.
    std::vector<Element> chunk(text ? 1 : static_cast<size_t>(std::min(total, kReadChunk)));
    for (int64_t done = 0; done < total;) {
        const int64_t n = text ? 1 : std::min(total - done, kReadChunk);
        if (text) {
            if (FAILED(ReadValue(stream, &chunk[0]))) return ShortText();
        } else if (HRESULT hr = stream->ReadBlock(static_cast<int32_t>(n * sizeof(Element)),
                                                  reinterpret_cast<uint8_t*>(chunk.data()));
                   FAILED(hr)) {
            return hr;
        }
        for (int64_t i = 0; i < n; ++i) {
            // The stream tuple is mapped onto the matrix's own sizes; -1 drops the value, but the
            // tuple still advances.
            const int64_t p = PositionOfTuple(tuple, Dimensions(), Sizes());
            if (p >= 0) data_[p] = chunk[static_cast<size_t>(i)];
            Advance(tuple, streamSizes);
        }
        done += n;
    }
    return S_OK;
}

template <class Element>
HRESULT zoDenseMatrix<Element>::ShortText() {
    LogMessage(this, u"File contains less data for this matrix then needed.");
    // The message is always logged. Only kinds that override ShortTextFails, such as the byte
    // kind, turn it into ZO_ERR_STREAMING; the others keep what was read and succeed.
    return ShortTextFails() ? ZO_ERR_STREAMING : S_OK;
}

// These match the extern declarations in the header, so the three kinds are compiled only here.
template class zoDenseMatrix<double>;
template class zoDenseMatrix<int32_t>;
template class zoDenseMatrix<uint8_t>;

}  // namespace zo
