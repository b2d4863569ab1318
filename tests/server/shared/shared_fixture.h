// Matrices of the three dense kinds for shared-matrix tests, with index records and reads.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

#include "UlvorinZO.h"
#include "byte_matrix.h"
#include "double_matrix.h"
#include "long_matrix.h"

namespace zo::test {

// Fills the index in list order, so Shape({10, 10}) gives count 2 with both values 10.
inline zoIndex Shape(std::initializer_list<int32_t> values) {
    zoIndex index{};
    for (int32_t v : values) index.values[index.count++] = v;
    return index;
}

// Tolerates a null pointer, which NewMatrix returns when creation fails.
struct ReleaseMatrix {
    void operator()(IzoMatrix* m) const {
        if (m) m->Release();
    }
};
using Matrix = std::unique_ptr<IzoMatrix, ReleaseMatrix>;

// A matrix kind: its printed name and the factory that makes it.
struct Kind {
    const char* name;
    HRESULT (*create)(REFIID, void**);
};
// Lets gtest print a Kind parameter by its name.
inline void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

inline const Kind kDouble{"double", CreateDoubleMatrix};
inline const Kind kLong{"long", CreateLongMatrix};
inline const Kind kByte{"byte", CreateByteMatrix};

inline Matrix NewMatrix(const Kind& kind) {
    IzoMatrix* m = nullptr;
    // EXPECT rather than ASSERT, so a failed creation is recorded and a null Matrix comes back.
    EXPECT_EQ(kind.create(IID_IzoMatrix, reinterpret_cast<void**>(&m)), S_OK);
    return Matrix(m);
}

inline zoMatrix& Inside(IzoMatrix* m) { return *static_cast<zoMatrix*>(m); }

inline double Get(IzoMatrix* m, std::initializer_list<int32_t> at) {
    const zoIndex index = Shape(at);
    // Stays -1 when the read fails, after the failure is recorded.
    double value = -1;
    EXPECT_EQ(m->GetAsDouble(&index, &value), S_OK);
    return value;
}

inline HRESULT Set(IzoMatrix* m, std::initializer_list<int32_t> at, double value) {
    const zoIndex index = Shape(at);
    // Returns the result unchecked so tests can expect errors such as ZO_ERR_ACCESS.
    return m->SetAsDouble(&index, value);
}

}  // namespace zo::test
