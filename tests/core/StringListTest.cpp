/*
 * Checks a list of UTF-16 rows: editing by index, refusal of bad indexes, pointers that stay good
 * while the list grows, and rows with embedded NULs. A row has both a stored length and a closing
 * zero, so GetString alone is enough for plain text, but a row that holds a NUL needs
 * GetStringLength too. At compares the two answers and therefore suits only rows without a NUL.
 */
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string At(IStringList* list, int32_t index)
{
    const char16_t* text = list->GetString(index);
    if (!text)
        return u"<none>";
    EXPECT_EQ(int32_t(std::u16string(text).size()), list->GetStringLength(index)) << "zero-ended at its length";
    return text;
}

} // namespace

TEST(StringList, ByFactoryAppendInsertFindReplaceDelete)
{
    TSmartRef<IStringList> list;
    ASSERT_EQ(brvCoreKAllocIntf(u"{06C8D4C9-2F88-40F1-91EE-CD2B16C6B01D}", list.PutVoid()), S_OK);
    EXPECT_EQ(list->AppendString(u"first"), S_OK);
    // A null text adds an empty row and isn't refused, so the count below is 3.
    list->AppendString(nullptr);
    list->AppendString(u"third");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(At(list.Get(), 1), u"");
    EXPECT_EQ(list->SetString(1, u"second"), S_OK);
    EXPECT_EQ(list->DeleteString(0), S_OK);
    EXPECT_EQ(list->InsertString(0, u"top"), S_OK);
    // Inserting at the count, here 3, appends. Afterwards the count is 4, so index 5 would leave a
    // gap and is refused.
    EXPECT_EQ(list->InsertString(3, u"end"), S_OK);
    EXPECT_EQ(list->InsertString(5, u"x"), E_INVALIDARG);
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(At(list.Get(), 0), u"top");
    EXPECT_EQ(At(list.Get(), 1), u"second");
    EXPECT_EQ(At(list.Get(), 3), u"end");
    EXPECT_EQ(list->FindString(u"third"), 2);
    EXPECT_EQ(list->FindString(u"missing"), -1);
    EXPECT_EQ(list->PrepareRows(1, 0), S_OK);
    EXPECT_EQ(At(list.Get(), 2), u"third"); // order kept
    for (int32_t bad : {-1, 4}) {
        EXPECT_EQ(list->GetString(bad), nullptr);
        EXPECT_EQ(list->GetStringLength(bad), -1);
    }
    EXPECT_EQ(list->SetString(5, u"x"), E_INVALIDARG);
    EXPECT_EQ(list->DeleteString(-3), E_INVALIDARG);
}

TEST(StringList, TextsStayInPlaceWhileTheListGrows)
{
    TSmartRef<IStringList> list;
    ASSERT_EQ(CreateStringList(list.Put()), S_OK);
    list->PrepareRows(1, 10);
    const std::u16string longRow(300'000, u'x'); // longer than a block
    list->AppendString(u"row 0");
    const char16_t* first = list->GetString(0);
    list->AppendString(longRow.c_str());
    for (int i = 0; i < 50'000; ++i)
        list->AppendString(u"a padded row of the job file");
    // The address is compared, not only the text: a caller may hold the result of GetString while
    // rows are appended, so growth must not move earlier texts.
    EXPECT_EQ(list->GetString(0), first);
    EXPECT_EQ(std::u16string(first), u"row 0");
    EXPECT_EQ(At(list.Get(), 1), longRow);
    EXPECT_EQ(list->GetCount(), 50'002);
}

// A file's row appended by its length keeps a damaged byte (a NUL) and what follows it: the
// reader sees the whole row, not the part before the NUL.
TEST(StringList, TextsAppendedByLengthKeepTheirNuls)
{
    TSmartRef<IStringList> list;
    ASSERT_EQ(CreateStringList(list.Put()), S_OK);
    const std::u16string row = u"A,P1,1000.000,2000.000,";
    const std::u16string damaged = row + u'\0' + u"100.000";
    EXPECT_EQ(list->AppendText(damaged.data(), int32_t(damaged.size())), S_OK);
    EXPECT_EQ(list->AppendText(nullptr, 0), S_OK);
    // The length decides, not the closing zero, so 2 units of tail store ta. A null pointer passes
    // only together with length 0.
    EXPECT_EQ(list->AppendText(u"tail", 2), S_OK);
    EXPECT_EQ(list->AppendText(nullptr, 3), E_INVALIDARG);
    EXPECT_EQ(list->AppendText(u"x", -1), E_INVALIDARG);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetStringLength(0), int32_t(damaged.size()));
    EXPECT_EQ(std::u16string(list->GetString(0), size_t(list->GetStringLength(0))), damaged);
    EXPECT_EQ(list->GetString(0)[damaged.size()], u'\0');
    EXPECT_EQ(At(list.Get(), 1), u"");
    EXPECT_EQ(At(list.Get(), 2), u"ta");
}
