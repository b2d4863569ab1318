/*
 * Implements the int32 kind, which has no empty pattern: the empty long value is stored as an
 * ordinary number, and reads outside the matrix give that value. Setters convert their input to
 * int32 and, when the cache writes through, repeat the write on the source. Store bundles the
 * write and the pass-through for the double and string setters.
 */
#include "long_matrix.h"

#include "text_format.h"
#include "text_scan.h"

namespace zo {

HRESULT CreateLongMatrix(REFIID iid, void** out) { return CreateComponent<ZoLongMatrix>(iid, out); }

// Reads outside the elements give the empty long value.
HRESULT ZoLongMatrix::GetAsLong(const zoIndex* index, int32_t* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    *value = p < 0 ? EmptyLong() : data_[p];
    return S_OK;
}

HRESULT ZoLongMatrix::GetAsDouble(const zoIndex* index, double* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    *value = p < 0 ? EmptyLong() : data_[p];
    return S_OK;
}

HRESULT ZoLongMatrix::GetAsString(const zoIndex* index, const char16_t** value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p < 0) {
        *value = EmptyString();
        return S_OK;
    }
    // The text is formatted into the shared buffer and stays valid only until the next call that
    // formats into it.
    Format(TextBuffer(), kTextBufferLength, ConvertStrings().longWriteFmt, data_[p]);
    *value = TextBuffer();
    return S_OK;
}

HRESULT ZoLongMatrix::GetCell(const zoIndex* index, IzoCell** cell) {
    if (!ReadAllowed()) return RefuseRead();
    if (HRESULT hr = NewCell(cell); FAILED(hr)) return hr;
    const int64_t p = Position(index);
    // Outside the matrix, the cell is returned as NewCell made it.
    if (p >= 0) (*cell)->SetAsLong(data_[p]);
    return S_OK;
}

// Stores the value and passes the stored long on to a write-through source.
void ZoLongMatrix::Store(const zoIndex* index, int64_t position, int32_t value) {
    data_[position] = value;
    if (WritesThrough()) CacheSource()->SetAsLong(index, value);
}

HRESULT ZoLongMatrix::SetAsDouble(const zoIndex* index, double value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    // Truncation happens before storing, so the source sees the truncated long and not the
    // original double.
    if (p >= 0) Store(index, p, TruncateToLong(value));
    return S_OK;
}

HRESULT ZoLongMatrix::SetAsLong(const zoIndex* index, int32_t value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    data_[p] = value;
    // The source is given the value through its SetAsDouble, not through Store.
    if (WritesThrough()) CacheSource()->SetAsDouble(index, value);
    return S_OK;
}

HRESULT ZoLongMatrix::SetAsString(const zoIndex* index, const char16_t* value) {
    if (!CanWrite()) return RefuseWrite();
    if (!value) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    // An empty string stores EmptyLong, because parsing is skipped and parsed keeps its initial
    // value.
    int32_t parsed = EmptyLong();
    if (!IsEmptyStr(value) && ScanBounded(value, ConvertStrings().longReadFmt, &parsed) != 1)
        return LogError(this, ZO_ERR_BAD_PARAM, u"Writing to matrix: \"%s\" is not a number", value);
    Store(index, p, parsed);
    return S_OK;
}

HRESULT ZoLongMatrix::SetCell(const zoIndex* index, IzoCell* cell) {
    if (!CanWrite()) return RefuseWrite();
    if (!cell) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    int32_t value = 0;
    // An empty cell stores EmptyLong, since this kind has no empty element. A failed long read
    // leaves the element unchanged, but the cell still goes to the source.
    if (cell->IsEmpty() != S_OK) data_[p] = EmptyLong();
    else if (SUCCEEDED(cell->GetAsLong(&value))) data_[p] = value;
    if (WritesThrough()) CacheSource()->SetCell(index, cell);
    return S_OK;
}

void ZoLongMatrix::FetchFromSource(IzoMatrix* source, const zoIndex* index, int32_t* element) {
    // Any failure from the source is ignored; the element then keeps the zero that CreateData
    // cleared it to.
    source->GetAsLong(index, element);
}

void ZoLongMatrix::PutToSource(IzoMatrix* source, const zoIndex* index, int32_t element) {
    source->SetAsLong(index, element);
}

HRESULT ZoLongMatrix::WriteValue(IzoStream* stream, int32_t element) { return stream->WriteLong(element); }

HRESULT ZoLongMatrix::ReadValue(IzoStream* stream, int32_t* element) {
    int32_t value = 0;
    const HRESULT hr = stream->ReadLong(&value);
    if (SUCCEEDED(hr)) *element = value;
    return hr;
}

}  // namespace zo
