// Where a matrix hands over to the shared-area code to create or open a named area.
#pragma once

#include "UlvorinZO.h"

namespace zo {

class zoMatrix;
class zoSharedArea;

// maxSize 1 or more: creates the area named `name`, makes its heap the matrix's memory and
// lays the shape `sizes` into it (CreateData). Below 1: opens the existing area read-only
// and connects the matrix to its elements (ConnectShared). The matrix has checked that
// sizes and name are given; everything else, logging included, is done here.
HRESULT CreateSharedMatrix(zoMatrix& matrix, const zoIndex& sizes, const char16_t* name, int32_t maxSize);

// Releases an area that CreateSharedMatrix attached to a matrix (called from FreeData).
void DeleteSharedArea(zoSharedArea* area);

}  // namespace zo
