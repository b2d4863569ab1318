// zoregsvr [-u] LIBRARY: registers (or with -u unregisters) an in-process server by calling
// its own DllRegisterServer (DllUnregisterServer), and says what happened in one line.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "zoactivation.h"

namespace {

struct Arguments {
    bool unregister = false;
    std::string library;
};

bool ParseArguments(int argc, char** argv, Arguments* arguments) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !arguments->unregister)
            arguments->unregister = true;
        else if (argv[i][0] != '-' && arguments->library.empty() && argv[i][0] != '\0')
            arguments->library = argv[i];
        else
            return false;
    }
    return !arguments->library.empty();
}

// A path without a slash would make dlopen search the library path instead of the folder
// that the user means.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

int Run(const Arguments& arguments) {
    const std::string path = AbsolutePath(arguments.library);
    const char* entryName = arguments.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // The server stays loaded until the process ends, like every in-process server.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: %s\n", path.c_str(), dlerror());
        return 1;
    }
    void* symbol = dlsym(library, entryName);
    if (!symbol) {
        std::fprintf(stderr, "%s was not found in %s.\n", entryName, path.c_str());
        return 1;
    }
    const HRESULT hr = reinterpret_cast<PFN_DllRegisterServer>(symbol)();
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s in %s failed: 0x%08X\n", entryName, path.c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entryName, path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!ParseArguments(argc, argv, &arguments)) {
        std::fprintf(stderr, "usage: zoregsvr [-u] LIBRARY\n");
        return 1;
    }
    return Run(arguments);
}
