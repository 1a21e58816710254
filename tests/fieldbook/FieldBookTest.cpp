#include "platform/fieldbook/FieldBook.h"

#include <gtest/gtest.h>

TEST(FieldBookStore, PointsAreFoundByUidUntilRemoved)
{
    fbClearAll();
    EXPECT_EQ(fbInterfaceFromUID(0), nullptr);
    EXPECT_EQ(fbInterfaceFromUID(7), nullptr);
    EXPECT_FALSE(fbCreatePoint(0));

    TSmartRef<IFBPoint> created = fbCreatePoint(7);
    ASSERT_TRUE(created);
    created->SetQuality(3);
    TSmartRef<IFBPoint> found = fbPointFromUID(7);
    ASSERT_TRUE(found);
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
    p->SetFlags(0x00005678, 0xFFFF);
    EXPECT_EQ(p->GetFlags(), 0xABCD5678u);
    p->SetComment(u"caposaldo è qui");
    CLWideStr text;
    p->GetComment(&text);
    EXPECT_EQ(text.ToQString(), QStringLiteral("caposaldo è qui"));
    fbSetPointState(1, 2, false);
    EXPECT_EQ(p->GetStatus(), 2);
    EXPECT_FALSE(p->PointListFilter());
}
