#include "tests/document/DocTestFixture.h"

#include "document/VirtualListEntity.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/Layer.h"
#include "platform/fieldbook/FieldBook.h"

#include <QStringList>

#include <algorithm>

namespace {
QStringList Codes(const CVirtualListEntity& l)
{
    QStringList out;
    for (int i = 0; i < l.GetCount(); ++i)
        out << l.GetItem(i)->GetCode();
    return out;
}

int Count1025(const TRecorderWindow& w)
{
    int n = 0;
    for (const TMessage& m : w.received)
        n += m.Msg == 1025;
    return n;
}

class ListTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_List = m_Doc->GetPointList();
        m_List->SetOwnerWindow(&m_Owner);
        m_List->SetListWindow(&m_Grid);
    }
    CVirtualListEntity* m_List = nullptr;
    TRecorderWindow m_Owner;
    QWidget m_Grid;
};
} // namespace

TEST(VirtualList, WithoutManagerItIsEmptyAndAnswersNull)
{
    CVirtualListEntity l(nullptr);
    l.Reload();
    l.Rebuild(true);
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_EQ(l.GetSelCount(), 0);
    EXPECT_EQ(l.GetItem(0), nullptr);
    EXPECT_EQ(l.GetItem(-1), nullptr);
}

TEST(VirtualList, FilterKeepsAtMost32Pairs)
{
    CVirtualListEntity l(nullptr);
    EXPECT_EQ(l.GetTypeFilterCount(), 1);
    l.ClearTypeFilter();
    for (int i = 0; i < 33; ++i)
        l.AddTypeFilter(100 + i, 0);
    EXPECT_EQ(l.GetTypeFilterCount(), 32);
}

TEST_F(ListTest, FollowsAddsRemovesAndBatchesWithoutDuplicatesAfterAReload)
{
    NewPoint(0, 0, 0, QStringLiteral("1"));
    NewPLine({{0, 0}, {1, 1}}, false, QStringLiteral("L")); // not a point: filtered out
    m_List->Reload();
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1")}));
    m_Owner.received.clear();

    CEntityPoint* p2 = NewPoint(1, 0, 0, QStringLiteral("2"));
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Count1025(m_Owner), 1);

    delete p2;
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(Count1025(m_Owner), 2);

    // A batch: nothing until its end, then one reload and one repaint request.
    Mgr()->LockUpdate();
    NewPoint(2, 0, 0, QStringLiteral("3"));
    NewPoint(3, 0, 0, QStringLiteral("4"));
    EXPECT_EQ(m_List->GetCount(), 1);
    EXPECT_EQ(Count1025(m_Owner), 2);
    Mgr()->UnlockUpdate();
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(Count1025(m_Owner), 3);

    m_List->Reload();
    NewPoint(4, 0, 0, QStringLiteral("5"));
    EXPECT_EQ(m_List->GetCount(), 4);
    EXPECT_EQ(m_List->IndexOf(m_List->GetItem(3)), 3);
}

TEST_F(ListTest, NestedBatchReloadsOnceAtTheOutermostEndAndOnlyWhenEntitiesCameOrWent)
{
    NewPoint(0, 0, 0, QStringLiteral("1"));
    m_List->Reload();
    m_Owner.received.clear();
    SGCadNotice begin{Mgr(), gcNOTIFY_BATCH_BEGIN, Mgr(), 1};
    SGCadNotice end{Mgr(), gcNOTIFY_BATCH_END, Mgr(), 1};
    m_List->OnNotify(begin);
    m_List->OnNotify(begin);
    NewPoint(1, 0, 0, QStringLiteral("2")); // listed at the end of the batch
    m_List->OnNotify(end);
    EXPECT_EQ(m_List->GetCount(), 1);
    EXPECT_TRUE(m_Owner.received.empty());
    m_List->OnNotify(end);
    EXPECT_EQ(Codes(*m_List), QStringList({"1", "2"}));
    EXPECT_EQ(Count1025(m_Owner), 1);

    // A batch without adds or removals keeps the rows as they are (no refill): a row the list
    // was told to forget stays forgotten.
    m_List->Clear();
    m_List->OnNotify(begin);
    m_List->OnNotify(end);
    EXPECT_EQ(m_List->GetCount(), 0);
    EXPECT_EQ(Count1025(m_Owner), 2);
}

TEST_F(ListTest, RemovalOfAnEntityNotListedSendsNothing)
{
    CEntityPLine* pl = NewPLine({{0, 0}, {1, 1}});
    m_List->Reload();
    m_Owner.received.clear();
    delete pl;
    EXPECT_TRUE(m_Owner.received.empty());
}

TEST_F(ListTest, ClearedFilterEmptiesTheListAndHiddenDrawingsDropOutOnRefill)
{
    NewPoint(0, 0, 0, QStringLiteral("1"));
    m_List->ClearTypeFilter();
    m_List->Reload();
    EXPECT_EQ(m_List->GetCount(), 0);

    m_List->AddTypeFilter(10, 0);
    auto* hidden = new CDrawing(Mgr());
    hidden->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("Nascosto")));
    hidden->AutoCreateEUID();
    hidden->SetHidden(true);
    auto* p = new CEntityPoint(Mgr());
    p->SetCode(QStringLiteral("H"));
    p->SetDrawing(hidden);
    p->AutoCreateEUID(); // the add notice lists it whatever its visibility
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("H")}));
    m_List->Reload();
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1")}));
}

TEST_F(ListTest, ReverseRebuildIsUnsortedAndLaterAddsAppend)
{
    for (const char* c : {"3", "1", "2"})
        NewPoint(0, 0, 0, QString::fromLatin1(c));
    m_List->SortByKey(true, 2);
    m_List->Rebuild(false);
    EXPECT_EQ(m_List->GetComparator(), nullptr);
    EXPECT_EQ(Codes(*m_List), QStringList({"2", "1", "3"}));
    NewPoint(0, 0, 0, QStringLiteral("0"));
    EXPECT_EQ(Codes(*m_List), QStringList({"2", "1", "3", "0"}));

    m_List->SortByKey(false, 2);
    EXPECT_EQ(Codes(*m_List), QStringList({"3", "2", "1", "0"}));
    auto* cmp = m_List->GetComparator();
    m_List->SortByKey(true, 0);
    m_List->SortByKey(true, 15);
    EXPECT_EQ(m_List->GetComparator(), cmp);
    EXPECT_FALSE(m_List->IsAscending());
    EXPECT_EQ(Codes(*m_List), QStringList({"3", "2", "1", "0"}));
    NewPoint(0, 0, 0, QStringLiteral("9")); // a sorted list sorts the newcomer in
    EXPECT_EQ(Codes(*m_List).first(), QStringLiteral("9"));
}

TEST_F(ListTest, SortKeysOnASmallFixture)
{
    CLayer* a = new CLayer(Mgr());
    a->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("alfa")));
    a->AutoCreateEUID();
    CLayer* b = new CLayer(Mgr());
    b->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("Beta")));
    b->AutoCreateEUID();

    CEntityPoint* p10 = NewPoint(5, 1, 9, QStringLiteral("10"));
    CEntityPoint* p2 = NewPoint(1, 3, 7, QStringLiteral("2"));
    CEntityPLine* sq = NewPLine({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, QStringLiteral("S"));
    CEntityPLine* open = NewPLine({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {9, 0}}, false, QStringLiteral("O"));
    p10->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("b")));
    p2->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("A")));
    sq->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("c")));
    open->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("D")));
    p10->SetLayer(b);
    p2->SetLayer(a);
    sq->SetLayer(nullptr);
    open->SetLayer(a);
    p10->SetColor(tagCOLORSTRUCT::Palette(5));
    p2->SetColor(tagCOLORSTRUCT::Palette(1));
    sq->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    open->SetColor(tagCOLORSTRUCT::Palette(2));

    m_List->ClearTypeFilter();
    m_List->AddTypeFilter(10, 0);
    m_List->AddTypeFilter(11, 0);
    m_List->Reload();
    ASSERT_EQ(m_List->GetCount(), 4);

    struct {
        int key;
        bool ascending;
        QStringList expected;
    } cases[] = {
        {1, true, {"2", "10", "O", "S"}}, // type, then code (numbers as numbers)
        {2, true, {"2", "10", "O", "S"}},   {2, false, {"S", "O", "10", "2"}},
        {3, true, {"2", "10", "S", "O"}},   // names without case: A b c D
        {4, true, {"S", "2", "O", "10"}},   // no layer first, then alfa (2 < O), Beta
        {5, true, {"2", "O", "10", "S"}},   // value bytes: palette 1, 2, 5, then RGB 255,0,0
        {8, true, {"2", "10", "O", "S"}},   // perimeter: 0, 0, 0 (open), 16
        {9, true, {"2", "10", "O", "S"}},   // length: 0, 0, 9, 16
        {10, false, {"S", "O", "10", "2"}}, // area 16, then zeros by code descending
        {11, true, {"2", "10", "S", "O"}},  // vertices 0, 0, 4, 5
        {12, true, {"2", "S", "O", "10"}},  // node X: 1, 2 (centre), 4.5, 5
        {14, false, {"10", "2", "S", "O"}},
    };
    for (const auto& c : cases) {
        m_List->SortByKey(c.ascending, c.key);
        EXPECT_EQ(Codes(*m_List), c.expected) << "key " << c.key;
    }
    for (int key = 1; key <= 14; ++key)
        EXPECT_FALSE(CVirtualListEntity::ComparatorOfKey(key)(p2, nullptr)) << key;
}

TEST_F(ListTest, FieldBookSubtypeKeepsOnlyPointsTheBookShows)
{
    fbClearAll();
    CEntityPoint* linked = NewPoint(0, 0, 0, QStringLiteral("1"));
    CEntityPoint* hiddenByBook = NewPoint(0, 0, 0, QStringLiteral("2"));
    NewPoint(0, 0, 0, QStringLiteral("3")); // not linked
    linked->SetFieldBookUID(5);
    hiddenByBook->SetFieldBookUID(6);
    fbCreatePoint(5);
    fbCreatePoint(6);
    fbSetPointState(6, 0, false);
    m_List->ClearTypeFilter();
    m_List->AddTypeFilter(10, CVirtualListEntity::SubtypeFieldBookPoints);
    m_List->Reload();
    EXPECT_EQ(Codes(*m_List), QStringList({QStringLiteral("1")}));
    fbSetPointState(5, 3, true); // not usable any more
    m_List->Reload();
    EXPECT_EQ(m_List->GetCount(), 0);
}

TEST(VirtualList, OutlivesItsManagerAndLetsGoOfIt)
{
    auto m = std::make_unique<CCadManager>();
    CVirtualListEntity l(m.get());
    l.Reload();
    m.reset();
    EXPECT_EQ(l.GetCadManager(), nullptr);
    l.Reload();
    EXPECT_EQ(l.GetCount(), 0);
}

// Sorting needs a strict weak order: irreflexive, transitive, with transitive ties. The codes
// mix whole numbers, leading zeros, numbers too long for any integer and texts with digits.
TEST(PointCodeOrder, IsAStrictWeakOrderThatKeepsWholeNumbersInNumericOrder)
{
    const QStringList codes = {
        "9",  "10", "1a", "01", "1",  "A", "a", "A10", "A9", "", "123456789012345678901234", "99999999999999999999",
        "-5", "0",  "00", "Z",  "10a"};
    auto less = [](const QString& a, const QString& b) { return ComparePointCodes(a, b) < 0; };
    for (const QString& a : codes) {
        EXPECT_FALSE(less(a, a)) << a.toStdString();
        for (const QString& b : codes) {
            EXPECT_EQ(ComparePointCodes(a, b), -ComparePointCodes(b, a)) << a.toStdString() << " " << b.toStdString();
            for (const QString& c : codes) {
                if (less(a, b) && less(b, c))
                    EXPECT_TRUE(less(a, c)) << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
            }
        }
    }
    EXPECT_TRUE(less("9", "10"));
    EXPECT_TRUE(less("10", "99999999999999999999"));
    EXPECT_TRUE(less("99999999999999999999", "123456789012345678901234"));
}

namespace {
// Codes where a key squeezed into integers could part from the texts' order: digits, leading
// zeros, the 19/20-digit edge, mixed case, empty, equal first four characters, a zero unit,
// surrogates against the last characters below them.
const QStringList kAwkwardCodes = {"9",
                                   "10",
                                   "010",
                                   "0010",
                                   "0",
                                   "00",
                                   "",
                                   "1a",
                                   "A",
                                   "a",
                                   "A10",
                                   "A9",
                                   "a10",
                                   "abcd",
                                   "abcdX",
                                   "abcdY",
                                   "abc",
                                   "abc d",
                                   "-5",
                                   " 5",
                                   "9999999999999999999",
                                   "09999999999999999999",
                                   "10000000000000000000",
                                   "18446744073709551615",
                                   "18446744073709551616",
                                   "123456789012345678901234",
                                   QString(QChar(0)) + "x",
                                   "x" + QString(QChar(0)),
                                   "x",
                                   QString::fromUtf16(u"\uFFFD"),
                                   QString::fromUtf16(u"\U00010000"),
                                   QString::fromUtf16(u"\uE000z"),
                                   QString::fromUtf16(u"\u00E0"),
                                   "Z"};
} // namespace

// Wherever the two integers of a code decide, they decide as the codes' own order does.
TEST(PointCodeOrder, CompactKeysNeverContradictTheCodesOrder)
{
    for (const QString& a : kAwkwardCodes) {
        const SCompactCodeKey ka = SCompactCodeKey::Of(SCodeKey::Of(a));
        for (const QString& b : kAwkwardCodes) {
            const int fast = CompareCompactCodeKeys(ka, SCompactCodeKey::Of(SCodeKey::Of(b)));
            if (fast != 0)
                EXPECT_EQ(fast, ComparePointCodes(a, b)) << a.toStdString() << " / " << b.toStdString();
        }
    }
    // the keys do decide where they can: no text comparison for two different short numbers
    EXPECT_EQ(CompareCompactCodeKeys(SCompactCodeKey::Of(SCodeKey::Of(u"9")), SCompactCodeKey::Of(SCodeKey::Of(u"10"))),
              -1);
}

// The list's sort by code and by layer gives the comparator's order with ties kept in the
// order the rows had (and reversed as a whole when descending), for every awkward code twice.
TEST_F(ListTest, CodeAndLayerSortsKeepTheComparatorsOrderAndTies)
{
    CLayer* layers[2] = {new CLayer(Mgr()), new CLayer(Mgr())};
    layers[0]->SetName(QStringLiteral("Uno"));
    layers[1]->SetName(QStringLiteral("due"));
    for (CLayer* l : layers)
        l->AutoCreateEUID();
    int n = 0;
    for (int round = 0; round < 2; ++round)
        for (const QString& code : kAwkwardCodes) {
            CEntityPoint* p = NewPoint(n, (n * 7) % 5, 0, code);
            p->SetLayer(n % 3 == 0 ? nullptr : layers[n % 2]);
            ++n;
        }
    m_List->Reload();
    ASSERT_EQ(m_List->GetCount(), n);
    struct {
        int key;
        TEntityComparator less;
    } cases[] = {{2, LessByCode}, {4, LessByLayer}, {13, LessByRefY}};
    for (const auto& c : cases) {
        for (bool ascending : {true, false}) {
            m_List->SortByKey(true, 12); // a known order to start from
            std::vector<CCadEntity*> expected = m_List->Items();
            std::stable_sort(expected.begin(), expected.end(), c.less);
            if (!ascending)
                std::reverse(expected.begin(), expected.end());
            m_List->SortByKey(ascending, c.key);
            EXPECT_EQ(m_List->Items(), expected) << "key " << c.key << (ascending ? " up" : " down");
        }
    }
}

namespace {
// Records what the list tells its view.
struct TObserver : IVirtualListObserver {
    QStringList events;
    void ListAboutToReset() override { events << "about-reset"; }
    void ListReset() override { events << "reset"; }
    void ListAboutToInsert(int row) override { events << QStringLiteral("about-insert %1").arg(row); }
    void ListInserted(int row) override { events << QStringLiteral("insert %1").arg(row); }
    void ListAboutToRemove(int row) override { events << QStringLiteral("about-remove %1").arg(row); }
    void ListRemoved(int row) override { events << QStringLiteral("remove %1").arg(row); }
    void ListRowChanged(int row) override { events << QStringLiteral("changed %1").arg(row); }
    void ListSelectionChanged(int row) override { events << QStringLiteral("selection %1").arg(row); }
    void ListDestroyed() override { events << "destroyed"; }
};
} // namespace

// One entity's notices touch its row only: an add goes to its sorted place, a change and a
// selection name the row, a removal takes it out; the view hears each with its row.
TEST_F(ListTest, TellsItsViewWhichRowEachNoticeTouches)
{
    for (const char* c : {"10", "30", "20"})
        NewPoint(0, 0, 0, QString::fromLatin1(c));
    m_List->SortByKey(true, 2);
    TObserver o;
    m_List->SetObserver(&o);

    CEntityPoint* p25 = NewPoint(0, 0, 0, QStringLiteral("25"));
    EXPECT_EQ(Codes(*m_List), QStringList({"10", "20", "25", "30"}));
    p25->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("nuovo")));
    Mgr()->SelectOneEntity(p25);
    EXPECT_EQ(m_List->IndexOf(p25), 2);
    delete p25;
    EXPECT_EQ(o.events,
              QStringList({"about-insert 2", "insert 2", "changed 2", "selection 2", "about-remove 2", "remove 2"}));
    EXPECT_EQ(Codes(*m_List), QStringList({"10", "20", "30"})); // the deleted point has no row left

    // Descending: the newcomer still goes to its place.
    m_List->SortByKey(false, 2);
    o.events.clear();
    NewPoint(0, 0, 0, QStringLiteral("15"));
    EXPECT_EQ(Codes(*m_List), QStringList({"30", "20", "15", "10"}));
    EXPECT_EQ(o.events, QStringList({"about-insert 2", "insert 2"}));
    for (int i = 0; i < m_List->GetCount(); ++i)
        EXPECT_EQ(m_List->IndexOf(m_List->GetItem(i)), i);
    m_List->SetObserver(nullptr);
}

// A removal inside a batch leaves an empty row (nothing a painting view could reach); the end of
// the batch refills once.
TEST_F(ListTest, RemovalsInsideABatchEmptyTheirRowsUntilItEnds)
{
    std::vector<CEntityPoint*> pts;
    for (int i = 0; i < 5; ++i)
        pts.push_back(NewPoint(i, 0, 0, QString::number(i)));
    m_List->Reload();
    TObserver o;
    m_List->SetObserver(&o);
    Mgr()->LockUpdate();
    delete pts[1];
    delete pts[3];
    EXPECT_EQ(m_List->GetCount(), 5);
    EXPECT_EQ(m_List->GetItem(1), nullptr);
    EXPECT_EQ(m_List->GetItem(3), nullptr);
    EXPECT_EQ(o.events, QStringList({"changed 1", "changed 3"}));
    Mgr()->UnlockUpdate();
    EXPECT_EQ(Codes(*m_List), QStringList({"0", "2", "4"}));
    EXPECT_EQ(o.events.mid(2), QStringList({"about-reset", "reset"}));

    // A batch of changes only: one "every row" change, no refill.
    o.events.clear();
    Mgr()->LockUpdate();
    pts[0]->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("x")));
    pts[2]->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("y")));
    Mgr()->UnlockUpdate();
    EXPECT_EQ(o.events, QStringList({"changed -1"}));
    m_List->SetObserver(nullptr);
}

TEST(VirtualList, TellsItsViewWhenItGoesAway)
{
    TObserver o;
    {
        CVirtualListEntity l(nullptr);
        l.SetObserver(&o);
    }
    EXPECT_EQ(o.events, QStringList({"destroyed"}));
}

// Rows found by EUID stay right through inserts and removals anywhere in a sorted list, past the
// point where the log of moved rows is dropped and the index rebuilt; an entity never listed
// is not found.
TEST_F(ListTest, IndexOfAnswersAsAScanThroughInsertsAndRemovalsAnywhere)
{
    std::vector<CEntityPoint*> live;
    for (int i = 0; i < 50; ++i)
        live.push_back(NewPoint(0, 0, 0, QString::number(i * 7 % 50)));
    m_List->SortByKey(true, 2);
    CEntityPLine* notListed = NewPLine({{0, 0}, {1, 1}});
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const int edits = int(CVirtualListEntity::MaxRowLog) + 300;
    for (int step = 0; step < edits; ++step) {
        if (live.size() > 10 && next(2) == 0) {
            const size_t k = next(uint32_t(live.size()));
            CEntityPoint* gone = live[k];
            live.erase(live.begin() + std::ptrdiff_t(k));
            delete gone; // its row is looked up by EUID and taken out
        } else {
            live.push_back(NewPoint(0, 0, 0, QString::number(next(1000))));
        }
        if (step % 97 == 0 || step == edits - 1) {
            ASSERT_EQ(m_List->GetCount(), int(live.size())) << step;
            for (int i = 0; i < m_List->GetCount(); ++i)
                ASSERT_EQ(m_List->IndexOf(m_List->GetItem(i)), i) << "step " << step << " row " << i;
            EXPECT_EQ(m_List->IndexOf(notListed), -1);
        }
    }
    // still in code order
    for (int i = 1; i < m_List->GetCount(); ++i)
        EXPECT_FALSE(LessByCode(m_List->GetItem(i), m_List->GetItem(i - 1))) << i;
}
