#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <gtest/gtest.h>

namespace {
CEntityPoint* Pt(CCadManager& m, const QString& code)
{
    auto* p = new CEntityPoint(&m);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}
} // namespace

TEST(PointCodeIndex, FollowsAddsDeletesAndRenamesIgnoringCase)
{
    CCadManager m;
    CEntityPoint* a = Pt(m, "p1");
    EXPECT_EQ(m.FindPointByUniqueCode("P1"), a); // builds the index
    CEntityPoint* b = Pt(m, "Q7");               // linked after the build
    EXPECT_EQ(m.FindPointByUniqueCode("q7"), b);
    b->SetCode(QStringLiteral("R8"));
    EXPECT_EQ(m.FindPointByUniqueCode("Q7"), nullptr);
    EXPECT_EQ(m.FindPointByUniqueCode("r8"), b);
    a->SetCode(QStringLiteral("S1")); // renamed while the index is live and flushed
    EXPECT_EQ(m.FindPointByUniqueCode("p1"), nullptr);
    EXPECT_EQ(m.FindPointByUniqueCode("s1"), a);
    delete a;
    EXPECT_EQ(m.FindPointByUniqueCode("S1"), nullptr);
    // A polyline with a point's code is not a point.
    auto* line = new CEntityPLine(&m);
    line->SetCode(QStringLiteral("L1"));
    EXPECT_EQ(m.FindPointByUniqueCode("L1"), nullptr);
    EXPECT_EQ(m.GetUniquePointCode("L1"), "L1");
}

TEST(PointCodeIndex, TheFirstInDrawingOrderWinsAmongRepeats)
{
    CCadManager m;
    CEntityPoint* first = Pt(m, "10");
    CEntityPoint* second = Pt(m, "10");
    EXPECT_EQ(m.FindPointByUniqueCode("10"), first);
    m.ZOTop(first);
    EXPECT_EQ(m.FindPointByUniqueCode("10"), second);
    std::vector<CEntityPoint*> all;
    m.FindPointsByCode("10", all);
    EXPECT_EQ(all.size(), 2u);
}

TEST(PointCodeIndex, UniqueCodesSkipTakenOnesIgnoringCase)
{
    CCadManager m;
    Pt(m, "a1");
    Pt(m, "A2");
    EXPECT_EQ(m.GetUniquePointCode("A1"), "A3");
    EXPECT_EQ(m.GetUniquePointCode("B1"), "B1");
}

TEST(PointCodeIndex, ImportedPointsMeetingATakenCodeAreRenamedAndListed)
{
    CCadManager m;
    CEntityPoint* e1 = Pt(m, "100");
    Pt(m, "101");
    // Outside the list's brackets a code is set as given.
    auto* outside = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(outside, "100"), "100");
    delete outside;
    m.PDupList_Begin();
    auto* d1 = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(d1, "100"), "102");
    auto* n = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(n, "200"), "200");
    auto* d2 = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(d2, "200"), "201"); // meets a point of the same import
    ASSERT_EQ(m.PDupList_GetCount(), 2);
    EXPECT_EQ(m.PDupList_GetExistPoint(0), e1);
    EXPECT_EQ(m.PDupList_GetDupPoint(0), d1);
    EXPECT_EQ(m.PDupList_GetExistPoint(1), n);
    EXPECT_EQ(m.PDupList_GetDupPoint(1), d2);
    delete d2; // a deleted point answers null, the pair keeps its place
    EXPECT_EQ(m.PDupList_GetDupPoint(1), nullptr);
    EXPECT_EQ(m.PDupList_GetDupPoint(5), nullptr);
    m.PDupList_End();
    EXPECT_EQ(m.PDupList_GetCount(), 0);
}

TEST(PointCodeIndex, DuplicatesInADenseBlockTakeTheCodesAfterIt)
{
    CCadManager m;
    for (int i = 1; i <= 2000; ++i)
        Pt(m, QStringLiteral("P%1").arg(i));
    Pt(m, "A009");
    Pt(m, "A010");
    m.PDupList_Begin();
    QStringList got;
    for (const char* c : {"P5", "P1999", "p7", "A009", "A009"})
        got << m.SetImportedPointCode(new CEntityPoint(&m), QString::fromLatin1(c));
    EXPECT_EQ(got, (QStringList{"P2001", "P2002", "p2003", "A011", "A012"}));
    EXPECT_EQ(m.PDupList_GetCount(), 5);
    // A code freed before the list opened again is found again.
    m.PDupList_End();
    delete m.FindPointByUniqueCode("P3");
    m.PDupList_Begin();
    EXPECT_EQ(m.SetImportedPointCode(new CEntityPoint(&m), "P2"), "P3");
    m.PDupList_End();
}
