/*
 * Pins down a command-id set stored as bits and the table that pairs ids with names. The set tests
 * read the raw bytes to fix the layout, and they use the return values to learn the earlier state:
 * Add and Remove report prior membership, Union and Subtract report whether the target changed.
 * The table is checked in both directions and for duplicates.
 */
#include "CmdExecutors/CommandIds.h"
#include "CmdExecutors/CommandSetImp.h"
#include "platform/com/SmartRef.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A new set starts with one reference, as the counts in ComIdentityAndCount show, so it goes to
// Adopt.
TSmartRef<ICommandSet> NewSet()
{
    return TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
}

TEST(CommandSet, BitLayoutAndBounds)
{
    auto s = NewSet();
    EXPECT_TRUE(s->IsEmpty());
    struct Case {
        int32_t id;
        bool held;
        uint32_t byte;
        uint8_t mask;
    };
    // An id lives in byte id / 8 under mask 1 << (id % 8): 9 gives byte 1 and 0x02, 65535 gives
    // byte 8191 and 0x80. 65536 is the first id past the end.
    for (const Case c : {Case{0, true, 0, 0x01}, Case{9, true, 1, 0x02}, Case{65535, true, 8191, 0x80},
                         Case{65536, false, 0, 0}, Case{-1, false, 0, 0}, Case{0x7FFFFFFF, false, 0, 0}}) {
        SCOPED_TRACE(c.id);
        s->Clear();
        // False alone can't tell an accepted id from a rejected one; the Contains check that
        // follows does.
        EXPECT_FALSE(s->Add(c.id)); // new, or out of range
        EXPECT_EQ(s->Contains(c.id), c.held);
        EXPECT_EQ(s->IsEmpty(), !c.held);
        if (c.held) {
            EXPECT_EQ(s->GetData()[c.byte], c.mask);
            EXPECT_TRUE(s->Add(c.id)); // already there
            EXPECT_EQ(s->GetData()[c.byte], c.mask);
        }
        EXPECT_EQ(s->Remove(c.id), c.held);
        EXPECT_FALSE(s->Remove(c.id));
        EXPECT_TRUE(s->IsEmpty());
    }
}

TEST(CommandSet, RemoveClearsOneBitOfItsByte)
{
    auto s = NewSet();
    // Ids 16 to 23 fill byte 2 to 0xFF. Id 19 is bit 3, so removing it leaves 0xFF - 0x08 = 0xF7.
    for (int id = 16; id < 24; ++id)
        s->Add(id);
    EXPECT_TRUE(s->Remove(19));
    EXPECT_EQ(s->GetData()[2], 0xF7);
}

TEST(CommandSet, SetOperations)
{
    auto a = NewSet();
    auto b = NewSet();
    EXPECT_TRUE(a->IsEqual(b.Get()));
    EXPECT_FALSE(a->IsEqual(nullptr));
    EXPECT_EQ(a->Assign(nullptr), E_INVALIDARG);

    a->Add(5);
    a->Add(40000);
    // A union with itself adds nothing, hence false.
    EXPECT_FALSE(a->Union(a.Get()));
    b->Add(0);
    EXPECT_TRUE(a->Union(b.Get()));
    EXPECT_FALSE(a->Union(b.Get()));
    EXPECT_TRUE(a->Contains(0) && a->Contains(5) && a->Contains(40000));

    // b holds just 0 here, so a keeps 5 and 40000, and a second pass finds nothing to take.
    EXPECT_TRUE(a->Subtract(b.Get()));
    EXPECT_FALSE(a->Subtract(b.Get()));
    EXPECT_FALSE(a->Contains(0));

    EXPECT_EQ(b->Assign(a.Get()), S_OK);
    EXPECT_TRUE(b->IsEqual(a.Get()));
    // Target and argument are the same object, and the result must still be empty.
    EXPECT_TRUE(a->Subtract(a.Get()));
    EXPECT_TRUE(a->IsEmpty());
}

TEST(CommandSet, ComIdentityAndCount)
{
    auto* raw = new ICommandSetImp;
    EXPECT_EQ(ICommandSet::iid, MakeGuid("{22675CE3-2D69-49A3-96BA-5C8C489CC368}"));
    void* p = nullptr;
    EXPECT_EQ(raw->QueryInterface(ICommandSet::iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<ICommandSet*>(raw));
    EXPECT_EQ(raw->QueryInterface(IUnknown::iid, &p), S_OK);
    EXPECT_EQ(raw->QueryInterface(MakeGuid("{26B432D7-BD3F-45A7-92CE-757B24F26779}"), &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // One reference from new plus two from the successful queries make three; the failed query
    // adds none. The last Release returns 0, after which raw must not be used.
    EXPECT_EQ(raw->Release(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(raw->Release(), 0u);
}

TEST(CommandIds, NamesAndIdsBothWays)
{
    struct Case {
        int32_t id;
        const char16_t* name;
    };
    for (const Case c : {Case{100, u"file.new"}, Case{2009, u"edit.properties.notenterkey"},
                         Case{3848, u"cadfn.point.bycogo.distance"}, Case{4401, u"cad.tools.selection.bycodes"},
                         Case{4128, u"cds.emp.save"}}) {
        EXPECT_EQ(StdCommandName(c.id), QStringView(c.name));
        EXPECT_EQ(StdCommandId(QStringView(c.name)), c.id);
    }
    // 110, 2043 and 4400 lie inside the table's id range but have no name.
    for (int32_t unnamed : {0, 110, 2043, 4400, 0x8000, 65536, -1})
        EXPECT_TRUE(StdCommandName(unnamed).isEmpty()) << unnamed;
    EXPECT_EQ(StdCommandId(u"file.NEW"), -1);
    EXPECT_EQ(StdCommandId(u""), -1);

    // One to one over the whole table.
    std::set<int32_t> ids;
    std::set<QString> names;
    for (const auto& e : g_CommandIdNames) {
        EXPECT_TRUE(ids.insert(e.Id).second) << e.Id;
        EXPECT_TRUE(names.insert(QString::fromUtf16(e.Name)).second);
        EXPECT_TRUE(e.Id >= 100 && e.Id <= 4401);
    }
    EXPECT_EQ(ids.size(), 257u);
}

TEST(CommandSet, NameLookupsWithoutMainForm)
{
    // The set's own lookups find nothing here, although the table pairs 100 with "file.new".
    auto s = NewSet();
    EXPECT_EQ(s->GetCommandId(u"file.new"), -1);
    EXPECT_TRUE(s->GetCommandName(100).IsEmpty());
}

} // namespace
