/*
 * Builds the server's module once, on first use: it records the library's own path, fills the
 * default conversion strings and enters one class entry with a factory per class definition,
 * building each class's singleton as it goes. Component counts are relaxed atomics in the module's
 * storage, which can be reached before the build finishes. The live-object table is a separate
 * array that lives as long as the process, guarded by a recursive mutex. Its slots are reused and
 * never moved, so registering and unregistering only write a pointer.
 */
#include "module.h"

#include <dlfcn.h>

#include <mutex>

#include "class_factory.h"
#include "class_table.h"
#include "component.h"
#include "dyn_array.h"
#include "stream_options.h"
#include "text_helpers.h"

namespace zo {

namespace {

// The live-object table; entries never move when it grows.
// The live-object table, made on first use (uncounted, 16 slots in blocks of 16), so that
// components built while the module itself is being built find it too.
struct LiveObjectTable {
    LiveObjectTable() {
        UncountedScope uncounted;
        // Tracked like every server allocation; lives as long as the process.
        if (void* memory = TrackedAlloc(sizeof(zoDynArray<IUnknown*>)))
            slots = new (memory) zoDynArray<IUnknown*>(16, 16, 16);
    }
    std::recursive_mutex lock;  // a visit may log, and logging may register
    // Stays null when the allocation fails; every table function then does nothing or reports
    // failure.
    zoDynArray<IUnknown*>* slots = nullptr;
};

LiveObjectTable& Table() {
    static LiveObjectTable table;
    return table;
}

std::string LibraryPath() {
    Dl_info info{};
    // Asks the dynamic loader which loaded file holds this very function, which gives the server
    // library's path rather than the host program's. realpath resolves links, the raw name is the
    // fallback, and an empty string means the lookup failed.
    if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname) {
        char resolved[4096];
        if (realpath(info.dli_fname, resolved)) return resolved;
        return info.dli_fname;
    }
    return {};
}

}  // namespace

// The module's storage and counts, reachable while the module is being built: the
// singletons built then count as live components like any other.
zoModule& ModuleStorage() {
    static zoModule module;
    return module;
}

zoModule& Module() {
    zoModule& module = ModuleStorage();
    static std::once_flag built;
    // Components built inside Build count themselves through ModuleStorage, not Module, because
    // calling Module from Build would re-enter call_once on the same flag.
    std::call_once(built, [&module] { module.Build(); });
    return module;
}

void zoModule::Build() {
    // The table must exist before the first singleton below registers itself.
    Table();
    path_ = LibraryPath();
    FillConvertStringDefaults(&g_defaultConvertStrings);
    for (const ClassDefinition& definition : kClassDefinitions) {
        if (*definition.clsid == CLSID_ZoKernel) {
            typeLibrary_ = &LIBID_UlvorinZO;
            majorVersion_ = 1;
            minorVersion_ = 1;
        }
        ClassEntry& entry = entries_[entryCount_++];
        entry.clsid = definition.clsid;
        entry.factory = zoClassFactory::Make(definition.create);
        entry.progId = definition.progId;
        entry.versionIndependentProgId = definition.versionIndependentProgId;
        entry.description = "";
        if (definition.buildSingleton) definition.buildSingleton();
    }
}

const ClassEntry* zoModule::Find(REFCLSID clsid) const {
    for (int i = 0; i < entryCount_; ++i)
        if (*entries_[i].clsid == clsid) return &entries_[i];
    return nullptr;
}

void CountComponentUp() {
    zoModule& module = ModuleStorage();
    module.liveCount.fetch_add(1, std::memory_order_relaxed);
    module.createdCount.fetch_add(1, std::memory_order_relaxed);
}

void CountComponentDown() { ModuleStorage().liveCount.fetch_sub(1, std::memory_order_relaxed); }
int32_t LiveComponentCount() { return ModuleStorage().liveCount.load(std::memory_order_relaxed); }
int32_t CreatedComponentCount() { return ModuleStorage().createdCount.load(std::memory_order_relaxed); }

bool RegisterLiveObject(IUnknown* object) {
    LiveObjectTable& table = Table();
    std::lock_guard guard(table.lock);
    if (!table.slots) return false;
    // The first free slot is reused before the array grows, so its size stays at the largest
    // number of objects registered at the same time.
    for (int32_t i = 0; i < table.slots->GetSize(); ++i) {
        IUnknown** slot = table.slots->At(i);
        if (!*slot) {
            *slot = object;
            return true;
        }
    }
    UncountedScope uncounted;
    const int32_t added = table.slots->Add(1);
    if (added < 0) return false;
    *table.slots->At(added) = object;
    return true;
}

void UnregisterLiveObject(IUnknown* object) {
    LiveObjectTable& table = Table();
    std::lock_guard guard(table.lock);
    if (!table.slots) return;
    for (int32_t i = 0; i < table.slots->GetSize(); ++i) {
        IUnknown** slot = table.slots->At(i);
        // Only the first matching slot is cleared, and it is left empty rather than closed up, so
        // the other objects keep their positions.
        if (*slot == object) {
            *slot = nullptr;
            return;
        }
    }
}

void ForEachLiveObject(void (*visit)(IUnknown* object, void* context), void* context) {
    LiveObjectTable& table = Table();
    // The lock is held across every visit; because it is recursive, a visit that logs may register
    // a new object on this thread, and that object is visited in the same pass if it lands in a
    // later slot.
    std::lock_guard guard(table.lock);
    if (!table.slots) return;
    for (int32_t i = 0; i < table.slots->GetSize(); ++i)
        if (IUnknown* object = *table.slots->At(i)) visit(object, context);
}

int32_t LiveObjectTableSize() {
    LiveObjectTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.slots ? table.slots->GetSize() : 0;
}

const char* ProgIdOfClass(REFCLSID clsid) {
    // Reads the static definitions rather than the module, so it answers without building the
    // module.
    for (const ClassDefinition& definition : kClassDefinitions)
        if (*definition.clsid == clsid) return definition.progId;
    return nullptr;
}

}  // namespace zo
