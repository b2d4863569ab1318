// The server as a client gets it: libKestrum.so from the build folder, loaded once and
// registered into the test process's own registry.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "UlvorinZO.h"

namespace zo::test {

inline testing::AssertionResult LoadAndRegisterServer() {
    const char* folder = std::getenv("ZO_BIN_DIR");
    if (!folder) return testing::AssertionFailure() << "ZO_BIN_DIR is not set";
    const std::string path = std::string(folder) + "/libKestrum.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return testing::AssertionFailure() << dlerror();
    auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(library, "DllRegisterServer"));
    if (!registerServer) return testing::AssertionFailure() << "no DllRegisterServer in " << path;
    if (const HRESULT hr = registerServer(); FAILED(hr))
        return testing::AssertionFailure() << "DllRegisterServer gave " << std::hex << hr;
    return testing::AssertionSuccess();
}

}  // namespace zo::test
