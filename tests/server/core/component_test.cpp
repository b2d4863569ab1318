/*
 * Tests the reference-counted component base: interface lookup under one identity, cleanup when
 * creation fails, owned name copies, the live and created counters, uncounted creation, traces by
 * debug level and the live-object table. TestComponent supplies a two-interface QueryInterface
 * built on Answer, and MakeComponent creates one through CreateComponent, expecting S_OK. Tests
 * that change the debug level do so while a LogCapture is alive, and its destructor puts back the
 * previous sink and level 0.
 */
#include <gtest/gtest.h>

#include "component.h"
#include "log_capture.h"
#include "module.h"
#include "tracked_memory.h"

namespace zo {
namespace {

// A component of two interfaces, as the server's classes are built.
class TestComponent final : public zoComponentObject<IzoComponent, IzoAccessControl> {
public:
    // *out is cleared before matching, so a failed lookup leaves null. IPersist and IUnknown both
    // map to the IzoComponent base, so every IUnknown request gives the same address whichever
    // interface asked. The identity test relies on each successful lookup adding one reference.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IzoComponent || iid == IID_IPersist || iid == IID_IUnknown)
            return Answer(static_cast<IzoComponent*>(this), out);
        if (iid == IID_IzoAccessControl) return Answer(static_cast<IzoAccessControl*>(this), out);
        return E_NOINTERFACE;
    }
    const CLSID& ClassId() const override { return CLSID_ZoCell; }
    HRESULT SetFlags(int32_t flags) override {
        // Only the low two bits are kept. For example, SetFlags(6) stores 2.
        flags_ = flags & 3;
        return S_OK;
    }
    int32_t GetFlags() override { return flags_; }

private:
    // A new component starts with both flag bits set.
    int32_t flags_ = 3;
};

IzoComponent* MakeComponent() {
    IzoComponent* component = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. On failure
    // the null pointer goes back to the caller.
    EXPECT_EQ(CreateComponent<TestComponent>(IID_IzoComponent, reinterpret_cast<void**>(&component)), S_OK);
    return component;
}

TEST(Component, QueryInterfaceKeepsOneIdentity) {
    IzoComponent* component = MakeComponent();
    IzoAccessControl* access = nullptr;
    ASSERT_EQ(component->QueryInterface(IID_IzoAccessControl, reinterpret_cast<void**>(&access)), S_OK);
    IUnknown *fromComponent = nullptr, *fromAccess = nullptr;
    component->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromComponent));
    access->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromAccess));
    EXPECT_EQ(fromComponent, fromAccess);
    EXPECT_EQ(access->AddRef(), 5u);  // one reference each: component, access, two IUnknowns
    // The non-null sentinel lets the test see that the failed lookup wrote null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(access->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Four releases undo the AddRef and the three lookups, so the last Release drops the creation
    // reference and must reach 0.
    for (int i = 0; i < 4; ++i) access->Release();
    EXPECT_EQ(component->Release(), 0u);
}

TEST(Component, FailedQueryInterfaceAtCreationDestroysTheObject) {
    const int32_t live = LiveComponentCount();
    // The sentinel shows that failed creation still clears the output pointer.
    void* out = reinterpret_cast<void*>(1);
    // The class lacks IClassFactory, so creation must fail. An unchanged live count shows the new
    // object was destroyed, not leaked.
    EXPECT_EQ(CreateComponent<TestComponent>(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveComponentCount(), live);
}

TEST(Component, NameIsOwnedCopy) {
    IzoComponent* component = MakeComponent();
    // The array is writable. Changing it after SetName shows that GetName reads the component's
    // own copy.
    char16_t name[] = u"Матрица";
    component->SetName(name);
    name[0] = u'X';
    EXPECT_EQ(std::u16string(component->GetName()), u"Матрица");
    // An empty name and a null name both clear the name to null, not to an empty copy.
    component->SetName(u"");
    EXPECT_EQ(component->GetName(), nullptr);
    component->SetName(nullptr);
    EXPECT_EQ(component->GetName(), nullptr);
    CLSID clsid{};
    // GetClassID reports the CLSID returned by ClassId.
    EXPECT_EQ(component->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZoCell);
    component->Release();
}

TEST(Component, LiveAndCreatedCountsFollowComponents) {
    const int32_t live = LiveComponentCount(), created = CreatedComponentCount();
    IzoComponent* a = MakeComponent();
    IzoComponent* b = MakeComponent();
    EXPECT_EQ(LiveComponentCount(), live + 2);
    EXPECT_EQ(CreatedComponentCount(), created + 2);
    a->Release();
    b->Release();
    EXPECT_EQ(LiveComponentCount(), live);
    // The created count is cumulative: Release lowers the live count but never the created count.
    EXPECT_EQ(CreatedComponentCount(), created + 2);
}

TEST(Component, UncountedComponentIsNotUncounted) {
    const int32_t live = LiveComponentCount();
    IzoComponent* component = nullptr;
    {
        // The component is made inside the scope but released after it ends. Neither step moves
        // the live count, so the uncounted mark stays with the object, not with the scope.
        UncountedScope uncounted;
        component = MakeComponent();
    }
    EXPECT_EQ(LiveComponentCount(), live);
    component->Release();
    EXPECT_EQ(LiveComponentCount(), live);
}

TEST(Component, TracesFollowTheDebugLevel) {
    struct Case {
        int level;
        std::vector<std::string> expected;
    };
    // Level 0 writes nothing, and level 1 writes only birth and death. Level 2 adds every
    // reference change, with the creation reference as RefCnt=1 and the explicit AddRef as 2. The
    // "++" lines have no " : " but the "--" lines do, and the strings must match exactly.
    const Case cases[] = {
        {0, {}},
        {1, {"component: ** : Object up", "component: 00 : Object down"}},
        {2,
         {"component: ** : Object up", "component: ++ RefCnt=1", "component: ++ RefCnt=2", "component: -- : RefCnt=1",
          "component: -- : RefCnt=0", "component: 00 : Object down"}},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps each messages vector to one case. LogCapture adds the
        // "component: " prefix to messages that have a sender.
        test::LogCapture log;
        SetDebugLevel(c.level);
        IzoComponent* component = MakeComponent();
        component->AddRef();
        component->Release();
        component->Release();
        EXPECT_EQ(log.messages, c.expected) << "level " << c.level;
    }
}

TEST(Component, LiveObjectTableSlotsAreReusedAndAlwaysCleared) {
    test::LogCapture log;
    SetDebugLevel(1);
    // ForEachLiveObject passes each live object and the context pointer to the callback, and here
    // the context is the vector being filled.
    auto liveObjects = [] {
        std::vector<IUnknown*> objects;
        ForEachLiveObject([](IUnknown* o, void* c) { static_cast<std::vector<IUnknown*>*>(c)->push_back(o); },
                          &objects);
        return objects;
    };
    // Counts are taken relative to this baseline, so objects already live from elsewhere do not
    // matter.
    const size_t before = liveObjects().size();
    IzoComponent* a = MakeComponent();
    IzoComponent* b = MakeComponent();
    EXPECT_EQ(liveObjects().size(), before + 2);
    a->Release();
    IzoComponent* c = MakeComponent();  // takes a's slot
    EXPECT_EQ(liveObjects().size(), before + 2);
    // Going down with tracing off still clears the slot.
    SetDebugLevel(0);
    b->Release();
    c->Release();
    EXPECT_EQ(liveObjects().size(), before);

    // Many live objects grow the table in blocks without losing any.
    SetDebugLevel(1);
    std::vector<IzoComponent*> many;
    // Forty live objects at once make the table grow several times, and every entry must still be
    // listed.
    for (int i = 0; i < 40; ++i) many.push_back(MakeComponent());
    EXPECT_EQ(liveObjects().size(), before + 40);
    EXPECT_GE(LiveObjectTableSize(), 40);
    for (IzoComponent* component : many) component->Release();
    EXPECT_EQ(liveObjects().size(), before);
}

// The component is made at level 0, which LogCapture leaves, so no "up" line is written. Raising
// the level before Release gives only the "down" line.
TEST(Component, CreatedAtLevelZeroReleasedAtOneWritesDownOnly) {
    test::LogCapture log;
    IzoComponent* component = MakeComponent();
    SetDebugLevel(1);
    component->Release();
    EXPECT_EQ(log.messages, std::vector<std::string>{"component: 00 : Object down"});
}

}  // namespace
}  // namespace zo
