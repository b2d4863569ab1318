// The matrix: elements of one type over one to eight dimensions, addressed one by one through
// an index record; and the factory that builds an empty matrix of a given element type.
#pragma once

#include "zo_component.h"

struct IzoCell;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// An index record addresses the element at the linear position its values form over the
// matrix's sizes (row-major, last index fastest); fewer values than dimensions address the
// position the given values form, extra values are ignored, a record with count 0 addresses
// nothing. An index outside the elements makes element operations return S_OK and do nothing.
// Reads need read permission and writes write permission (ZO_ERR_ACCESS).
struct IzoMatrix : IzoComponent {
    virtual HRESULT GetDim(int32_t* dim) = 0;
    // 0 without a shape or for a negative number, 1 beyond the dimensions, else the size
    // (the clip size where one is set).
    virtual HRESULT GetSize(int32_t dimno, int32_t* size) = 0;
    virtual HRESULT GetType(int32_t* type) = 0;
    // A new cell with the element's value, with one reference for the caller.
    virtual HRESULT GetCell(const zoIndex* index, IzoCell** cell) = 0;
    virtual HRESULT SetCell(const zoIndex* index, IzoCell* cell) = 0;
    virtual HRESULT GetAsDouble(const zoIndex* index, double* value) = 0;
    virtual HRESULT SetAsDouble(const zoIndex* index, double value) = 0;
    // The matrix's own text, valid until its next GetAsString; never freed by the caller.
    virtual HRESULT GetAsString(const zoIndex* index, const char16_t** value) = 0;
    // Text that does not read as a value leaves the element as it was: ZO_ERR_BAD_PARAM.
    virtual HRESULT SetAsString(const zoIndex* index, const char16_t* value) = 0;
    virtual HRESULT GetAsLong(const zoIndex* index, int32_t* value) = 0;
    virtual HRESULT SetAsLong(const zoIndex* index, int32_t value) = 0;
    virtual HRESULT SetEmpty(const zoIndex* index) = 0;
    // S_FALSE (1) for an empty element and for an index outside the matrix, S_OK for a value.
    virtual HRESULT IsEmpty(const zoIndex* index) = 0;
    // What a read of an empty element gives; the double and long values are kept in step.
    virtual HRESULT SetEmptyDoubleValue(double value) = 0;
    // The matrix keeps its own copy.
    virtual HRESULT SetEmptyStringValue(const char16_t* value) = 0;
    virtual HRESULT SetEmptyLongValue(int32_t value) = 0;
    virtual HRESULT GetEmptyDoubleValue(double* value) = 0;
    virtual HRESULT GetEmptyStringValue(const char16_t** value) = 0;
    virtual HRESULT GetEmptyLongValue(int32_t* value) = 0;
    virtual HRESULT Clear() = 0;
    // Takes the source's shape and exchanges values with it: 0 on Commit after clearing the
    // source, 1 at once and again on Commit, 2 on every write, 3 on Commit. A null source
    // stops caching. A matrix never caches itself, directly or through others.
    virtual HRESULT CacheMatrix(uint8_t cacheMode, IzoMatrix* source) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT StopCacheing() = 0;
    // Sizes that are negative, more than 8, or too many elements: ZO_ERR_BAD_PARAM and the
    // matrix as it was.
    virtual HRESULT Create(const zoIndex* sizes) = 0;
    // maxSize 1 or more creates the named area and fills it; below 1 connects read-only to it.
    virtual HRESULT CreateShared(const zoIndex* sizes, const char16_t* name, int32_t maxSize) = 0;
    // The new shape starts cleared, in the same memory (local or shared).
    virtual HRESULT Resize(const zoIndex* sizes) = 0;
    // Iterators walk the filled elements; their numbers are the matrix's own, and a number it
    // did not hand out (or has deleted) gives ZO_ERR_NOTFOUND. Number 0 does nothing.
    virtual HRESULT CreateIter(int32_t* iterno) = 0;
    virtual HRESULT DeleteIter(int32_t iterno) = 0;
    // *index: the caller's buffer with room for the matrix's dimensions. ZO_ERR_NOTFOUND when
    // no filled element is left.
    virtual HRESULT FirstIter(int32_t iterno, zoIndex** index) = 0;
    virtual HRESULT NextIter(int32_t iterno, zoIndex** index) = 0;
    // The index of the position the walk goes on at.
    virtual HRESULT GetIter(int32_t iterno, zoIndex** index) = 0;
    virtual HRESULT ShiftResize(const zoIndex* newOrigin, const zoIndex* newSize) = 0;
    // Index (0, ..., 0) becomes the clip origin and GetSize reports the clip size; the strides
    // stay the matrix's sizes. Null origin: none; null size: the matrix's sizes.
    virtual HRESULT SetClippingSize(const zoIndex* clipOrigin, const zoIndex* clipSize) = 0;
};

struct IzoMatrixFactory : IUnknown {
    // A new matrix without a shape, with one reference for the caller. A type code that names
    // no matrix kind: ZO_ERR_NOMEMORY and a line in the log.
    virtual HRESULT Create(int32_t type, IzoMatrix** matrix) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
