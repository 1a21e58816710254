/*
 * Checks the stream layer through its result codes and the bytes it leaves behind. The memory
 * stream test follows one position through seeks, short reads and growth, so its steps depend on
 * their order. The file stream tests work in temporary folders and compare the file on disk
 * before, during and after a write.
 */
#include "platform/storage/Stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A file that fails to open reads as empty, which then fails the comparison with the expected
// contents.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}
} // namespace

TEST(MemoryStream, ReadWriteSeekAndShortReads)
{
    auto s = CreateMemoryStream();
    ASSERT_EQ(StreamWriteAll(s.Get(), "abcdef", 6), S_OK);
    // Starts at a value the seek cannot give, so an unwritten result shows; two back from the end
    // of six bytes is 4.
    uint64_t pos = 99;
    ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 4u);
    char buf[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(s->Read(buf, 8, &got), S_FALSE) << "a read past the end is short, not a failure";
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDPARAMETER);
    // The rejected seek left the position at the end, so not even one byte can be read.
    EXPECT_EQ(StreamReadExact(s.Get(), buf, 1), STG_E_READFAULT);
    // writing past the end grows the stream with zeros
    ASSERT_EQ(s->Seek(10, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(StreamWriteAll(s.Get(), "z", 1), S_OK);
    // Six bytes, a gap at offsets 6 to 9 and the "z" at 10 make 11; offset 7 lies in the gap.
    EXPECT_EQ(MemoryStreamBytes(s.Get())->size(), 11u);
    EXPECT_EQ((*MemoryStreamBytes(s.Get()))[7], 0);
    TSmartRef<ISequentialStream> seq = s.As<ISequentialStream>();
    EXPECT_TRUE(seq);
}

TEST(FileStream, ReplacesTheTargetOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gsi");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    {
        TSmartRef<IStream> s;
        ASSERT_EQ(StgCreateFile(U16(path).c_str(), STGM_CREATE | STGM_WRITE, 0, s.Put()), S_OK);
        ASSERT_EQ(StreamWriteAll(s.Get(), "new", 3), S_OK);
        EXPECT_EQ(ReadAll(path), QByteArray("old contents")) << "nothing replaced while writing";
        // Without this call the release at the end of the block would commit "new", as the next
        // block shows.
        ASSERT_EQ(s->Revert(), S_OK);
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old contents")) << "a reverted write leaves the old file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"job.gsi"})) << "no temporary left behind";
    {
        TSmartRef<IStream> s;
        ASSERT_EQ(StgCreateFile(U16(path).c_str(), 0x1001, 0, s.Put()), S_OK);
        ASSERT_EQ(StreamWriteAll(s.Get(), "new", 3), S_OK);
    } // the last release commits
    EXPECT_EQ(ReadAll(path), QByteArray("new"));

    TSmartRef<IStream> r;
    ASSERT_EQ(StgOpenFile(U16(path).c_str(), 0, 0, r.Put()), S_OK);
    STATSTG st;
    ASSERT_EQ(r->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.cbSize, 3u);
    EXPECT_EQ(QString::fromUtf16(st.pwcsName), QFileInfo(path).absoluteFilePath());
    // Stat allocated the name for the caller, who must free it once it has been compared.
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(r->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}

TEST(FileStream, ClearResultsForBadPaths)
{
    QTemporaryDir dir;
    TSmartRef<IStream> s;
    EXPECT_EQ(StgOpenFile(U16(dir.filePath("missing.txt")).c_str(), 0, 0, s.Put()), STG_E_FILENOTFOUND);
    // A failed open leaves the reference empty.
    EXPECT_FALSE(s);
    EXPECT_EQ(StgCreateFile(U16(dir.filePath("no/such/folder/x.txt")).c_str(), 0x1001, 0, s.Put()), STG_E_FILENOTFOUND);
    // A folder that exists is refused as a file with a different code from a missing path.
    EXPECT_EQ(StgOpenFile(U16(dir.path()).c_str(), 0, 0, s.Put()), STG_E_ACCESSDENIED);
    EXPECT_EQ(StgOpenFile(u"", 0, 0, s.Put()), STG_E_INVALIDNAME);
}
