/*
 * Exercises reference counting, interface queries, the smart reference and the creator registry
 * with one small class that implements two interfaces. References come from new, QueryInterface,
 * smart reference copies and ComCreate, and every one must be given back before a test expects
 * g_alive to be zero. The last test pins the numeric result codes.
 */
#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"

#include <gtest/gtest.h>

namespace {
struct IFoo : IUnknown {
    GEMRA_INTERFACE_ID("{11111111-2222-3333-4444-555555555555}");
    virtual int Foo() = 0;
};
struct IBar : IUnknown {
    GEMRA_INTERFACE_ID("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
    virtual int Bar() = 0;
};
// CFooBar does not implement this one and no creator is registered for it here, so it drives the
// refusal paths.
struct IOther : IUnknown {
    GEMRA_INTERFACE_ID("{ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB}");
};

// Number of CFooBar objects now living. Tests that create objects set it to zero first, so a leak
// in an earlier test cannot shift their counts.
int g_alive = 0;
class CFooBar : public TComObject<IFoo, IBar> {
public:
    CFooBar() { ++g_alive; }
    ~CFooBar() override { --g_alive; }
    int Foo() override { return 1; }
    int Bar() override { return 2; }
};
} // namespace

TEST(Unknown, CountsReferencesAndDiesOnLastRelease)
{
    g_alive = 0;
    auto* obj = new CFooBar; // the creator's reference
    EXPECT_EQ(obj->AddRef(), 2u);
    EXPECT_EQ(obj->Release(), 1u);
    EXPECT_EQ(g_alive, 1);
    // Releasing through a base interface must still destroy the whole CFooBar; obj dangles from
    // here on.
    EXPECT_EQ(static_cast<IFoo*>(obj)->Release(), 0u);
    EXPECT_EQ(g_alive, 0);
}

TEST(Unknown, QueryInterfaceAnswersItsInterfacesAndAddsAReference)
{
    g_alive = 0;
    auto ref = TSmartRef<IFoo>::Adopt(new CFooBar);
    IBar* bar = nullptr;
    ASSERT_EQ(ref->QueryInterface(IBar::iid, reinterpret_cast<void**>(&bar)), S_OK);
    EXPECT_EQ(bar->Bar(), 2);
    // CFooBar holds one IUnknown base through IFoo and another through IBar, so both queries must
    // settle on the same one for pointer comparison to work as an identity test.
    IUnknown* unk1 = nullptr;
    IUnknown* unk2 = nullptr;
    ASSERT_EQ(ref->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unk1)), S_OK);
    ASSERT_EQ(bar->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unk2)), S_OK);
    EXPECT_EQ(unk1, unk2) << "IUnknown identity is the same through every interface";
    // Starts non-null so that the check below proves a failed query clears the output.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(ref->QueryInterface(IOther::iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(ref->QueryInterface(IOther::iid, nullptr), E_POINTER);
    // One adopted reference plus bar, unk1 and unk2 makes 4; the failed queries added none.
    EXPECT_EQ(static_cast<CFooBar*>(ref.Get())->RefCount(), 4u);
    bar->Release();
    unk1->Release();
    unk2->Release();
    EXPECT_EQ(g_alive, 1);
    ref.Reset();
    EXPECT_EQ(g_alive, 0);
}

TEST(SmartRef, CopiesMovesAndConverts)
{
    g_alive = 0;
    {
        TSmartRef<IFoo> a = TSmartRef<IFoo>::Adopt(new CFooBar);
        TSmartRef<IFoo> b = a;
        // The move hands b's reference to c, leaving a and c as the owners.
        TSmartRef<IFoo> c = std::move(b);
        EXPECT_FALSE(b);
        TSmartRef<IBar> bar = c.As<IBar>();
        ASSERT_TRUE(bar);
        EXPECT_FALSE(c.As<IOther>());
        a = a; // self-assignment keeps the object
        EXPECT_EQ(a->Foo(), 1);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(Factory, CreatesByIdOrTextAndRefusesUnknownIds)
{
    g_alive = 0;
    // The new object's first reference passes to the caller, who must release it. Converting to
    // IFoo* before storing matters because the void pointer is later cast back to exactly that
    // type.
    ComRegisterCreator(IFoo::iid, [](void** out, void*) {
        *out = static_cast<IFoo*>(new CFooBar);
        return S_OK;
    });
    IFoo* foo = nullptr;
    ASSERT_EQ(ComCreate(&foo), S_OK);
    EXPECT_EQ(foo->Foo(), 1);
    foo->Release();
    void* p = nullptr;
    EXPECT_EQ(brvCoreKAllocIntf(std::string_view("{11111111-2222-3333-4444-555555555555}"), &p), S_OK);
    static_cast<IFoo*>(p)->Release();
    // The last group has only 11 digits. p still holds the released pointer from the call before,
    // so the null check shows that it was overwritten.
    EXPECT_EQ(brvCoreKAllocIntf(std::u16string_view(u"{11111111-2222-3333-4444-55555555555}"), &p), E_INVALIDARG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(brvCoreKAllocIntf(IOther::iid, &p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(brvCoreKAllocIntf(IFoo::iid, nullptr), E_POINTER);
    // Removes the entry so that later tests do not find this creator.
    ComUnregisterCreator(IFoo::iid);
    EXPECT_FALSE(ComHasCreator(IFoo::iid));
    EXPECT_EQ(g_alive, 0);
}

TEST(HResult, WindowsValues)
{
    // Failure codes are negative as signed values, hence the casts before comparing with unsigned
    // literals.
    EXPECT_EQ(uint32_t(E_FAIL), 0x80004005u);
    EXPECT_EQ(uint32_t(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(uint32_t(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(uint32_t(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(uint32_t(E_POINTER), 0x80004003u);
    EXPECT_EQ(uint32_t(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(uint32_t(CO_E_SCM_ERROR), 0x80080002u);
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
}
