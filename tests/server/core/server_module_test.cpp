// The server as its clients see it: a library loaded at run time, its four entry points and
// the keys it writes into the registry.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "UlvorinZO.h"

namespace {

// One registered class: its CLSID and its versioned ProgID, which ends in ".1".
struct ClassRow {
    CLSID clsid;
    const char* progId;
};

// The 21 classes the server registers. Each ProgID is "UlvorinZO.", the class name and ".1".
const ClassRow kClasses[] = {
    {CLSID_ZoCell, "UlvorinZO.zoCell.1"},
    {CLSID_ZoList, "UlvorinZO.zoList.1"},
    {CLSID_ZoDoubleMatrix, "UlvorinZO.zoDoubleMatrix.1"},
    {CLSID_ZoStringMatrix, "UlvorinZO.zoStringMatrix.1"},
    {CLSID_ZoLongMatrix, "UlvorinZO.zoLongMatrix.1"},
    {CLSID_ZoBoolMatrix, "UlvorinZO.zoBoolMatrix.1"},
    {CLSID_ZoByteMatrix, "UlvorinZO.zoByteMatrix.1"},
    {CLSID_ZoDoubleSparseMatrix, "UlvorinZO.zoDoubleSparseMatrix.1"},
    {CLSID_ZoStringSparseMatrix, "UlvorinZO.zoStringSparseMatrix.1"},
    {CLSID_ZoEvalMatrix, "UlvorinZO.zoEvalMatrix.1"},
    {CLSID_ZoMatrixFactory, "UlvorinZO.zoMatrixFactory.1"},
    {CLSID_ZoSparseMatrix, "UlvorinZO.zoSparseMatrix.1"},
    {CLSID_ZoCompositeMatrix, "UlvorinZO.zoCompositeMatrix.1"},
    {CLSID_ZoBinaryFileStream, "UlvorinZO.zoBinaryFileStream.1"},
    {CLSID_ZoTextFileStream, "UlvorinZO.zoTextFileStream.1"},
    {CLSID_ZoClientDataStream, "UlvorinZO.zoClientDataStream.1"},
    {CLSID_ZoAlgorithm, "UlvorinZO.zoAlgorithm.1"},
    {CLSID_ZoMethod, "UlvorinZO.zoMethod.1"},
    {CLSID_ZoSubMatrix, "UlvorinZO.zoSubMatrix.1"},
    {CLSID_ZoKernel, "UlvorinZO.zoKernel.1"},
    {CLSID_ZoList2, "UlvorinZO.zoList2.1"},
};

// ZO_GUID_TEXT_LENGTH includes the terminator, which is dropped. Each char16_t is narrowed to
// char, which suits the hex-and-brace GUID text.
std::string GuidText(const GUID& guid) {
    char16_t text[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(guid, text, ZO_GUID_TEXT_LENGTH);
    return std::string(text, text + ZO_GUID_TEXT_LENGTH - 1);
}

// A key or value that cannot be read gives "<missing>", which keeps it apart from an empty default
// value. A null name reads the key's default value.
std::string Value(const std::string& key, const char* name = nullptr) {
    char buffer[4096];
    if (FAILED(ZoRegQueryValue(key.c_str(), name, buffer, sizeof buffer))) return "<missing>";
    return buffer;
}

class ServerModule : public testing::Test {
protected:
    // The library is loaded once per suite. The canonical path is kept because the InprocServer32
    // check compares against the resolved file path.
    static void SetUpTestSuite() {
        const std::string path = std::string(std::getenv("ZO_BIN_DIR")) + "/libKestrum.so";
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        libraryPath_ = std::filesystem::canonical(path).string();
    }
    // Each test gets its own registry file, named from the process id and the test name and
    // exported as ZO_REGISTRY. The file is removed before and after the test, so no test sees
    // another's keys.
    void SetUp() override {
        registry_ = std::filesystem::temp_directory_path() /
                    ("zo-module-" + std::to_string(getpid()) + "-" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(registry_);
        setenv("ZO_REGISTRY", registry_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove(registry_); }

    // Looks up an entry point by name and casts it to the given function type. dlsym gives null
    // for a missing symbol.
    template <class F>
    static F Entry(const char* name) {
        return reinterpret_cast<F>(dlsym(library_, name));
    }

    static inline void* library_ = nullptr;
    static inline std::string libraryPath_;
    std::filesystem::path registry_;
};

TEST_F(ServerModule, RegistersAndUnregistersEveryClass) {
    ASSERT_EQ(Entry<PFN_DllRegisterServer>("DllRegisterServer")(), S_OK);
    for (const ClassRow& row : kClasses) {
        const std::string clsid = GuidText(row.clsid);
        const std::string progId = row.progId;
        // Dropping the two-character ".1" gives the version-independent ProgID, for example
        // "UlvorinZO.zoCell".
        const std::string vi = progId.substr(0, progId.size() - 2);
        SCOPED_TRACE(progId);
        // An empty string, not "<missing>", shows that the key exists and has an empty default
        // value.
        EXPECT_EQ(Value(progId), "");
        EXPECT_EQ(Value(progId + "\\CLSID"), clsid);
        EXPECT_EQ(Value(vi), "");
        EXPECT_EQ(Value(vi + "\\CurVer"), progId);
        EXPECT_EQ(Value(vi + "\\CLSID"), clsid);
        const std::string key = "CLSID\\" + clsid;
        EXPECT_EQ(Value(key + "\\ProgID"), progId);
        EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), vi);
        EXPECT_EQ(Value(key + "\\InprocServer32"), libraryPath_);
        EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Both");
        // S_OK from creating a key that already exists shows that registration made NotInsertable.
        EXPECT_EQ(ZoRegCreateKey((key + "\\NotInsertable").c_str()), S_OK);  // exists already

        CLSID found{};
        // The ProgID is widened character by character, which is enough for its ASCII text.
        const std::u16string progId16(progId.begin(), progId.end());
        EXPECT_EQ(CLSIDFromProgID(progId16.c_str(), &found), S_OK);
        EXPECT_EQ(found, row.clsid);
    }
    // The type library is expected under version 1.1, with "UlvorinZO" as its value.
    const std::string typeLibrary = "TypeLib\\" + GuidText(LIBID_UlvorinZO) + "\\1.1";
    EXPECT_EQ(Value(typeLibrary), "UlvorinZO");

    // After unregistering, deleting any class key gives REGDB_E_KEYMISSING, which shows the key is
    // gone rather than emptied.
    ASSERT_EQ(Entry<PFN_DllUnregisterServer>("DllUnregisterServer")(), S_OK);
    for (const ClassRow& row : kClasses) {
        const std::string progId = row.progId;
        EXPECT_EQ(Value(progId + "\\CLSID"), "<missing>");
        EXPECT_EQ(ZoRegDeleteKey(progId.c_str()), REGDB_E_KEYMISSING);
        EXPECT_EQ(ZoRegDeleteKey(("CLSID\\" + GuidText(row.clsid)).c_str()), REGDB_E_KEYMISSING);
    }
    EXPECT_EQ(Value(typeLibrary), "<missing>");
}

TEST_F(ServerModule, FactoriesFollowTheInterfaceRules) {
    auto getClassObject = Entry<PFN_DllGetClassObject>("DllGetClassObject");
    for (const ClassRow& row : kClasses) {
        IClassFactory* factory = nullptr;
        // Every registered class must hand out a class factory without being registered first,
        // because this test's registry file is empty.
        ASSERT_EQ(getClassObject(row.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        IUnknown* unknown = nullptr;
        EXPECT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        // The factory's IUnknown must be the factory pointer itself.
        EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(factory));
        unknown->Release();
        void* object = reinterpret_cast<void*>(1);
        // Never called: aggregation is refused before anything is built.
        EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
        factory->Release();
    }
    void* out = reinterpret_cast<void*>(1);
    // CLSID_ZoMemoryStream is not in the class table, so no factory is given and the output is
    // cleared.
    EXPECT_EQ(getClassObject(CLSID_ZoMemoryStream, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    // The class object answers only IClassFactory. Asking it for IzoCell fails and clears the
    // output.
    EXPECT_EQ(getClassObject(CLSID_ZoCell, IID_IzoCell, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // A null output pointer is refused with E_POINTER.
    EXPECT_EQ(getClassObject(CLSID_ZoCell, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ServerModule, LockServerKeepsTheServerLoaded) {
    auto canUnload = Entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    IClassFactory* factory = nullptr;
    ASSERT_EQ(Entry<PFN_DllGetClassObject>("DllGetClassObject")(CLSID_ZoCell, IID_IClassFactory,
                                                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);  // the kernel and matrix factory singletons are live
    // Lock and unlock leave the answer at S_FALSE while the singletons are live.
    factory->LockServer(1);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->Release();
}

TEST_F(ServerModule, ActivationThroughTheRegistry) {
    ASSERT_EQ(Entry<PFN_DllRegisterServer>("DllRegisterServer")(), S_OK);
    IClassFactory* factory = nullptr;
    // CoGetClassObject finds the server through the keys that this test's DllRegisterServer wrote.
    ASSERT_EQ(CoGetClassObject(CLSID_ZoKernel, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->Release();
    char16_t* progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_ZoList2, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"UlvorinZO.zoList2.1");
    // The ProgID text comes from ProgIDFromCLSID and is freed with CoTaskMemFree.
    CoTaskMemFree(progId);
}

}  // namespace
