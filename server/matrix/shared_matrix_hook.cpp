// Where a matrix and its shared area meet: the creator lays its shape into a new area, a
// reader connects to the creator's header read-only.
#include "shared_matrix_hook.h"

#include <memory>
#include <string>

#include "log.h"
#include "matrix.h"
#include "shared_area.h"

namespace zo {

namespace {

const char16_t* AreaErrorText(HRESULT error) {
    switch (error) {
        case ZO_ERR_REPNAME: return u"zoMatrix::CreateShared.Shared memory mapping with name \"%s\" already exists";
        case ZO_ERR_BAD_PARAM: return u"zoMatrix::CreateShared.Shared memory area named \"%s\" was not created by zoMatrix";
        case ZO_ERR_NOTFOUND: return u"zoMatrix::CreateShared.Cannot found shared memory area named \"%s\"";
        default: return u"zoMatrix::CreateShared.Cannot create shared memory area \"%s\"";
    }
}

// A creator that makes its own area again under the same name gives the name up first.
bool CreatesUnderItsOwnName(const zoMatrix& matrix, const char16_t* name) {
    const zoSharedArea* area = matrix.SharedArea();
    std::string objectName;
    return area && !area->IsReader() && SharedObjectName(name, objectName) && objectName == area->ObjectName();
}

struct AreaDeleter {
    void operator()(zoSharedArea* area) const { delete area; }
};

HRESULT LayOut(zoMatrix& matrix, zoSharedArea* area, const zoIndex& sizes) {
    // The kind fills a header of the area object's own; only the finished header reaches
    // the area, its type last, so a reader never meets a half-made one.
    matrix.AttachSharedArea(area, area->Heap(), area->StagedHeader());
    const HRESULT hr = matrix.CreateData(sizes);
    if (FAILED(hr)) {
        matrix.FreeData();  // the area goes with it, and the name is free again
        return hr;
    }
    area->Publish();
    matrix.AttachSharedArea(area, area->Heap(), area->Header());
    return hr;
}

HRESULT Connect(zoMatrix& matrix, zoSharedArea* area) {
    matrix.AttachSharedArea(area, area->Heap(), area->Snapshot());
    const HRESULT hr = matrix.ConnectShared();
    if (FAILED(hr)) matrix.FreeData();
    return hr;
}

}  // namespace

HRESULT CreateSharedMatrix(zoMatrix& matrix, const zoIndex& sizes, const char16_t* name, int32_t maxSize) {
    if (matrix.ElementCount() > 0 && !matrix.CanWrite()) return LogError(&matrix, ZO_ERR_ACCESS, u"Recreating matrix");
    if (CreatesUnderItsOwnName(matrix, name)) matrix.FreeData();

    std::unique_ptr<zoSharedArea, AreaDeleter> area(new zoSharedArea);
    if (!area) return LogError(&matrix, ZO_ERR_NOMEMORY, u"zoMatrix::CreateShared. No memory for aux. data ");
    const bool creating = maxSize >= 1;
    if (creating) area->Create(name, static_cast<uint64_t>(maxSize), static_cast<uint64_t>(matrix.CommitUnit()));
    else area->Connect(name);
    if (const HRESULT error = area->TakeError(); FAILED(error))
        return LogError(&matrix, error, AreaErrorText(error), name);
    if (!area->Heap())
        return LogError(&matrix, ZO_ERR_NOMEMORY, u"zoMatrix::CreateShared.Internal error creating shared memory area \"%s\"",
                        name);

    // The matrix's old elements go only now that the new area stands: a refused name or a
    // missing area leaves the matrix as it was.
    matrix.FreeData();
    zoSharedArea* held = area.release();
    return creating ? LayOut(matrix, held, sizes) : Connect(matrix, held);
}

void DeleteSharedArea(zoSharedArea* area) { delete area; }

HRESULT RefreshSharedMatrix(zoMatrix& matrix) {
    zoSharedArea* area = matrix.SharedArea();
    if (!area || !area->IsReader() || !area->Stale()) return S_OK;
    const int32_t type = area->Snapshot()->type;
    if (!area->Refresh()) {
        // The creator is rewriting its header: no elements until it has finished.
        *area->Snapshot() = zoMatrixHeader{};
        area->Snapshot()->type = type;
    }
    return matrix.ConnectShared();
}

}  // namespace zo
