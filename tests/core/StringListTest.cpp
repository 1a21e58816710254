#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string At(IStringList* list, int32_t index)
{
    const char16_t* text = nullptr;
    uint32_t length = 0;
    if (FAILED(list->GetString(index, &text, &length)))
        return u"<none>";
    EXPECT_EQ(std::u16string(text).size(), length) << "zero-ended at its length";
    return std::u16string(text, length);
}

} // namespace

TEST(StringList, ByFactoryAppendReplaceDelete)
{
    TSmartRef<IStringList> list;
    ASSERT_EQ(brvCoreKAllocIntf(u"{06C8D4C9-2F88-40F1-91EE-CD2B16C6B01D}", list.PutVoid()), S_OK);
    int32_t index = -1;
    EXPECT_EQ(list->AppendString(u"first", &index), S_OK);
    EXPECT_EQ(index, 0);
    list->AppendString(nullptr, &index);
    list->AppendString(u"third", nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(At(list.Get(), 1), u"");
    EXPECT_EQ(list->SetString(1, u"second"), S_OK);
    EXPECT_EQ(list->DeleteString(0), S_OK);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(At(list.Get(), 0), u"second");
    EXPECT_EQ(At(list.Get(), 1), u"third");
    for (int32_t bad : {-1, 2})
        EXPECT_EQ(list->GetString(bad, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(list->SetString(5, u"x"), E_INVALIDARG);
    EXPECT_EQ(list->DeleteString(-3), E_INVALIDARG);
}

TEST(StringList, TextsStayInPlaceWhileTheListGrows)
{
    TSmartRef<IStringList> list;
    ASSERT_EQ(CreateStringList(list.Put()), S_OK);
    list->PrepareRows(10);
    const std::u16string longRow(300'000, u'x'); // longer than a block
    list->AppendString(u"row 0", nullptr);
    const char16_t* first = nullptr;
    list->GetString(0, &first, nullptr);
    list->AppendString(longRow.c_str(), nullptr);
    for (int i = 0; i < 50'000; ++i)
        list->AppendString(u"a padded row of the job file", nullptr);
    const char16_t* again = nullptr;
    list->GetString(0, &again, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(std::u16string(first), u"row 0");
    EXPECT_EQ(At(list.Get(), 1), longRow);
    EXPECT_EQ(list->GetCount(), 50'002);
}
