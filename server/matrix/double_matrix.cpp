/*
 * Implements the double kind, where an all-0xFF element marks an empty cell. Getters map that
 * pattern to the empty double, long or string value, or leave a cell unset. Setters write data_
 * and, when the cache writes through, repeat the write on the source. The dense base drives
 * caching and streaming through the hooks at the end.
 */
#include "double_matrix.h"

#include <cstring>

#include "text_format.h"
#include "text_scan.h"

namespace zo {

HRESULT CreateDoubleMatrix(REFIID iid, void** out) { return CreateComponent<ZoDoubleMatrix>(iid, out); }

void ZoDoubleMatrix::ClearElements() {
    // 0xFF in every byte is the empty pattern, so a new or cleared double matrix is entirely
    // empty.
    if (data_) std::memset(data_, 0xFF, static_cast<size_t>(ElementCount()) * sizeof(double));
}

void ZoDoubleMatrix::MakeElementEmpty(int64_t position) { std::memset(&data_[position], 0xFF, sizeof(double)); }

HRESULT ZoDoubleMatrix::GetAsDouble(const zoIndex* index, double* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    const double element = data_[p];
    *value = IsEmptyElement(element) ? EmptyDoubleValue() : element;
    return S_OK;
}

HRESULT ZoDoubleMatrix::GetAsLong(const zoIndex* index, int32_t* value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    const double element = data_[p];
    *value = IsEmptyElement(element) ? EmptyLong() : TruncateToLong(element);
    return S_OK;
}

HRESULT ZoDoubleMatrix::GetAsString(const zoIndex* index, const char16_t** value) {
    if (!ReadAllowed()) return RefuseRead();
    if (!value) return ZO_ERR_BAD_PARAM;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    const double element = data_[p];
    if (IsEmptyElement(element)) {
        *value = EmptyString();
        return S_OK;
    }
    // The text lives in the matrix's shared buffer, so it stays valid only until the next call
    // that formats into it.
    Format(TextBuffer(), kTextBufferLength, ConvertStrings().doubleWriteFmt, element);
    *value = TextBuffer();
    return S_OK;
}

HRESULT ZoDoubleMatrix::GetCell(const zoIndex* index, IzoCell** cell) {
    if (!ReadAllowed()) return RefuseRead();
    if (HRESULT hr = NewCell(cell); FAILED(hr)) return hr;
    const int64_t p = Position(index);
    // An empty or out-of-range element leaves the new cell as NewCell made it.
    if (p >= 0 && !IsEmptyElement(data_[p])) (*cell)->SetAsDouble(data_[p]);
    return S_OK;
}

HRESULT ZoDoubleMatrix::SetAsDouble(const zoIndex* index, double value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    // A position outside the matrix is ignored and still reports success.
    if (p < 0) return S_OK;
    data_[p] = value;
    if (WritesThrough()) CacheSource()->SetAsDouble(index, value);
    return S_OK;
}

HRESULT ZoDoubleMatrix::SetAsLong(const zoIndex* index, int32_t value) {
    if (!CanWrite()) return RefuseWrite();
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    // The int32 widens exactly to double, and the source receives that stored double.
    data_[p] = value;
    if (WritesThrough()) CacheSource()->SetAsDouble(index, data_[p]);
    return S_OK;
}

HRESULT ZoDoubleMatrix::SetAsString(const zoIndex* index, const char16_t* value) {
    if (!CanWrite()) return RefuseWrite();
    if (!value) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    // An empty string empties the element instead of being parsed.
    if (IsEmptyStr(value)) return SetEmpty(index);
    double parsed = 0;
    // Exactly one converted value is required; anything else leaves the element unchanged.
    if (ScanBounded(value, ConvertStrings().doubleReadFmt, &parsed) != 1)
        return LogError(this, ZO_ERR_BAD_PARAM, u"Writing to matrix: \"%s\" is not a number", value);
    data_[p] = parsed;
    if (WritesThrough()) CacheSource()->SetAsDouble(index, parsed);
    return S_OK;
}

HRESULT ZoDoubleMatrix::SetCell(const zoIndex* index, IzoCell* cell) {
    if (!CanWrite()) return RefuseWrite();
    if (!cell) return ZO_ERR_NOMEMORY;
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    double value = 0;
    // Any answer other than S_OK, including an error, counts as empty. A cell whose double read
    // fails leaves the element unchanged, yet the cell is still passed to the source.
    if (cell->IsEmpty() != S_OK) MakeElementEmpty(p);
    else if (SUCCEEDED(cell->GetAsDouble(&value))) data_[p] = value;
    if (WritesThrough()) CacheSource()->SetCell(index, cell);
    return S_OK;
}

HRESULT ZoDoubleMatrix::SetEmpty(const zoIndex* index) {
    if (!CanWrite()) return LogError(this, ZO_ERR_ACCESS, u"Writing empty value");
    const int64_t p = Position(index);
    if (p < 0) return S_OK;
    MakeElementEmpty(p);
    if (WritesThrough()) CacheSource()->SetEmpty(index);
    return S_OK;
}

HRESULT ZoDoubleMatrix::IsEmpty(const zoIndex* index) {
    if (!ReadAllowed()) return LogError(this, ZO_ERR_ACCESS, u"Reading empty value");
    const int64_t p = Position(index);
    // S_FALSE means empty and S_OK means a value is held; a position outside the matrix counts as
    // empty.
    return p < 0 || IsEmptyElement(data_[p]) ? S_FALSE : S_OK;
}

void ZoDoubleMatrix::FetchFromSource(IzoMatrix* source, const zoIndex* index, double* element) {
    source->GetAsDouble(index, element);
}

void ZoDoubleMatrix::PutToSource(IzoMatrix* source, const zoIndex* index, double element) {
    source->SetAsDouble(index, element);
}

HRESULT ZoDoubleMatrix::WriteValue(IzoStream* stream, double element) { return stream->WriteDouble(element); }

HRESULT ZoDoubleMatrix::ReadValue(IzoStream* stream, double* element) {
    double value = 0;
    const HRESULT hr = stream->ReadDouble(&value);
    if (SUCCEEDED(hr)) *element = value;
    return hr;
}

}  // namespace zo
