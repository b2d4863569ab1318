// ZoLongMatrix: 32-bit signed integers; every element holds a number.
#pragma once

#include "dense_matrix.h"

namespace zo {

// Holds int32_t elements; ZO_MT_LONG is passed to both parameters of the base constructor.
class ZoLongMatrix final : public zoDenseMatrix<int32_t> {
public:
    ZoLongMatrix() : zoDenseMatrix(ZO_MT_LONG, ZO_MT_LONG) {}
    const CLSID& ClassId() const override { return CLSID_ZoLongMatrix; }

    HRESULT GetCell(const zoIndex* index, IzoCell** cell) override;
    HRESULT SetCell(const zoIndex* index, IzoCell* cell) override;
    HRESULT GetAsDouble(const zoIndex* index, double* value) override;
    HRESULT SetAsDouble(const zoIndex* index, double value) override;
    HRESULT GetAsString(const zoIndex* index, const char16_t** value) override;
    HRESULT SetAsString(const zoIndex* index, const char16_t* value) override;
    HRESULT GetAsLong(const zoIndex* index, int32_t* value) override;
    HRESULT SetAsLong(const zoIndex* index, int32_t value) override;

protected:
    // These four are the base's hooks for moving one element between this matrix and a source
    // matrix or a stream.
    void FetchFromSource(IzoMatrix* source, const zoIndex* index, int32_t* element) override;
    void PutToSource(IzoMatrix* source, const zoIndex* index, int32_t element) override;
    HRESULT WriteValue(IzoStream* stream, int32_t element) override;
    HRESULT ReadValue(IzoStream* stream, int32_t* element) override;

private:
    void Store(const zoIndex* index, int64_t position, int32_t value);
};

// The matrix factory stores this as the create function for ZO_MT_LONG and calls it with
// IID_IzoMatrix.
HRESULT CreateLongMatrix(REFIID iid, void** out);

}  // namespace zo
