// ZoDoubleMatrix: IEEE doubles; an element whose eight bytes are all 0xFF is empty.
#pragma once

#include "dense_matrix.h"

namespace zo {

// Double-valued dense matrix whose empty elements are all-0xFF bytes; it adds SetEmpty and
// IsEmpty, which the other kinds do not declare.
class ZoDoubleMatrix final : public zoDenseMatrix<double> {
public:
    // The header and GetType both carry ZO_MT_DOUBLE, unlike the byte kind, which reports a
    // different type than it writes.
    ZoDoubleMatrix() : zoDenseMatrix(ZO_MT_DOUBLE, ZO_MT_DOUBLE) {}
    const CLSID& ClassId() const override { return CLSID_ZoDoubleMatrix; }

    HRESULT GetCell(const zoIndex* index, IzoCell** cell) override;
    HRESULT SetCell(const zoIndex* index, IzoCell* cell) override;
    HRESULT GetAsDouble(const zoIndex* index, double* value) override;
    HRESULT SetAsDouble(const zoIndex* index, double value) override;
    HRESULT GetAsString(const zoIndex* index, const char16_t** value) override;
    HRESULT SetAsString(const zoIndex* index, const char16_t* value) override;
    HRESULT GetAsLong(const zoIndex* index, int32_t* value) override;
    HRESULT SetAsLong(const zoIndex* index, int32_t value) override;
    HRESULT SetEmpty(const zoIndex* index) override;
    HRESULT IsEmpty(const zoIndex* index) override;

protected:
    // Fills with 0xFF rather than zero, so clearing empties every element.
    void ClearElements() override;
    void FetchFromSource(IzoMatrix* source, const zoIndex* index, double* element) override;
    void PutToSource(IzoMatrix* source, const zoIndex* index, double element) override;
    HRESULT WriteValue(IzoStream* stream, double element) override;
    HRESULT ReadValue(IzoStream* stream, double* element) override;

private:
    // Writes the all-0xFF pattern at one position without touching the source.
    void MakeElementEmpty(int64_t position);
};

HRESULT CreateDoubleMatrix(REFIID iid, void** out);

}  // namespace zo
