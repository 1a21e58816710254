/*
 * Exercises the field book store, which keeps points and books under numeric identifiers and is
 * reached through free functions. The store is shared by the whole process, so each test empties
 * it before adding its own entries. Points are created alone or inside a book, then read back
 * through references to the stored objects. A roto-translation applied to a book changes the
 * coordinates of the points that belong to it and leaves the others alone.
 */
#include "platform/fieldbook/FieldBook.h"

#include <gtest/gtest.h>

TEST(FieldBookStore, PointsAreFoundByUidUntilRemoved)
{
    fbClearAll();
    EXPECT_EQ(fbInterfaceFromUID(0), nullptr);
    EXPECT_EQ(fbInterfaceFromUID(7), nullptr);
    // Identifier 0 is reserved for "none", so no point can be created under it.
    EXPECT_FALSE(fbCreatePoint(0));

    TSmartRef<IFBPoint> created = fbCreatePoint(7);
    ASSERT_TRUE(created);
    created->SetQuality(3);
    TSmartRef<IFBPoint> found = fbPointFromUID(7);
    ASSERT_TRUE(found);
    // The lookup returns the same object, not a copy, which is why the quality set through one
    // reference is seen through the other.
    EXPECT_EQ(found.Get(), created.Get());
    EXPECT_EQ(found->GetQuality(), 3);
    EXPECT_EQ(found->GetStatus(), 0);

    fbRemoveUID(7);
    EXPECT_FALSE(fbPointFromUID(7));
    // A holder keeps its point alive after the store forgot it.
    EXPECT_EQ(created->GetQuality(), 3);
}

TEST(FieldBookStore, FlagsReplaceOnlyTheMaskedBitsAndTheCommentRoundTrips)
{
    fbClearAll();
    TSmartRef<IFBPoint> p = fbCreatePoint(1);
    p->SetFlags(0xABCD1234, 0xFFFFFFFF);
    // The mask covers the low 16 bits: 1234 is replaced by 5678 while ABCD above it stays.
    p->SetFlags(0x00005678, 0xFFFF);
    EXPECT_EQ(p->GetFlags(), 0xABCD5678u);
    p->SetComment(u"caposaldo è qui");
    CLWideStr text;
    p->GetComment(&text);
    EXPECT_EQ(text.ToQString(), QStringLiteral("caposaldo è qui"));
    // The state and the list filter are set together by identifier, and are visible through the
    // reference already held.
    fbSetPointState(1, 2, false);
    EXPECT_EQ(p->GetStatus(), 2);
    EXPECT_FALSE(p->PointListFilter());
}

namespace {

// A shift of (100, 200): the classic kind with every other field at rest.
GfxRotoTransStreamableCoeffs Shift()
{
    GfxRotoTransStreamableCoeffs r;
    r.kind = 15;
    r.SetReal(GfxRotoTransStreamableCoeffs::CL_SCALE, 1.0);
    r.SetReal(GfxRotoTransStreamableCoeffs::CL_RATIO, 1.0);
    r.SetReal(GfxRotoTransStreamableCoeffs::CL_TRANSX, 100);
    r.SetReal(GfxRotoTransStreamableCoeffs::CL_TRANSY, 200);
    return r;
}

std::pair<double, double> EastNorth(uint32_t uid)
{
    double e = 0, n = 0, z = 0;
    fbPointFromUID(uid)->GetFieldBookXYZ(&e, &n, &z);
    return {e, n};
}

} // namespace

TEST(FieldBookStore, ARotoTranslationMovesOnlyThePointsOfItsBook)
{
    fbClearAll();
    TSmartRef<IFBDocument> first = fbCreateDocument(5), second = fbCreateDocument(6);
    // points 1 and 2 in the first book, 3 in the second, 4 in none
    const std::pair<uint32_t, uint32_t> points[] = {{1, 5}, {2, 5}, {3, 6}, {4, 0}};
    for (const auto& [uid, book] : points) {
        fbCreateBookPoint(uid, book);
        SFBPointListData d;
        d.East = uid;
        d.North = 10.0 * uid;
        fbSetPointListData(uid, d);
        EXPECT_EQ(fbPointBookUID(uid), book);
    }
    const GfxRotoTransStreamableCoeffs shift = Shift();
    ASSERT_EQ(first->ApplyRotoTranslation(&shift), S_OK);
    using EN = std::pair<double, double>;
    // Point 1 starts at (1, 10), so the shift of (100, 200) brings it to (101, 210).
    EXPECT_EQ(EastNorth(1), (EN{101, 210}));
    EXPECT_EQ(EastNorth(2), (EN{102, 220}));
    EXPECT_EQ(EastNorth(3), (EN{3, 30}));
    EXPECT_EQ(EastNorth(4), (EN{4, 40}));
    GfxRotoTransStreamableCoeffs r;
    // The shift of the first book is not visible here: a book that has had none applied reports
    // failure.
    EXPECT_EQ(second->GetRotoTranslation(&r), E_FAIL);
    // the second book's own turn moves its point alone, once
    ASSERT_EQ(second->ApplyRotoTranslation(&shift), S_OK);
    EXPECT_EQ(EastNorth(1), (EN{101, 210}));
    EXPECT_EQ(EastNorth(3), (EN{103, 230}));
    EXPECT_EQ(EastNorth(4), (EN{4, 40}));
    // every point is still in the store, in its book
    for (const auto& [uid, book] : points)
        EXPECT_EQ(fbPointBookUID(uid), book);
    // An unknown identifier gives 0, the same answer as a point outside any book.
    EXPECT_EQ(fbPointBookUID(99), 0u);
}
