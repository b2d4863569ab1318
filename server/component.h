// The common base of every server object: reference count, name, live counting, the
// live-object table entry and the traces of creation, reference counting and destruction.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "UlvorinZO.h"

namespace zo {

// While set on this thread, new components are counted as live and tracked allocations
// enter the statistics. The server clears it around its own bookkeeping. A process-wide
// count of threads that cleared it keeps the common case (nobody did) free of a
// thread-local read, which costs a call in a shared library.
inline std::atomic<int32_t> g_threadsNotCounting{0};
inline thread_local bool t_countObjects = true;
inline bool CountingObjects() {
    return g_threadsNotCounting.load(std::memory_order_relaxed) == 0 || t_countObjects;
}
// Sets the flag and gives back its previous value.
inline bool SetCountingObjects(bool on) {
    const bool previous = t_countObjects;
    if (previous != on) g_threadsNotCounting.fetch_add(on ? -1 : 1, std::memory_order_relaxed);
    t_countObjects = on;
    return previous;
}

// Clears object counting for its lifetime, then restores the previous state.
class UncountedScope {
public:
    UncountedScope() : previous_(SetCountingObjects(false)) {}
    ~UncountedScope() { SetCountingObjects(previous_); }
    UncountedScope(const UncountedScope&) = delete;
    UncountedScope& operator=(const UncountedScope&) = delete;

private:
    bool previous_;
};

class zoComponent {
public:
    zoComponent(const zoComponent&) = delete;
    zoComponent& operator=(const zoComponent&) = delete;

    // Components live in tracked memory; a failed allocation gives null, not an exception.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The primary interface: the component's identity in the live-object table and the log.
    virtual IUnknown* Identity() = 0;
    virtual const CLSID& ClassId() const = 0;

    ULONG AddRefComponent();
    ULONG ReleaseComponent();
    void SetComponentName(const char16_t* name);
    const char16_t* ComponentName() const { return name_; }
    int32_t RefCount() const { return refCount_.load(std::memory_order_relaxed); }

    // The last construction step: the "Object up" trace and the live-object table entry,
    // when tracing is on.
    void Announce();
    // Destroys a component that no reference ever reached (a failed QueryInterface at creation).
    void DestroyUnreferenced();

protected:
    zoComponent();
    virtual ~zoComponent();

private:
    void GoDown();

    std::atomic<int32_t> refCount_{0};
    char16_t* name_ = nullptr;
    bool counted_ = false;     // entered the module's live count at construction
    bool registered_ = false;  // holds a slot of the live-object table
};

// IUnknown's counting for a component with the given interfaces; the class adds its own
// QueryInterface (which decides the order of the answers) and GetClassID.
template <class Primary, class... Secondary>
class zoObject : public Primary, public Secondary..., public zoComponent {
public:
    ULONG AddRef() override { return AddRefComponent(); }
    ULONG Release() override { return ReleaseComponent(); }
    IUnknown* Identity() override { return static_cast<Primary*>(this); }
};

// As zoObject, for a primary interface derived from IzoComponent.
template <class Primary, class... Secondary>
class zoComponentObject : public zoObject<Primary, Secondary...> {
public:
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = this->ClassId();
        return S_OK;
    }
    void SetName(const char16_t* name) override { this->SetComponentName(name); }
    const char16_t* GetName() override { return this->ComponentName(); }
};

// Hands out `itf` through `out` with a reference; S_OK.
template <class Interface>
HRESULT Answer(Interface* itf, void** out) {
    *out = itf;
    itf->AddRef();
    return S_OK;
}

// Builds a component, announces it and asks it for `iid`. A component whose QueryInterface
// fails is destroyed at once. Allocation failure gives E_OUTOFMEMORY (the allocator has
// logged it).
template <class T, class... Args>
HRESULT CreateComponent(REFIID iid, void** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    T* object = new T(static_cast<Args&&>(args)...);
    if (!object) return E_OUTOFMEMORY;
    object->Announce();
    const HRESULT hr = object->QueryInterface(iid, out);
    if (FAILED(hr)) {
        *out = nullptr;
        object->DestroyUnreferenced();
    }
    return hr;
}

}  // namespace zo
