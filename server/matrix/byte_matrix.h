// ZoByteMatrix: unsigned bytes; values are clamped into 0..255 as they are stored, and the
// value as given travels on to a write-through source.
#pragma once

#include "dense_matrix.h"

namespace zo {

class ZoByteMatrix final : public zoDenseMatrix<uint8_t> {
public:
    ZoByteMatrix() : zoDenseMatrix(ZO_MT_BYTE | ZO_MT_LONG, ZO_MT_BYTE) {}
    const CLSID& ClassId() const override { return CLSID_ZoByteMatrix; }

    // The matrix's own sizes, whatever the clip size.
    HRESULT GetSize(int32_t dimno, int32_t* size) override;
    HRESULT GetCell(const zoIndex* index, IzoCell** cell) override;
    HRESULT SetCell(const zoIndex* index, IzoCell* cell) override;
    HRESULT GetAsDouble(const zoIndex* index, double* value) override;
    HRESULT SetAsDouble(const zoIndex* index, double value) override;
    HRESULT GetAsString(const zoIndex* index, const char16_t** value) override;
    HRESULT SetAsString(const zoIndex* index, const char16_t* value) override;
    HRESULT GetAsLong(const zoIndex* index, int32_t* value) override;
    HRESULT SetAsLong(const zoIndex* index, int32_t value) override;

protected:
    // The block keeps 4 bytes behind the elements that nothing addresses.
    size_t ExtraBytes() const override { return 4; }
    void FetchFromSource(IzoMatrix* source, const zoIndex* index, uint8_t* element) override;
    void PutToSource(IzoMatrix* source, const zoIndex* index, uint8_t element) override;
    HRESULT WriteValue(IzoStream* stream, uint8_t element) override;
    HRESULT ReadValue(IzoStream* stream, uint8_t* element) override;
    bool ShortTextFails() const override { return true; }
};

HRESULT CreateByteMatrix(REFIID iid, void** out);

}  // namespace zo
