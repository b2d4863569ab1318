// The matrices as a client reaches them: through the activation layer, with the server
// registered in the test's own registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "UlvorinZO.h"
#include "loaded_server.h"

namespace {

class MatrixThroughServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder name carries the process id, so concurrent test runs each get their own
        // registry.
        folder_ = std::filesystem::temp_directory_path() / ("zo-matrix-server-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // The registry location is set, overwriting any inherited value, before the server is
        // loaded and registered, so registration lands in this folder.
        setenv("ZO_REGISTRY", (folder_ / "registry").c_str(), 1);
        ASSERT_TRUE(zo::test::LoadAndRegisterServer());
    }
    // Deletes the folder, and with it the registry written during the suite.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    static inline std::filesystem::path folder_;
};

TEST_F(MatrixThroughServer, KindsAreCreatedByProgIdAndClass) {
    // ProgIDs with and without a version suffix are both expected to resolve to their class.
    const struct { const char16_t* progId; CLSID clsid; int32_t type; } kinds[] = {
        {u"UlvorinZO.zoDoubleMatrix.1", CLSID_ZoDoubleMatrix, ZO_MT_DOUBLE},
        {u"UlvorinZO.zoLongMatrix", CLSID_ZoLongMatrix, ZO_MT_LONG},
        {u"UlvorinZO.zoByteMatrix.1", CLSID_ZoByteMatrix, ZO_MT_BYTE},
    };
    for (const auto& kind : kinds) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(kind.progId, &clsid), S_OK);
        EXPECT_TRUE(clsid == kind.clsid);
        void* out = nullptr;
        // Activation goes through the registered in-process server, reached by class identifier.
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IzoMatrix, &out), S_OK);
        auto* matrix = static_cast<IzoMatrix*>(out);
        int32_t type = 0;
        matrix->GetType(&type);
        EXPECT_EQ(type, kind.type);
        matrix->Release();
    }
}

TEST_F(MatrixThroughServer, FactoryMatrixTravelsThroughAStream) {
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ZoMatrixFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IzoMatrixFactory, &out), S_OK);
    auto* factory = static_cast<IzoMatrixFactory*>(out);
    IzoMatrix* matrix = nullptr;
    ASSERT_EQ(factory->Create(ZO_MT_LONG, &matrix), S_OK);
    // Aggregate form: the first member is the count, then the values.
    const zoIndex sizes{2, {2, 2}};
    ASSERT_EQ(matrix->Create(&sizes), S_OK);
    const zoIndex at{2, {1, 0}};
    matrix->SetAsLong(&at, 42);

    const std::u16string path = (folder_ / "m.txt").u16string();
    // Mode 2 writes the file first, then mode 1 reads it back. A fresh stream object serves each
    // pass.
    for (int mode : {2, 1}) {
        ASSERT_EQ(CoCreateInstance(CLSID_ZoTextFileStream, nullptr, CLSCTX_INPROC_SERVER, IID_IzoFileStream, &out), S_OK);
        auto* stream = static_cast<IzoFileStream*>(out);
        ASSERT_EQ(stream->Create(path.c_str(), mode), S_OK);
        if (mode == 2) {
            EXPECT_EQ(stream->WriteComponent(matrix), S_OK);
        } else {
            IzoComponent* read = nullptr;  // made from the class named in the frame
            // Any success code is accepted, since a reading stream may answer with one other than
            // S_OK.
            EXPECT_TRUE(SUCCEEDED(stream->ReadComponent(&read)));
            ASSERT_NE(read, nullptr);
            IzoMatrix* copy = nullptr;
            // ReadComponent hands out the component interface, so the matrix interface is asked
            // for separately, and both references are released.
            ASSERT_EQ(read->QueryInterface(IID_IzoMatrix, reinterpret_cast<void**>(&copy)), S_OK);
            int32_t value = 0;
            copy->GetAsLong(&at, &value);
            EXPECT_EQ(value, 42);
            copy->Release();
            read->Release();
        }
        stream->Release();
    }
    matrix->Release();
}

}  // namespace
