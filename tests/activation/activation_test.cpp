/*
 * Exercises class activation end to end. The fake server is registered and unregistered by running
 * zoregsvr, its registry keys are read back, and objects are created through CoCreateInstance,
 * CoGetClassObject and ProgID lookup. Other tests check the failure codes for broken registrations
 * and bad arguments. They also check that a registry change by another process is noticed after a
 * short wait while this process's own change shows at once, and that many threads can create
 * objects with every one released again. The last two tests cover per-thread CoInitialize counting
 * and task memory.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "fake_server.h"
#include "test_support.h"

namespace {

// The GUID text holds ZO_GUID_TEXT_LENGTH units including the terminator, so one fewer unit is
// kept. Each unit is narrowed to a char, which is enough for braces, dashes and hex digits.
std::string ClsidKey(const CLSID& clsid) {
    char16_t text[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(clsid, text, ZO_GUID_TEXT_LENGTH);
    return "CLSID\\" + std::string(text, text + ZO_GUID_TEXT_LENGTH - 1);
}

// Creates an object of the class and answers its value, or the failure code.
int64_t CreateValue(const CLSID& clsid) {
    IFakeValue* object = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeValue,
                                        reinterpret_cast<void**>(&object));
    // A failing HRESULT is negative, so it cannot be mistaken for the 1 or 2 a fake object
    // answers.
    if (FAILED(hr)) return hr;
    const int32_t value = object->Value();
    object->Release();
    return value;
}

class ActivationTest : public TempRegistryTest {
protected:
    void Register() {
        // Runs the registration tool on the fake server library and stops the test with the tool's
        // error output if it fails.
        const ProgramResult result = RunZoregsvr({FakeServerPath()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    void Unregister() {
        const ProgramResult result = RunZoregsvr({"-u", FakeServerPath()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
};

TEST_F(ActivationTest, RegistrationWritesTheClassKeys) {
    Register();
    const std::string clsid = ClsidKey(CLSID_FakeGadget);
    const std::string library = std::filesystem::canonical(FakeServerPath()).string();
    // Both paths are made canonical so that a relative or linked library path still compares
    // equal.
    EXPECT_EQ(std::filesystem::canonical(Query((clsid + "\\InprocServer32").c_str())), library);
    EXPECT_EQ(Query((clsid + "\\InprocServer32").c_str(), "ThreadingModel"), "Both");
    EXPECT_EQ(Query((clsid + "\\ProgID").c_str()), "ZoFake.Gadget.1");
    EXPECT_EQ(Query((clsid + "\\VersionIndependentProgID").c_str()), "ZoFake.Gadget");
    // substr(6) drops the leading "CLSID\" of the key, leaving the braced GUID text that the
    // ProgID keys hold.
    EXPECT_EQ(Query("ZoFake.Gadget.1\\CLSID"), clsid.substr(6));
    EXPECT_EQ(Query("ZoFake.Gadget\\CurVer"), "ZoFake.Gadget.1");
    EXPECT_EQ(Query("ZoFake.Gadget\\CLSID"), clsid.substr(6));

    Unregister();
    // Every key that registration wrote must be gone, which a delete reports as a missing key.
    for (const std::string& key : {clsid, std::string("ZoFake.Gadget.1"), std::string("ZoFake.Gadget")})
        EXPECT_EQ(ZoRegDeleteKey(key.c_str()), REGDB_E_KEYMISSING) << key;
}

TEST_F(ActivationTest, CreatesByClsidAndByProgId) {
    Register();
    EXPECT_EQ(CreateValue(CLSID_FakeGadget), 1);

    // The lower-case independent ProgID must resolve too, so the test expects ProgID lookup to
    // ignore case.
    for (const char16_t* progId : {u"ZoFake.Gadget.1", u"zofake.gadget"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_TRUE(clsid == CLSID_FakeGadget);
    }
    char16_t* progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_FakeGadget, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"ZoFake.Gadget.1");
    CoTaskMemFree(progId);

    void* factory = nullptr;
    // The factory comes back holding a reference, which the test releases at the end.
    ASSERT_EQ(CoGetClassObject(CLSID_FakeGadget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory), S_OK);
    IUnknown* object = nullptr;
    EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUnknown,
                                                                   reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    object->Release();
    static_cast<IClassFactory*>(factory)->Release();
}

TEST_F(ActivationTest, ReportsWhyAClassCannotBeCreated) {
    Register();
    // Each CLSID gets a different registration: a server path to a file that does not exist, a
    // library expected to fail as a server, a ProgID key without a server key, no key at all, and
    // the real fake server, which does not know the class.
    const CLSID missingLibrary{0x5A0F0010, 0, 0, {1}};
    const CLSID noEntryPoint{0x5A0F0011, 0, 0, {1}};
    const CLSID noServerKey{0x5A0F0012, 0, 0, {1}};
    const CLSID unknown{0x5A0F0013, 0, 0, {1}};
    const CLSID unknownToServer{0x5A0F0014, 0, 0, {1}};
    ZoRegSetValue((ClsidKey(missingLibrary) + "\\InprocServer32").c_str(), nullptr,
                  (Folder() + "/libnothere.so").c_str());
    ZoRegSetValue((ClsidKey(noEntryPoint) + "\\InprocServer32").c_str(), nullptr,
                  (BinDir() + "/libzoactivation.so").c_str());
    ZoRegSetValue((ClsidKey(noServerKey) + "\\ProgID").c_str(), nullptr, "No.Server.1");
    ZoRegSetValue((ClsidKey(unknownToServer) + "\\InprocServer32").c_str(), nullptr,
                  FakeServerPath().c_str());
    struct Case {
        CLSID clsid;
        HRESULT expected;
    };
    const Case cases[] = {
        {missingLibrary, CO_E_DLLNOTFOUND},   {noEntryPoint, CO_E_ERRORINDLL},
        {noServerKey, REGDB_E_CLASSNOTREG},   {unknown, REGDB_E_CLASSNOTREG},
        {unknownToServer, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // out starts out pointing at itself, a non-null value, so the check below shows that the
        // call cleared it on failure.
        void* out = &out;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        out = &out;
        EXPECT_EQ(CoGetClassObject(c.clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out),
                  c.expected);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ActivationTest, RefusesBadRequests) {
    Register();
    // A non-null outer unknown asks for aggregation, which must be refused.
    IUnknown* outer = reinterpret_cast<IUnknown*>(this);
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(CLSID_FakeGadget, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    out = &out;
    // 0x4 asks for a local server, a context that in-process activation does not serve.
    EXPECT_EQ(CoCreateInstance(CLSID_FakeGadget, nullptr, 0x4 /* local server */, IID_IUnknown, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(CoCreateInstance(CLSID_FakeGadget, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_FakeGadget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
              E_POINTER);
    EXPECT_EQ(CoGetClassObject(CLSID_FakeGadget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
              E_POINTER);

    // clsid starts out non-null so that the check below shows a failed lookup clears it to
    // GUID_NULL.
    CLSID clsid{0x1, 0, 0, {0}};
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.ProgId", &clsid), CO_E_CLASSSTRING);
    EXPECT_TRUE(clsid == GUID_NULL);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromProgID(u"ZoFake.Gadget.1", nullptr), E_POINTER);
    // A key path, an empty name, a key with no CLSID subkey and a CLSID value that is not GUID
    // text are each refused with their own code.
    EXPECT_EQ(CLSIDFromProgID(u"ZoFake.Gadget.1\\CLSID", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
    ZoRegCreateKey("Half.Registered");
    EXPECT_EQ(CLSIDFromProgID(u"Half.Registered", &clsid), REGDB_E_CLASSNOTREG);
    ZoRegSetValue("Bad.Clsid\\CLSID", nullptr, "{not a clsid}");
    EXPECT_EQ(CLSIDFromProgID(u"Bad.Clsid", &clsid), CO_E_CLASSSTRING);

    // The pointer points at itself so that the check below shows ProgIDFromCLSID cleared it.
    char16_t* progId = reinterpret_cast<char16_t*>(&progId);
    EXPECT_EQ(ProgIDFromCLSID(CLSID{0x5A0F0013, 0, 0, {1}}, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
    EXPECT_EQ(ProgIDFromCLSID(CLSID_FakeGadget, nullptr), E_POINTER);
}

// Only this test creates widgets, so that the widget class is not yet known when asked.
TEST_F(ActivationTest, SeesUnregistrationOfAnotherProcess) {
    Register();
    // The gadget class is now known to this process; the widget class is asked for only after
    // unregistration.
    ASSERT_EQ(CreateValue(CLSID_FakeGadget), 1);
    Unregister();
    // A class never created before is looked up at once and found missing.
    EXPECT_EQ(CreateValue(CLSID_FakeWidget), REGDB_E_CLASSNOTREG);
    // A class already known is checked again once the short trust period is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(CreateValue(CLSID_FakeGadget), REGDB_E_CLASSNOTREG);
    Register();
    EXPECT_EQ(CreateValue(CLSID_FakeWidget), 2);
    EXPECT_EQ(CreateValue(CLSID_FakeGadget), 1);
}

TEST_F(ActivationTest, SeesItsOwnChangesAtOnce) {
    Register();
    ASSERT_EQ(CreateValue(CLSID_FakeGadget), 1);
    ASSERT_EQ(ZoRegSetValue((ClsidKey(CLSID_FakeGadget) + "\\InprocServer32").c_str(), nullptr,
                            (Folder() + "/moved.so").c_str()),
              S_OK);
    // The server path now names a file that does not exist, and the change made in this process
    // shows without any wait.
    EXPECT_EQ(CreateValue(CLSID_FakeGadget), CO_E_DLLNOTFOUND);
}

TEST_F(ActivationTest, ThreadsCreateAtOnce) {
    Register();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Eight threads each create 2000 gadgets, 16000 in all, and any answer other than 1 counts as
    // a failure.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) failures += CreateValue(CLSID_FakeGadget) != 1;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Every object was released again.
    void* library = dlopen(FakeServerPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // S_OK means that no fake object is alive and no server lock is held.
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(library);
}

TEST(Initialisation, CountsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A second call on the same thread answers S_FALSE, while a new thread gets an S_OK of its
    // own.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    HRESULT other = E_FAIL;
    std::thread([&] {
        other = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    // Two calls balance the two initialisations; after the extra one, a fresh CoInitialize answers
    // S_OK again.
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many does no harm
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(TaskMemory, AllocatesAndFrees) {
    void* block = CoTaskMemAlloc(64);
    ASSERT_NE(block, nullptr);
    CoTaskMemFree(block);
    // Freeing null is accepted.
    CoTaskMemFree(nullptr);
}

}  // namespace
