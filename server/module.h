// The process-wide module of the server: the object map of its 21 classes with their class
// factories, the live, created and lock counts, and the live-object table.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "UlvorinZO.h"

namespace zo {

// Builds a new object of one class and asks it for an interface.
using CreateFunction = HRESULT (*)(REFIID iid, void** out);

struct ClassEntry {
    const CLSID* clsid;
    IClassFactory* factory;
    const char* progId;
    const char* versionIndependentProgId;
    const char* description;
};

constexpr int kClassCount = 21;

class zoModule {
public:
    int EntryCount() const { return entryCount_; }
    const ClassEntry& Entry(int i) const { return entries_[i]; }
    const ClassEntry* Find(REFCLSID clsid) const;
    const std::string& Path() const { return path_; }
    const GUID& TypeLibrary() const { return *typeLibrary_; }
    uint16_t MajorVersion() const { return majorVersion_; }
    uint16_t MinorVersion() const { return minorVersion_; }

    std::atomic<int32_t> liveCount{0};
    std::atomic<int32_t> createdCount{0};
    std::atomic<int32_t> lockCount{0};

private:
    friend zoModule& Module();
    friend zoModule& ModuleStorage();
    void Build();

    const GUID* typeLibrary_ = nullptr;
    ClassEntry entries_[32]{};
    int entryCount_ = 0;
    std::string path_;
    uint16_t majorVersion_ = 0, minorVersion_ = 0;
};

// The module, built on first use (the first call of any export), never rebuilt.
zoModule& Module();

void CountComponentUp();
void CountComponentDown();
int32_t LiveComponentCount();
int32_t CreatedComponentCount();

// The live-object table: slots of primary interfaces of components created while tracing.
bool RegisterLiveObject(IUnknown* object);
void UnregisterLiveObject(IUnknown* object);
// Calls visit for every non-null slot in slot order.
void ForEachLiveObject(void (*visit)(IUnknown* object, void* context), void* context);
int32_t LiveObjectTableSize();

// The ProgID of one of this server's classes, or null.
const char* ProgIdOfClass(REFCLSID clsid);

}  // namespace zo
