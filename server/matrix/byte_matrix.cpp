/*
 * Holds a matrix of bytes. Reads give the element at Position(index) widened to a number. Writes
 * pass the value through ClampToByte and, when WritesThrough() holds, forward the original,
 * unclamped value to CacheSource(). An index for which Position is negative leaves a read's output
 * as it was and makes a write do nothing, both with S_OK. Stream and source copies carry each byte
 * as a long.
 */
#include "byte_matrix.h"

#include "text_format.h"
#include "text_scan.h"

namespace zo {

HRESULT CreateByteMatrix(REFIID iid, void** out) { return CreateComponent<ZoByteMatrix>(iid, out); }

HRESULT ZoByteMatrix::GetSize(int32_t dimno, int32_t* size) {
    if (!size) return ZO_ERR_BAD_PARAM;
    const int dims = Dimensions();
    // Dimensions past the stored ones count as 1; no header or a negative number gives 0.
    if (!Header() || dimno < 0) *size = 0;
    else if (dimno >= dims) *size = 1;
    else *size = Sizes()[dimno];
    return S_OK;
}

HRESULT ZoByteMatrix::GetAsLong(const zoIndex* index, int32_t* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p >= 0) *value = data_[p];
    return S_OK;
}

HRESULT ZoByteMatrix::GetAsDouble(const zoIndex* index, double* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p >= 0) *value = data_[p];
    return S_OK;
}

HRESULT ZoByteMatrix::GetAsString(const zoIndex* index, const char16_t** value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    // The text goes into TextBuffer(), so the pointer handed back holds only until the next call
    // that formats into that buffer.
    Format(TextBuffer(), kTextBufferLength, ConvertStrings().longWriteFmt, int32_t{data_[p]});
    *value = TextBuffer();
    return S_OK;
}

HRESULT ZoByteMatrix::GetCell(const zoIndex* index, IzoCell** cell) {
    if (!ReadAllowed()) return RefuseRead();
    if (HRESULT hr = NewCell(cell); FAILED(hr)) return hr;
    const int64_t p = Position(index);
    if (p >= 0) (*cell)->SetAsLong(data_[p]);
    return S_OK;
}

HRESULT ZoByteMatrix::SetAsDouble(const zoIndex* index, double value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    data_[p] = ClampToByte(value);
    if (WritesThrough()) CacheSource()->SetAsDouble(index, value);
    return S_OK;
}

HRESULT ZoByteMatrix::SetAsLong(const zoIndex* index, int32_t value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    data_[p] = ClampToByte(value);
    if (WritesThrough()) CacheSource()->SetAsLong(index, value);
    return S_OK;
}

HRESULT ZoByteMatrix::SetAsString(const zoIndex* index, const char16_t* value) {
    if (!CanWrite()) return RefuseWrite();
    if (!value) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    // An empty string stores EmptyLong() clamped to a byte. Any other text must scan as exactly
    // one long; otherwise the error is logged and the element kept.
    int32_t parsed = EmptyLong();
    if (!IsEmptyStr(value) && ScanBounded(value, ConvertStrings().longReadFmt, &parsed) != 1)
        return LogError(this, ZO_ERR_BAD_PARAM, u"Writing to matrix: \"%s\" is not a number", value);
    data_[p] = ClampToByte(parsed);
    if (WritesThrough()) CacheSource()->SetAsString(index, value);
    return S_OK;
}

HRESULT ZoByteMatrix::SetCell(const zoIndex* index, IzoCell* cell) {
    if (!CanWrite()) return RefuseWrite();
    if (!cell) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    int32_t value = 0;
    // A cell that cannot give a long leaves the element unchanged, but the cell is still forwarded
    // to the source.
    if (SUCCEEDED(cell->GetAsLong(&value))) data_[p] = ClampToByte(value);
    if (WritesThrough()) CacheSource()->SetCell(index, cell);
    return S_OK;
}

void ZoByteMatrix::FetchFromSource(IzoMatrix* source, const zoIndex* index, uint8_t* element) {
    // Seeded with the current byte, so a source that leaves value untouched keeps the element as
    // it is.
    int32_t value = *element;
    source->GetAsLong(index, &value);
    *element = ClampToByte(value);
}

void ZoByteMatrix::PutToSource(IzoMatrix* source, const zoIndex* index, uint8_t element) {
    source->SetAsLong(index, element);
}

HRESULT ZoByteMatrix::WriteValue(IzoStream* stream, uint8_t element) { return stream->WriteLong(element); }

HRESULT ZoByteMatrix::ReadValue(IzoStream* stream, uint8_t* element) {
    int32_t value = 0;
    const HRESULT hr = stream->ReadLong(&value);
    // On a failed read the element keeps its old byte.
    if (SUCCEEDED(hr)) *element = ClampToByte(value);
    return hr;
}

}  // namespace zo
