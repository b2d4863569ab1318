// Small tools for matrix tests: index records, owned matrices, a log capture.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "../core/log_capture.h"
#include "UlvorinZO.h"
#include "byte_matrix.h"
#include "double_matrix.h"
#include "long_matrix.h"

namespace zo::test {

// Builds a record whose count is the number of values given, kept in order. For example, Idx({2,
// 3}) has count 2 and values 2, 3, and slots past the count stay zero.
inline zoIndex Idx(std::initializer_list<int32_t> values) {
    zoIndex index{};
    for (int32_t v : values) index.values[index.count++] = v;
    return index;
}

// An index record that converts to the pointer the matrix calls take.
struct At {
    zoIndex index;
    explicit At(std::initializer_list<int32_t> values) : index(Idx(values)) {}
    // The pointer refers to this object's own record, so it is valid only while the At lives. For
    // a temporary At({...}), that means until the end of the full expression.
    operator const zoIndex*() const { return &index; }
};

// Deleter for MatrixPtr: it gives up the one reference the pointer owns and does nothing for null.
struct ComRelease {
    void operator()(IUnknown* itf) const {
        if (itf) itf->Release();
    }
};
using MatrixPtr = std::unique_ptr<IzoMatrix, ComRelease>;

template <class Kind>
MatrixPtr MakeMatrix() {
    IzoMatrix* matrix = nullptr;
    // EXPECT rather than ASSERT, so a failed creation still returns, with a null pointer inside.
    EXPECT_EQ(CreateComponent<Kind>(IID_IzoMatrix, reinterpret_cast<void**>(&matrix)), S_OK);
    return MatrixPtr(matrix);
}

template <class Kind>
MatrixPtr MakeMatrix(std::initializer_list<int32_t> sizes) {
    MatrixPtr matrix = MakeMatrix<Kind>();
    const zoIndex shape = Idx(sizes);
    EXPECT_EQ(matrix->Create(&shape), S_OK);
    return matrix;
}

inline double ReadDouble(IzoMatrix* m, std::initializer_list<int32_t> at) {
    const zoIndex index = Idx(at);
    // Preset so that a failed read shows up as -12345, besides the failed expectation.
    double value = -12345;
    EXPECT_EQ(m->GetAsDouble(&index, &value), S_OK);
    return value;
}

inline int32_t ReadLong(IzoMatrix* m, std::initializer_list<int32_t> at) {
    const zoIndex index = Idx(at);
    int32_t value = -12345;
    EXPECT_EQ(m->GetAsLong(&index, &value), S_OK);
    return value;
}

inline void WriteDouble(IzoMatrix* m, std::initializer_list<int32_t> at, double value) {
    const zoIndex index = Idx(at);
    EXPECT_EQ(m->SetAsDouble(&index, value), S_OK);
}

// Release answers the count left after it, which equals the count before the AddRef.
inline int32_t RefCount(IUnknown* itf) {
    itf->AddRef();
    return static_cast<int32_t>(itf->Release());
}

}  // namespace zo::test
