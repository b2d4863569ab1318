/*
 * Maps a matrix type code, a base element type with optional ZO_SPARSE and ZO_EVAL flags, to the
 * create function of a kind this server builds, and hands matrices out through one factory object.
 * KindOf separates codes that are built here from codes that are named but not available, and from
 * invalid ones. Create turns those answers into error codes. BuildMatrixFactory must run before
 * CreateMatrixFactory can return the singleton.
 */
#include "matrix_factory.h"

#include "byte_matrix.h"
#include "double_matrix.h"
#include "log.h"
#include "long_matrix.h"
#include "module.h"
#include "text_helpers.h"

namespace zo {

IzoMatrixFactory* g_matrixFactory = nullptr;

namespace {

// Which kind a type code names: built here, named but not part of this server, or none.
enum class KindAnswer { Built, NotBuilt, Invalid };

// Clears create first, so only a Built answer leaves it set. ZO_MT_LONG gives Built with
// CreateLongMatrix, ZO_SPARSE|ZO_MT_DOUBLE gives NotBuilt, and both flags together give Invalid
// for any element type.
KindAnswer KindOf(int32_t type, CreateFunction* create) {
    const bool sparse = (type & ZO_SPARSE) != 0;
    const bool evaluated = (type & ZO_EVAL) != 0;
    const int32_t element = type & ~(ZO_SPARSE | ZO_EVAL);
    *create = nullptr;
    if (sparse && evaluated) return KindAnswer::Invalid;
    if (sparse) return element == ZO_MT_DOUBLE || element == ZO_MT_STRING ? KindAnswer::NotBuilt : KindAnswer::Invalid;
    if (evaluated) {
        const bool known = element == ZO_MT_STRING || element == ZO_MT_BOOL || element == ZO_MT_DOUBLE ||
                           element == ZO_MT_BYTE;
        return known ? KindAnswer::NotBuilt : KindAnswer::Invalid;
    }
    switch (element) {
        case ZO_MT_DOUBLE: *create = CreateDoubleMatrix; return KindAnswer::Built;
        case ZO_MT_LONG: *create = CreateLongMatrix; return KindAnswer::Built;
        case ZO_MT_BYTE: *create = CreateByteMatrix; return KindAnswer::Built;
        case ZO_MT_BOOL:
        case ZO_MT_STRING: return KindAnswer::NotBuilt;
        default: return KindAnswer::Invalid;
    }
}

}  // namespace

ZoMatrixFactory::ZoMatrixFactory(const char16_t* name) { SetComponentName(name); }

HRESULT ZoMatrixFactory::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IzoMatrixFactory) return Answer(static_cast<IzoMatrixFactory*>(this), out);
    if (iid == IID_IPersist) return Answer(static_cast<IPersist*>(this), out);
    if (iid == IID_IUnknown) return Answer(static_cast<IUnknown*>(static_cast<IzoMatrixFactory*>(this)), out);
    return E_NOINTERFACE;
}

HRESULT ZoMatrixFactory::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ZoMatrixFactory;
    return S_OK;
}

HRESULT ZoMatrixFactory::Create(int32_t type, IzoMatrix** matrix) {
    if (!matrix) return ZO_ERR_BAD_PARAM;
    *matrix = nullptr;
    CreateFunction create = nullptr;
    switch (KindOf(type, &create)) {
        case KindAnswer::Invalid:
            LogText(FormatText(u"Invalid matrix type: 0x%8.8X", type));
            // An invalid code is logged and then reported as ZO_ERR_NOMEMORY, not as a bad
            // parameter.
            return ZO_ERR_NOMEMORY;
        case KindAnswer::NotBuilt:
            return LogError(this, ZO_ERR_NOTIMPLEMENTED, u"Matrix type 0x%8.8X is not available", type);
        case KindAnswer::Built:
            break;
    }
    // The caller's reference is the one QueryInterface gives.
    if (FAILED(create(IID_IzoMatrix, reinterpret_cast<void**>(matrix)))) {
        *matrix = nullptr;
        return ZO_ERR_NOMEMORY;
    }
    return S_OK;
}

void BuildMatrixFactory() {
    // Counted as a live component, and never destroyed: the server stays loaded.
    if (!g_matrixFactory) g_matrixFactory = new ZoMatrixFactory(u"MatrixFactory");
}

HRESULT CreateMatrixFactory(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Before BuildMatrixFactory has run, this answers E_OUTOFMEMORY with a null out pointer.
    if (!g_matrixFactory) return E_OUTOFMEMORY;
    return g_matrixFactory->QueryInterface(iid, out);
}

}  // namespace zo
