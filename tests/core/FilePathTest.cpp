#include "platform/core/FilePath.h"

#include <gtest/gtest.h>

TEST(FilePath, AppendPutsOneSeparatorBetweenParts)
{
    struct Case {
        const char* base;
        const char* part;
        const char* expected;
    } cases[] = {
        {"/home/u/", "Config/", "/home/u/Config/"},
        {"/home/u", "Config/", "/home/u/Config/"},
        {"/home/u/", "/Config", "/home/u/Config"},
        {"/home/u/", "", "/home/u/"},
        {"", "Lang/", "Lang/"},
        {"C:\\BrevantSW\\", "Geoids\\Sys\\", "C:/BrevantSW/Geoids/Sys/"},
    };
    for (const Case& c : cases) {
        TFilePath p(c.base);
        EXPECT_EQ(p.AppendPath(c.part).GetPath(), c.expected) << c.base << " + " << c.part;
    }
    TFilePath empty;
    EXPECT_TRUE(empty.EnsureTrailingSeparator().IsEmpty());
    EXPECT_EQ(TFilePath("/a").EnsureTrailingSeparator().GetPath(), "/a/");
}
