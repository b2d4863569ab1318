/*
 * Writes and removes the registry keys that let the server's classes be found by ProgID and CLSID,
 * and its type library by GUID and version. Registering a class first removes its old keys and
 * then writes the ProgID key, the version-independent ProgID key and the CLSID key with its
 * subkeys. Removal deletes leaf keys before their parents.
 */
#include "registration.h"

#include <string>

#include "utf16.h"

namespace zo {

namespace {

std::string GuidText(REFGUID guid) {
    char16_t text[ZO_GUID_TEXT_LENGTH];
    StringFromGUID2(guid, text, ZO_GUID_TEXT_LENGTH);
    // Converted to UTF-8 because every registry path here is built as a narrow string.
    return Utf16ToUtf8(View16(text));
}

// Creates the key (key\subkey when a subkey is given) and sets its value when one is given.
bool SetRegistryKey(const std::string& key, const char* subkey, const char* value,
                    const char* valueName = nullptr) {
    std::string path = key;
    if (subkey) path += std::string("\\") + subkey;
    if (FAILED(ZoRegCreateKey(path.c_str()))) return false;
    return !value || SUCCEEDED(ZoRegSetValue(path.c_str(), valueName, value));
}

void DeleteKey(const std::string& path) { ZoRegDeleteKey(path.c_str()); }

std::string TypeLibraryKey(const zoModule& module) {
    return "TypeLib\\" + GuidText(module.TypeLibrary()) + "\\" + std::to_string(module.MajorVersion()) +
           "." + std::to_string(module.MinorVersion());
}

}  // namespace

bool RegisterClassEntry(const ClassEntry& entry, const std::string& modulePath) {
    // Clearing first drops any stale subkeys that an earlier registration left behind.
    UnregisterClassEntry(entry);
    const std::string clsid = GuidText(*entry.clsid);
    const char* description = entry.description ? entry.description : "";

    // A failure in the ProgID keys stops at once, but the CLSID steps below are all tried through
    // &=, and any one failure makes the result false.
    if (!SetRegistryKey(entry.progId, nullptr, description) ||
        !SetRegistryKey(entry.progId, "CLSID", clsid.c_str()))
        return false;
    const std::string vi = entry.versionIndependentProgId;
    if (!SetRegistryKey(vi, nullptr, description) || !SetRegistryKey(vi, "CurVer", entry.progId) ||
        !SetRegistryKey(vi, "CLSID", clsid.c_str()))
        return false;

    const std::string key = "CLSID\\" + clsid;
    bool ok = SetRegistryKey(key, nullptr, description);
    ok &= SetRegistryKey(key, "ProgID", entry.progId);
    ok &= SetRegistryKey(key, "VersionIndependentProgID", entry.versionIndependentProgId);
    ok &= SetRegistryKey(key, "NotInsertable", nullptr);
    // InprocServer32 gets the library path as its value, and then ThreadingModel set to Both as a
    // named value.
    ok &= SetRegistryKey(key, "InprocServer32", modulePath.c_str());
    ok &= SetRegistryKey(key, "InprocServer32", "Both", "ThreadingModel");
    return ok;
}

void UnregisterClassEntry(const ClassEntry& entry) {
    const std::string vi = entry.versionIndependentProgId;
    const std::string progId = entry.progId;
    const std::string key = "CLSID\\" + GuidText(*entry.clsid);
    // Leaf keys first: a key with subkeys cannot be deleted.
    for (const std::string& path :
         {vi + "\\CurVer", vi + "\\CLSID", vi, progId + "\\CLSID", progId, key + "\\ProgID",
          key + "\\VersionIndependentProgID", key + "\\NotInsertable", key + "\\InprocServer32", key})
        DeleteKey(path);
}

void RegisterTypeLibrary(const zoModule& module) {
    // For version 1.1 the key reads TypeLib\{guid}\1.1; the results below are ignored, so one
    // failed step does not stop the rest.
    const std::string key = TypeLibraryKey(module);
    const std::string path = module.Path();
    // The folder is the path up to its last '/', so /usr/lib/server.so gives /usr/lib, and a path
    // without '/' gives an empty folder.
    const std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    SetRegistryKey(key, nullptr, "UlvorinZO");
    SetRegistryKey(key, "FLAGS", "0");
    SetRegistryKey(key, "HELPDIR", folder.c_str());
    SetRegistryKey(key, "0\\linux64", path.c_str());
}

void UnregisterTypeLibrary(const zoModule& module) {
    const std::string key = TypeLibraryKey(module);
    for (const std::string& path : {key + "\\0\\linux64", key + "\\0", key + "\\FLAGS", key + "\\HELPDIR", key})
        DeleteKey(path);
    // The library's own key goes when no other version is left in it.
    DeleteKey("TypeLib\\" + GuidText(module.TypeLibrary()));
}

}  // namespace zo
