/*
 * Implements the shared component base: objects live in tracked memory, enter the live count when
 * counting is on, trace reference changes when the log level asks for it, and leave the
 * live-object table, the count and memory together in GoDown.
 */
#include "component.h"

#include "log.h"
#include "module.h"
#include "text_helpers.h"
#include "tracked_memory.h"

namespace zo {

// Being noexcept, a failed allocation yields null, which CreateComponent turns into E_OUTOFMEMORY.
void* zoComponent::operator new(size_t size) noexcept { return TrackedAlloc(size); }
void zoComponent::operator delete(void* block) noexcept { TrackedFree(block); }

zoComponent::zoComponent() {
    // counted_ records the decision, so GoDown only counts down components that were counted up,
    // whatever the thread's counting state is at destruction.
    if (CountingObjects()) {
        counted_ = true;
        CountComponentUp();
    }
}

zoComponent::~zoComponent() {
    TrackedFree(name_);
    name_ = nullptr;
}

void zoComponent::Announce() {
    // The table slot is taken only with a log and debug level 1 or more; registered_ remembers it.
    if (!CurrentLog() || DebugLevel() < 1) return;
    LogMessage(this, u"** : Object up");
    registered_ = RegisterLiveObject(Identity());
}

ULONG zoComponent::AddRefComponent() {
    if (CurrentLog() && DebugLevel() >= 2) {
        char16_t text[64];
        FormatInto(text, 64, u"++ RefCnt=%d", RefCount() + 1);
        LogMessage(this, text);
    }
    // Relaxed ordering is enough for an increment, since the caller already holds a reference.
    return static_cast<ULONG>(refCount_.fetch_add(1, std::memory_order_relaxed) + 1);
}

ULONG zoComponent::ReleaseComponent() {
    if (CurrentLog() && DebugLevel() >= 2) {
        char16_t text[64];
        FormatInto(text, 64, u"-- : RefCnt=%d", RefCount() - 1);
        LogMessage(this, text);
    }
    // Acquire-release makes every other thread's earlier writes visible before the last releaser
    // destroys the object.
    const int32_t count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count > 0) return static_cast<ULONG>(count);
    GoDown();
    return 0;
}

void zoComponent::DestroyUnreferenced() { GoDown(); }

// Leaves the table before delete so no slot ever names freed memory.
void zoComponent::GoDown() {
    // The slot is cleared whatever the level now, so that the table never keeps a dead object.
    if (registered_) UnregisterLiveObject(Identity());
    if (CurrentLog() && DebugLevel() >= 1) LogMessage(this, u"00 : Object down");
    if (counted_) CountComponentDown();
    delete this;
}

// The old name is freed first, so repeated naming does not leak.
void zoComponent::SetComponentName(const char16_t* name) {
    TrackedFree(name_);
    name_ = TrackedStrDup(name);
}

}  // namespace zo
