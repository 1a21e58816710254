/*
 * Checks path joining and path splitting against tables of cases. TFilePath turns backslashes into
 * slashes and joins two non-empty parts with one separator, while the free functions accept either
 * separator and return the rest of the path with its separators unchanged. Nothing here touches
 * the disk.
 */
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
    // An empty path has to stay empty, since a separator added to it would turn a relative path
    // into the root.
    TFilePath empty;
    EXPECT_TRUE(empty.EnsureTrailingSeparator().IsEmpty());
    EXPECT_EQ(TFilePath("/a").EnsureTrailingSeparator().GetPath(), "/a/");
}

TEST(FilePath, FolderAndExtensionOfEitherSeparator)
{
    struct Case {
        std::u16string_view path;
        std::u16string_view folder;
        std::u16string_view name;
        std::u16string_view inx;
    } cases[] = {
        {u"E:\\DATA\\JOB3.DAT", u"E:\\DATA\\", u"JOB3.DAT", u"E:\\DATA\\JOB3.INX"},
        {u"/media/u/CARD/job4.dat", u"/media/u/CARD/", u"job4.dat", u"/media/u/CARD/job4.INX"},
        {u"C:/mixed\\dir/12.DAT", u"C:/mixed\\dir/", u"12.DAT", u"C:/mixed\\dir/12.INX"},
        {u"/a.b/JOB", u"/a.b/", u"JOB", u"/a.b/JOB.INX"}, // a dot in a folder is no extension
        {u"JOB.tar.gz", u"", u"JOB.tar.gz", u"JOB.tar.INX"},
        {u"", u"", u"", u".INX"},
    };
    for (const Case& c : cases) {
        // Narrowing each char16_t to a char keeps the text only because the paths in the table are
        // ASCII.
        const std::string label(c.path.begin(), c.path.end());
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << label;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << label;
        EXPECT_EQ(ChangeFileExt(c.path, u".INX"), c.inx) << label;
    }
}
