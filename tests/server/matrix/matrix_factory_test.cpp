/*
 * Checks the global matrix factory. It builds the three dense kinds, and it refuses other type
 * codes with a result and a log line that depend on why the code was refused. It is a single
 * object whose reference count never moves. Factory() is called before each use, so the module
 * that sets g_matrixFactory exists before the pointer is read. The last test reaches the same
 * kinds through the module's class entries instead of the factory.
 */
#include "matrix_factory.h"
#include "matrix_fixture.h"
#include "module.h"

namespace zo::test {
namespace {

IzoMatrixFactory* Factory() {
    Module();  // builds the singleton
    return g_matrixFactory;
}

TEST(MatrixFactory, BuildsTheDenseKinds) {
    const struct { int32_t type; CLSID clsid; } kinds[] = {
        {ZO_MT_DOUBLE, CLSID_ZoDoubleMatrix}, {ZO_MT_LONG, CLSID_ZoLongMatrix}, {ZO_MT_BYTE, CLSID_ZoByteMatrix}};
    for (const auto& kind : kinds) {
        IzoMatrix* raw = nullptr;
        ASSERT_EQ(Factory()->Create(kind.type, &raw), S_OK);
        MatrixPtr m(raw);
        // Create hands back a matrix whose only reference is the caller's, so the MatrixPtr
        // release frees it.
        EXPECT_EQ(RefCount(m.get()), 1);
        int32_t type = 0, dim = -1;
        m->GetType(&type);
        m->GetDim(&dim);
        EXPECT_EQ(type, kind.type);
        // A freshly created matrix has no shape yet; only Create on the matrix itself gives it
        // dimensions.
        EXPECT_EQ(dim, 0);
        CLSID clsid{};
        m->GetClassID(&clsid);
        EXPECT_TRUE(clsid == kind.clsid);
    }
}

TEST(MatrixFactory, RefusesWhatItCannotBuild) {
    // Codes the factory does not recognise give ZO_ERR_NOMEMORY and a plain text line. Recognised
    // codes it cannot build give ZO_ERR_NOTIMPLEMENTED and an error line. Each message shows the
    // code as eight hex digits.
    const struct { int32_t type; HRESULT result; const char* log; } refused[] = {
        {0x10002, ZO_ERR_NOMEMORY, "Invalid matrix type: 0x00010002"},
        {0x80002, ZO_ERR_NOMEMORY, "Invalid matrix type: 0x00080002"},
        {0x90004, ZO_ERR_NOMEMORY, "Invalid matrix type: 0x00090004"},
        {0x40, ZO_ERR_NOMEMORY, "Invalid matrix type: 0x00000040"},
        {ZO_MT_STRING, ZO_ERR_NOTIMPLEMENTED, "Matrix type 0x00000008 is not available"},
        {ZO_MT_BOOL, ZO_ERR_NOTIMPLEMENTED, "Matrix type 0x00000001 is not available"},
        {0x10004, ZO_ERR_NOTIMPLEMENTED, "Matrix type 0x00010004 is not available"},
        {0x10008, ZO_ERR_NOTIMPLEMENTED, "Matrix type 0x00010008 is not available"},
        {0x80000 + ZO_MT_BYTE, ZO_ERR_NOTIMPLEMENTED, "Matrix type 0x000A0000 is not available"},
    };
    for (const auto& r : refused) {
        LogCapture log;
        // Preset to a non-null value, so the check below proves that a refused Create writes null
        // into the out parameter.
        IzoMatrix* m = reinterpret_cast<IzoMatrix*>(1);
        EXPECT_EQ(Factory()->Create(r.type, &m), r.result) << r.log;
        EXPECT_EQ(m, nullptr);
        const auto& lines = r.result == ZO_ERR_NOMEMORY ? log.texts : log.errors;
        EXPECT_EQ(lines, std::vector<std::string>{r.log});
    }
}

TEST(MatrixFactory, IsOneObjectThatCannotBeFreed) {
    IzoMatrixFactory* factory = Factory();
    for (int i = 0; i < 3; ++i) {
        // AddRef and Release both answer 1 every time, so no number of releases can free the
        // factory.
        EXPECT_EQ(factory->AddRef(), 1u);
        EXPECT_EQ(factory->Release(), 1u);
    }
    const ClassEntry* entry = Module().Find(CLSID_ZoMatrixFactory);
    ASSERT_NE(entry, nullptr);
    IUnknown* handed = nullptr;
    // The class factory's CreateInstance hands out the very same global object, not a new one.
    ASSERT_EQ(entry->factory->CreateInstance(nullptr, IID_IzoMatrixFactory, reinterpret_cast<void**>(&handed)), S_OK);
    EXPECT_EQ(handed, factory);
    void* none = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IzoMatrix, &none), E_NOINTERFACE);
    // It counts as live, so the server is never unloaded under it.
    EXPECT_GE(LiveComponentCount(), 1);
}

TEST(MatrixFactory, KindsAreCreatableByClassAndProgId) {
    // Each dense kind must have a class entry whose factory builds it, and a ProgID registered for
    // its class.
    for (const CLSID* clsid : {&CLSID_ZoDoubleMatrix, &CLSID_ZoLongMatrix, &CLSID_ZoByteMatrix}) {
        const ClassEntry* entry = Module().Find(*clsid);
        ASSERT_NE(entry, nullptr);
        IzoMatrix* raw = nullptr;
        ASSERT_EQ(entry->factory->CreateInstance(nullptr, IID_IzoMatrix, reinterpret_cast<void**>(&raw)), S_OK);
        MatrixPtr m(raw);
        EXPECT_NE(ProgIdOfClass(*clsid), nullptr);
    }
}

}  // namespace
}  // namespace zo::test
