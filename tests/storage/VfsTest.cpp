#include "platform/storage/Tagged.h"
#include "platform/storage/VirtualFileSystem.h"
#include "tests/support/FullDiskVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr char16_t kProjectClass[] = u"{74C8FA88-AF3C-46F4-AF50-435149842449}";
constexpr char16_t kFieldBookClass[] = u"{51FBD06F-CB1A-43C0-BB98-AC295D351DD1}";

std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}

void WriteStream(IStorage* stg, const char16_t* name, const std::string& text)
{
    TSmartRef<IStream> s;
    ASSERT_EQ(stg->CreateStream(name, STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
    ASSERT_EQ(StreamWriteAll(s.Get(), text.data(), uint32_t(text.size())), S_OK);
}

std::string ReadStream(IStorage* stg, const char16_t* name)
{
    TSmartRef<IStream> s;
    if (stg->OpenStream(name, STGM_READ_EXCLUSIVE, s.Put()) != S_OK)
        return "<missing>";
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    std::string out(st.cbSize, '\0');
    StreamReadExact(s.Get(), out.data(), uint32_t(out.size()));
    return out;
}

// Writes a small project: a stream, a storage of two documents (one nested storage each).
HRESULT WriteProject(const QString& path, const std::string& tag)
{
    TSmartRef<IStorage> root;
    HRESULT hr = StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put());
    if (FAILED(hr))
        return hr;
    WriteStream(root.Get(), u"ApplicationData", "app " + tag);
    TSmartRef<IStorage> docs;
    root->CreateStorage(u"Documents", STGM_CREATE_WRITE_EXCLUSIVE, docs.Put());
    for (const char16_t* title : {u"Rilievo", u"Catasto"}) {
        TSmartRef<IStorage> d;
        docs->CreateStorage(title, STGM_CREATE_WRITE_EXCLUSIVE, d.Put());
        WriteStream(d.Get(), u"CadData", "cad " + tag);
        TSmartRef<IStorage> clouds;
        d->CreateStorage(u"PointClouds", STGM_CREATE_WRITE_EXCLUSIVE, clouds.Put());
    }
    return root.As<IStgCommit>()->Commit(1);
}
} // namespace

TEST(VirtualFileSystem, RoundTripKeepsElementsAndTheirOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(path, "v1"), S_OK);

    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), "app v1");
    uint32_t type = 0;
    EXPECT_EQ(root->ElementExists(u"documents", &type), S_OK) << "names compare without regard to case";
    EXPECT_EQ(type, uint32_t(STGTY_STORAGE));
    EXPECT_EQ(root->ElementExists(u"Xmq", &type), S_FALSE);
    TSmartRef<IStorage> docs;
    ASSERT_EQ(root->OpenStorage(u"Documents", STGM_READ_EXCLUSIVE, docs.Put()), S_OK);
    std::vector<SStgElement> elems;
    ASSERT_EQ(docs->EnumElements(elems), S_OK);
    ASSERT_EQ(elems.size(), 2u);
    EXPECT_EQ(elems[0].name, u"Rilievo") << "the order they were created in";
    EXPECT_EQ(elems[1].name, u"Catasto");
    TSmartRef<IStorage> doc;
    ASSERT_EQ(docs->OpenStorage(u"Catasto", STGM_READ_EXCLUSIVE, doc.Put()), S_OK);
    EXPECT_EQ(ReadStream(doc.Get(), u"CadData"), "cad v1");
    TSmartRef<IStream> s;
    EXPECT_EQ(doc->OpenStream(u"PointClouds", 0, s.Put()), STG_E_FILENOTFOUND) << "a storage is not a stream";
    EXPECT_EQ(doc->CreateStream(u"New", 0, s.Put()), STG_E_ACCESSDENIED) << "an opened file system is read-only";
    STATSTG st;
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.clsid, MakeGuid("{74C8FA88-AF3C-46F4-AF50-435149842449}"));
}

TEST(VirtualFileSystem, UncommittedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(path, "old"), S_OK);
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        WriteStream(root.Get(), u"ApplicationData", "half-written");
    } // released without commit
    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), "app old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"job.gpf"})) << "no temporary left";

    ASSERT_EQ(WriteProject(path, "new"), S_OK);
    TSmartRef<IStorage> again;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, again.Put()), S_OK);
    EXPECT_EQ(ReadStream(again.Get(), u"ApplicationData"), "app new");
}

TEST(VirtualFileSystem, ReplacingAndDestroyingElements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.gpf");
    TSmartRef<IStorage> root;
    ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    WriteStream(root.Get(), u"A", "first");
    WriteStream(root.Get(), u"A", "second");
    TSmartRef<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"Sub", 0, sub.Put()), S_OK);
    WriteStream(sub.Get(), u"Inner", "inner");
    ASSERT_EQ(root->DestroyElement(u"Sub"), S_OK);
    EXPECT_EQ(root->DestroyElement(u"Sub"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    root.Reset();
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"A"), "second");
    std::vector<SStgElement> elems;
    root->EnumElements(elems);
    EXPECT_EQ(elems.size(), 1u);
}

TEST(VirtualFileSystem, RefusesFilesThatAreNotOursOrDamaged)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(project, "v1"), S_OK);
    TSmartRef<IStorage> root;

    EXPECT_EQ(StgOpenVirtualFileSystem(U16(project).c_str(), kFieldBookClass, root.Put()), STG_E_NOTTHISCLASS);
    GUID cls{};
    EXPECT_EQ(StgGetVirtualFileSystemClass(U16(project).c_str(), &cls), S_OK);
    EXPECT_EQ(cls, MakeGuid("{74C8FA88-AF3C-46F4-AF50-435149842449}"));
    EXPECT_EQ(StgOpenVirtualFileSystem(U16(dir.filePath("none.gpf")).c_str(), kProjectClass, root.Put()),
              STG_E_FILENOTFOUND);

    const QString text = dir.filePath("notes.gpf");
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("just some text, not a project");
    }
    EXPECT_EQ(StgOpenVirtualFileSystem(U16(text).c_str(), kProjectClass, root.Put()), STG_E_NOTAFILESYSTEM);

    QFile original(project);
    original.open(QIODevice::ReadOnly);
    const QByteArray bytes = original.readAll();
    original.close();

    const QString truncated = dir.filePath("cut.gpf");
    {
        QFile f(truncated);
        f.open(QIODevice::WriteOnly);
        f.write(bytes.left(bytes.size() / 2));
    }
    EXPECT_EQ(StgOpenVirtualFileSystem(U16(truncated).c_str(), kProjectClass, root.Put()), STG_E_DOCFILECORRUPT);

    const QString corrupt = dir.filePath("bad.gpf");
    {
        QByteArray damaged = bytes;
        for (qsizetype i = 2048; i < damaged.size(); i += 97)
            damaged[i] = char(damaged[i] ^ 0x5A);
        QFile f(corrupt);
        f.open(QIODevice::WriteOnly);
        f.write(damaged);
    }
    EXPECT_EQ(StgOpenVirtualFileSystem(U16(corrupt).c_str(), kProjectClass, root.Put()), STG_E_DOCFILECORRUPT);
    EXPECT_FALSE(root);
}

TEST(TaggedStream, RoundTripOfEveryKindAndUnknownItemsSkipped)
{
    auto s = CreateMemoryStream();
    {
        TSmartRef<ITaggedWriter> w;
        ASSERT_EQ(StgLinkTaggedWriterToBinary(s.Get(), STG_TAGGED_BINARY, w.Put()), S_OK);
        w->WriteRoot(u"VERSION");
        w->WriteText(u"AppName", u"Brevant Suite");
        w->WriteInt(u"AppVersionNumber", 2000);
        w->BeginSection(u"FUTURE");
        w->BeginSection(u"NESTED");
        w->WriteDouble(u"X", 1.5);
        w->EndSection();
        w->EndSection();
        w->WriteDouble(u"Scale_X", -1e100);
        w->WriteBool(u"CanSave", true);
        ASSERT_EQ(w->WriteGuid(u"VPM_GUID_2D", MakeGuid("{74C8FA88-AF3C-46F4-AF50-435149842449}")), S_OK);
        EXPECT_EQ(w->EndSection(), E_UNEXPECTED);
    }
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    TSmartRef<ITaggedReader> r;
    ASSERT_EQ(StgLinkTaggedReaderToBinary(s.Get(), STG_TAGGED_BINARY, r.Put()), S_OK);
    STagItem item;
    ASSERT_EQ(r->ReadItem(item), S_OK);
    EXPECT_EQ(item.kind, ETagItem::Root);
    EXPECT_EQ(item.name, u"VERSION");
    r->ReadItem(item);
    EXPECT_EQ(item.text, u"Brevant Suite");
    r->ReadItem(item);
    EXPECT_EQ(item.intValue, 2000);
    r->ReadItem(item);
    ASSERT_EQ(item.kind, ETagItem::SectionBegin);
    ASSERT_EQ(r->SkipSection(), S_OK) << "a section nobody knows is skipped whole";
    r->ReadItem(item);
    EXPECT_EQ(item.name, u"Scale_X");
    EXPECT_EQ(item.doubleValue, -1e100);
    r->ReadItem(item);
    EXPECT_TRUE(item.boolValue);
    r->ReadItem(item);
    EXPECT_EQ(item.guidValue, MakeGuid("{74C8FA88-AF3C-46F4-AF50-435149842449}"));
    EXPECT_EQ(r->ReadItem(item), S_FALSE);
    EXPECT_EQ(item.kind, ETagItem::End);
}

TEST(TaggedStream, CutOrForeignStreamsGiveClearResults)
{
    auto s = CreateMemoryStream();
    {
        TSmartRef<ITaggedWriter> w;
        ASSERT_EQ(StgLinkTaggedWriterToBinary(s.Get(), STG_TAGGED_BINARY, w.Put()), S_OK);
        w->WriteRoot(u"CadDataBase");
        w->WriteText(u"ModuleName", u"Grafica");
    }
    std::vector<uint8_t> bytes = *MemoryStreamBytes(s.Get());
    for (size_t cut = 9; cut < bytes.size(); ++cut) {
        auto part = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        TSmartRef<ITaggedReader> r;
        ASSERT_EQ(StgLinkTaggedReaderToBinary(part.Get(), STG_TAGGED_BINARY, r.Put()), S_OK);
        STagItem item;
        HRESULT hr;
        while ((hr = r->ReadItem(item)) == S_OK) {
        }
        EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || (hr == S_FALSE && cut == 8 + 1 + 2 + 2 * 11))
            << "cut at " << cut << ": only the end of the root item is a clean end";
    }
    auto foreign = CreateMemoryStream({'n', 'o', 'p', 'e', 1, 0, 0, 0});
    TSmartRef<ITaggedReader> r;
    EXPECT_EQ(StgLinkTaggedReaderToBinary(foreign.Get(), STG_TAGGED_BINARY, r.Put()), STG_E_INVALIDHEADER);
    auto newer = CreateMemoryStream({'G', 'T', 'A', 'G', 2, 0, 0, 0});
    EXPECT_EQ(StgLinkTaggedReaderToBinary(newer.Get(), STG_TAGGED_BINARY, r.Put()), STG_E_NEWERFORMAT);
    EXPECT_EQ(StgLinkTaggedReaderToBinary(newer.Get(), 131, r.Put()), E_INVALIDARG);
}

namespace {
// Parts of the given size for the test's time, the program's size again after it.
struct TPartSize {
    explicit TPartSize(size_t bytes) { StgSetVirtualFileSystemPartSize(bytes); }
    ~TPartSize() { StgSetVirtualFileSystemPartSize(size_t(256) << 20); }
};
} // namespace

// A stream longer than one part is stored in several and read back whole; replacing it with a
// short one, or destroying it, leaves no part behind to be read into another stream.
TEST(VirtualFileSystem, LongStreamsAreStoredInPartsAndReadBackWhole)
{
    const TPartSize parts(7);
    QTemporaryDir dir;
    const QString path = dir.filePath("parts.gpf");
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += std::to_string(i) + ';';
    {
        TSmartRef<IStorage> root, docs;
        ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        WriteStream(root.Get(), u"Long", longText);
        WriteStream(root.Get(), u"Short", "tiny");
        WriteStream(root.Get(), u"Replaced", longText);
        WriteStream(root.Get(), u"Replaced", "short now");
        WriteStream(root.Get(), u"Gone", longText);
        ASSERT_EQ(root->DestroyElement(u"Gone"), S_OK);
        WriteStream(root.Get(), u"Exact", "1234567"); // one whole part, no more
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }
    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"Long"), longText);
    EXPECT_EQ(ReadStream(root.Get(), u"Short"), "tiny");
    EXPECT_EQ(ReadStream(root.Get(), u"Replaced"), "short now");
    EXPECT_EQ(ReadStream(root.Get(), u"Gone"), "<missing>");
    EXPECT_EQ(ReadStream(root.Get(), u"Exact"), "1234567");
}

namespace {
void ExecSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close_v2(db);
}
} // namespace

// A stream of an opened project is read from the file as it is asked for, not held in memory
// first; whatever the pieces it is read in (short ones served from what was read ahead, long ones
// straight into the reader's buffer, across the parts of a long stream), it gives its bytes. The
// file keeps them in pages of 32 KiB.
TEST(VirtualFileSystem, StreamsAreReadFromTheFileInAnyPieces)
{
    const TPartSize parts(100000);
    QTemporaryDir dir;
    const QString path = dir.filePath("pieces.gpf");
    std::string bytes(250000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        WriteStream(root.Get(), u"Long", bytes); // three parts: 100000, 100000, 50000
        WriteStream(root.Get(), u"Short", "tiny");
        WriteStream(root.Get(), u"Empty", "");
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(q, 0), 32768);
        sqlite3_finalize(q);
        sqlite3_close_v2(db);
    }
    // An older file may hold no value at all where a stream is empty.
    ExecSql(path, "UPDATE elem SET data = NULL WHERE name = 'Empty'");

    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"Short"), "tiny");
    EXPECT_EQ(ReadStream(root.Get(), u"Empty"), "");
    // Each plan: where to start, then the sizes of the reads one after the other.
    const struct {
        uint64_t from;
        std::vector<uint32_t> reads;
    } plans[] = {
        {0, {250000}},                     // all at once
        {0, {1, 2, 65535, 3, 70000, 100}}, // short and long reads mixed
        {99990, {20}},                     // across the first parts' border
        {99000, {1000, 1, 100000, 5}},     // up to a border, over it, a whole part
        {65530, {10, 65536, 10}},          // around the end of what was read ahead
        {249990, {20}},                    // past the end: the ten bytes there are
        {250000, {1}},                     // at the end: nothing
    };
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.from);
        TSmartRef<IStream> s;
        ASSERT_EQ(root->OpenStream(u"Long", STGM_READ_EXCLUSIVE, s.Put()), S_OK);
        EXPECT_EQ(MemoryStreamBytes(s.Get()), nullptr);
        STATSTG st{};
        ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(st.cbSize, bytes.size());
        ASSERT_EQ(s->Seek(int64_t(plan.from), STREAM_SEEK_SET, nullptr), S_OK);
        uint64_t at = plan.from;
        for (const uint32_t n : plan.reads) {
            std::string got(n, '\0');
            uint32_t read = 0;
            const HRESULT hr = s->Read(got.data(), n, &read);
            const uint64_t expected = std::min<uint64_t>(n, bytes.size() - at);
            EXPECT_EQ(hr, read == n ? S_OK : S_FALSE);
            ASSERT_EQ(read, expected);
            EXPECT_EQ(got.substr(0, read), bytes.substr(size_t(at), read)) << "reading " << n << " at " << at;
            at += read;
        }
        EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    }
}

// A tree that loops back to its root, or holds an element of no known kind, is damaged: every
// walk of it would go round for ever or misread the element.
TEST(VirtualFileSystem, LoopingTreesAndUnknownElementsAreDamaged)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        const char* sql;
        bool shape = true; // the tables' shape is wrong, not only their rows
    } cases[] = {
        {"element posing as the root", "INSERT INTO elem(id, parent, name, kind, data) VALUES(0, 0, 'Xmq', 1, x'')",
         false},
        {"element of unknown kind", "UPDATE elem SET kind = 7 WHERE name = 'Rilievo'", false},
        // Only the tables as the program writes them are read: nothing in the file decides what
        // the program's own queries do, and ids are unique, so no element is its own child.
        {"element its own child in a table without key",
         "CREATE TABLE elem_copy(id INTEGER, parent INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
         " kind INTEGER NOT NULL, data BLOB); INSERT INTO elem_copy SELECT * FROM elem; DROP TABLE elem;"
         " ALTER TABLE elem_copy RENAME TO elem; INSERT INTO elem VALUES(100, 0, 'Xmq', 1, x'');"
         " INSERT INTO elem VALUES(100, 100, 'Xmq', 1, x'')"},
        {"elements as a view over an endless query",
         "ALTER TABLE elem RENAME TO elem_rows; CREATE VIEW elem AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL"
         " SELECT i + 1 FROM n) SELECT elem_rows.* FROM elem_rows, n"},
        {"elements as a view of gigabyte streams",
         "ALTER TABLE elem RENAME TO elem_rows; CREATE VIEW elem AS SELECT id, parent, name, kind,"
         " CASE WHEN kind = 2 THEN zeroblob(1000000000) ELSE data END AS data FROM elem_rows"},
        {"class as a view", "ALTER TABLE meta RENAME TO m; CREATE VIEW meta AS SELECT * FROM m"},
        {"a column never written", "ALTER TABLE elem ADD COLUMN note TEXT"},
        {"a trigger",
         "CREATE TABLE log(x); CREATE TRIGGER t AFTER DELETE ON elem BEGIN INSERT INTO log VALUES(1); END"},
        {"an index of its own", "CREATE INDEX byKind ON elem(kind)"},
        {"a table of its own", "CREATE TABLE notes(x)"},
        {"parts of another shape", "CREATE TABLE part(elem, seq, data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString project = dir.filePath(QString::fromLatin1(c.what) + ".gpf");
        ASSERT_EQ(WriteProject(project, "v1"), S_OK);
        ExecSql(project, c.sql);
        TSmartRef<IStorage> root;
        EXPECT_EQ(StgOpenVirtualFileSystem(U16(project).c_str(), kProjectClass, root.Put()), STG_E_DOCFILECORRUPT);
        EXPECT_FALSE(root);
        // The class is not read from a file whose tables are not the program's either.
        GUID cls{};
        if (c.shape)
            EXPECT_TRUE(FAILED(StgGetVirtualFileSystemClass(U16(project).c_str(), &cls)));
    }
    // Parts as the program writes them are read.
    const QString withParts = dir.filePath("parts.gpf");
    ASSERT_EQ(WriteProject(withParts, "v1"), S_OK);
    ExecSql(withParts, "CREATE TABLE part(elem INTEGER NOT NULL, seq INTEGER NOT NULL, data BLOB NOT NULL,"
                       " PRIMARY KEY(elem, seq))");
    TSmartRef<IStorage> root;
    EXPECT_EQ(StgOpenVirtualFileSystem(U16(withParts).c_str(), kProjectClass, root.Put()), S_OK);
}

// Temporary files of saves that were killed go at the next save of the same project; those of
// other projects, other names and a save still under way in another process stay.
TEST(VirtualFileSystem, StaleTemporaryFilesOfTheProjectGoAtTheNextSave)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("job.gpf");
    const QStringList stale{"job.gpf.tmp0a1b2c", "job.gpf.tmpffffff"};
    const QStringList kept{"other.gpf.tmp0a1b2c", "job.gpf.tmp0a1b2c3", "job.gpf.tmpABCDEF", "job.gpf.tmpnotes",
                           "job.gpf.tmp123456"};
    for (const QString& name : stale + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left by a killed save");
    }
    // The last one is held by a save under way in another process.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(dir.filePath(kept.last())).constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000; // where a database takes its lock
        lock.l_len = 1;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);
    const HRESULT saved = WriteProject(project, "v2");
    (void)!::write(done[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    ASSERT_EQ(saved, S_OK);
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}

// Opening a project also removes what killed saves of it left, but never the file of a save of
// it under way in this program (its lock is invisible to its own process).
TEST(VirtualFileSystem, StaleTemporaryFilesOfTheProjectGoWhenItIsOpened)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(project, "v1"), S_OK);
    const QStringList stale{"job.gpf.tmp0a1b2c", "job.gpf.tmpffffff"};
    for (const QString& name : stale) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left by a killed save");
    }
    TSmartRef<IStorage> saving;
    ASSERT_EQ(StgCreateVirtualFileSystem(U16(project).c_str(), kProjectClass, saving.Put()), S_OK);
    WriteStream(saving.Get(), u"ApplicationData", "app v2");
    const QStringList before = QDir(dir.path()).entryList({"job.gpf.tmp*"}, QDir::Files);
    ASSERT_EQ(before.size(), 3);

    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(project).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), "app v1");
    root.Reset();
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    const QStringList after = QDir(dir.path()).entryList({"job.gpf.tmp*"}, QDir::Files);
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(before.contains(after.first()));

    ASSERT_EQ(saving.As<IStgCommit>()->Commit(1), S_OK);
    saving.Reset();
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(project).c_str(), kProjectClass, root.Put()), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), "app v2");
    EXPECT_TRUE(QDir(dir.path()).entryList({"job.gpf.tmp*"}, QDir::Files).isEmpty());
}

namespace {
void CommitProject(const QString& path, const std::string& app)
{
    TSmartRef<IStorage> root;
    ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    WriteStream(root.Get(), u"ApplicationData", app);
    ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

// The file a commit puts in place keeps the permissions of the one it replaces.
TEST(VirtualFileSystem, ACommittedFileKeepsTheModeOfTheOneItReplaces)
{
    QTemporaryDir dir;
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0664), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        const QString project = dir.filePath(QStringLiteral("m%1.gpf").arg(mode, 0, 8));
        CommitProject(project, "app v1");
        ASSERT_EQ(::chmod(QFile::encodeName(project).constData(), mode), 0);
        CommitProject(project, "app v2");
        EXPECT_EQ(ModeOf(project), mode);
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgOpenVirtualFileSystem(U16(project).c_str(), kProjectClass, root.Put()), S_OK);
        EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), "app v2");
    }
}

// Another program's mark shows, also after that program saved the file again; this program's
// own does not; a program that is killed leaves no mark behind.
TEST(VirtualFileSystem, OpenMarksOfAnotherProgramShowAndDieWithIt)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("job.gpf");
    CommitProject(project, "app v1");
    const std::u16string path = U16(project);
    EXPECT_FALSE(StgIsFileOpenElsewhere(path.c_str()));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StgMarkFileOpen(path.c_str());
        CommitProject(project, "app v2"); // the mark moves onto the new file
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(StgIsFileOpenElsewhere(path.c_str()));
    // This program marks it too: the other one still shows, and its own mark stays.
    StgMarkFileOpen(path.c_str());
    EXPECT_TRUE(StgIsFileOpenElsewhere(path.c_str()));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(StgIsFileOpenElsewhere(path.c_str()));
    // This program's mark is seen by others (here: a child that probes), and moves with a save.
    CommitProject(project, "app v3");
    const pid_t probe = ::fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        // the descriptor inherited from this program is the same lock: the child lets it go
        StgUnmarkFileOpen(path.c_str());
        ::_exit(StgIsFileOpenElsewhere(path.c_str()) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(probe, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    StgUnmarkFileOpen(path.c_str());
    const pid_t after = ::fork();
    ASSERT_GE(after, 0);
    if (after == 0) {
        StgUnmarkFileOpen(path.c_str());
        ::_exit(StgIsFileOpenElsewhere(path.c_str()) ? 0 : 1);
    }
    ::waitpid(after, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

namespace {
// Streams spill to their file past the given size for the test's time, the program's size again
// after it.
struct TSpillSize {
    explicit TSpillSize(uint64_t bytes) { StgSetVirtualFileSystemSpillSize(bytes); }
    ~TSpillSize() { StgSetVirtualFileSystemSpillSize(uint64_t(128) << 20); }
};

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

// A stream being written that passes the spill size goes on in a file of its own: every way a
// save writes a stream (pieces, room set aside and given back, a seek back to patch a length, a
// seek past the end) gives the same bytes as in memory, read back before the commit and from the
// committed file, in one part or several, and nothing of it stays beside the project.
TEST(VirtualFileSystem, StreamsPastTheSpillSizeGiveTheirBytesWhole)
{
    struct Step {
        enum { Write, Seek, SetSize } kind;
        uint64_t value; // bytes to write, position, size
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"pieces", {{Step::Write, 300}, {Step::Write, 900}, {Step::Write, 5000}}},
        {"room set aside, then given back",
         {{Step::SetSize, 20000}, {Step::Write, 700}, {Step::Write, 6000}, {Step::SetSize, 6700}}},
        {"a length patched at the start",
         {{Step::Write, 4000}, {Step::Seek, 16}, {Step::Write, 8}, {Step::Seek, 4000}, {Step::Write, 100}}},
        {"a seek past the end", {{Step::Write, 500}, {Step::Seek, 3000}, {Step::Write, 50}}},
        {"short, stays in memory", {{Step::Write, 200}}},
    };
    for (const size_t partSize : {size_t(256) << 20, size_t(1500)}) {
        const TPartSize parts(partSize);
        const TSpillSize spill(1000);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", parts of " + std::to_string(partSize));
            QTemporaryDir dir;
            const QString path = dir.filePath("spill.gpf");
            std::string expected;
            uint64_t pos = 0;
            unsigned char next = 1;
            {
                TSmartRef<IStorage> root;
                ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
                TSmartRef<IStream> s;
                ASSERT_EQ(root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
                for (const Step& step : c.steps) {
                    if (step.kind == Step::Write) {
                        std::string bytes(step.value, '\0');
                        for (char& b : bytes)
                            b = char(next = next * 31 + 7);
                        ASSERT_EQ(StreamWriteAll(s.Get(), bytes.data(), uint32_t(bytes.size())), S_OK);
                        if (expected.size() < pos)
                            expected.resize(pos, '\0');
                        expected.replace(pos, std::min<size_t>(bytes.size(), expected.size() - pos), bytes);
                        pos += bytes.size();
                    } else if (step.kind == Step::Seek) {
                        ASSERT_EQ(s->Seek(int64_t(step.value), STREAM_SEEK_SET, nullptr), S_OK);
                        pos = step.value;
                    } else {
                        ASSERT_EQ(s->SetSize(step.value), S_OK);
                        expected.resize(step.value, '\0');
                    }
                }
                STATSTG st{};
                ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
                EXPECT_EQ(st.cbSize, expected.size());
                std::string back(expected.size(), '\0');
                ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
                ASSERT_EQ(StreamReadExact(s.Get(), back.data(), uint32_t(back.size())), S_OK);
                EXPECT_TRUE(back == expected);
                s.Reset();
                WriteStream(root.Get(), u"After", "next stream");
                ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"spill.gpf"});
            TSmartRef<IStorage> root;
            ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
            EXPECT_TRUE(ReadStream(root.Get(), u"CadData") == expected);
            EXPECT_EQ(ReadStream(root.Get(), u"After"), "next stream");
        }
    }
}

// A long stream being written is not held in memory: a save of a big drawing does not take it a
// second time.
TEST(VirtualFileSystem, ALongStreamBeingWrittenIsNotHeldInMemory)
{
    const TSpillSize spill(uint64_t(1) << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath("long.gpf");
    constexpr size_t kBytes = size_t(96) << 20;
    TSmartRef<IStorage> root;
    ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    TSmartRef<IStream> s;
    ASSERT_EQ(root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
    std::vector<char> piece(size_t(1) << 20);
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 7);
    const long before = ResidentKb();
    for (size_t done = 0; done < kBytes; done += piece.size())
        ASSERT_EQ(StreamWriteAll(s.Get(), piece.data(), uint32_t(piece.size())), S_OK);
    const long grown = ResidentKb() - before;
    EXPECT_LT(grown, 24 * 1024) << "kB resident after writing " << (kBytes >> 20) << " MiB";
    s.Reset();
    ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    root.Reset();
    ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
    ASSERT_EQ(root->OpenStream(u"CadData", STGM_READ_EXCLUSIVE, s.Put()), S_OK);
    STATSTG st{};
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize, kBytes);
    std::vector<char> back(piece.size());
    ASSERT_EQ(s->Seek(int64_t(kBytes - back.size()), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(StreamReadExact(s.Get(), back.data(), uint32_t(back.size())), S_OK);
    EXPECT_TRUE(back == piece);
}

namespace {
// Whether streams may be stored as they are written for the test's time (they may again after it).
struct TStoreAsWritten {
    explicit TStoreAsWritten(bool allowed) { StgSetVirtualFileSystemStoreAsWritten(allowed); }
    ~TStoreAsWritten() { StgSetVirtualFileSystemStoreAsWritten(true); }
};

std::vector<char> FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<char>(all.begin(), all.end());
}

// The bytes of a test stream: n of them, none repeating soon.
std::string TestBytes(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += char((i * 131 + 17) % 253);
    return bytes;
}

// The rows a stream's bytes lie in: its own, then its parts in order, by their sizes.
std::vector<int64_t> RowSizes(const QString& path, const char* name)
{
    std::vector<int64_t> sizes;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        const std::string sql = std::string("SELECT length(data) FROM elem WHERE name = '") + name +
                                "' UNION ALL SELECT * FROM (SELECT length(data) FROM part WHERE elem = (SELECT id FROM "
                                "elem WHERE name = '" + name + "') ORDER BY seq)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK)
            while (sqlite3_step(q) == SQLITE_ROW)
                sizes.push_back(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
    }
    sqlite3_close_v2(db);
    return sizes;
}
} // namespace

// A stream stored as it is written has its bytes stored in the file part by part, in whatever
// pieces they come, a header written over at the end included: with parts of the file system's
// size the committed file is the very file the same streams give when written in memory and
// stored as they are let go, streams made after it included, and reads back the same.
TEST(VirtualFileSystem, AStreamStoredAsWrittenMakesTheFileMemoryMakes)
{
    const std::vector<std::vector<size_t>> writes = {{7000}, {1, 2999, 100, 3900}, {0, 4096, 4096, 4096, 13}, {}};
    for (const size_t partSize : {size_t(256) << 20, size_t(1500)}) {
        const TPartSize parts(partSize);
        for (const std::vector<size_t>& pieces : writes) {
            SCOPED_TRACE("parts of " + std::to_string(partSize) + ", " + std::to_string(pieces.size()) + " writes");
            size_t total = 0;
            for (size_t n : pieces)
                total += n;
            std::string bytes = TestBytes(total);
            QTemporaryDir dir;
            std::vector<char> files[2];
            for (const bool asWritten : {false, true}) {
                const TStoreAsWritten mode(asWritten);
                const QString path = dir.filePath(asWritten ? "aswritten.gpf" : "memory.gpf");
                TSmartRef<IStorage> root, docs;
                ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
                WriteStream(root.Get(), u"Before", "before");
                ASSERT_EQ(root->CreateStorage(u"Documents", STGM_CREATE_WRITE_EXCLUSIVE, docs.Put()), S_OK);
                TSmartRef<IStream> s;
                ASSERT_EQ(docs->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
                WriteStream(docs.Get(), u"Named after it, written before it", std::string(5000, 'x'));
                ASSERT_EQ(StgCanStoreStreamAsWritten(s.Get()), asWritten);
                if (asWritten) {
                    ASSERT_EQ(StgStoreStreamAsWritten(s.Get(), size_t(1) << 30), S_OK);
                }
                size_t at = 0;
                for (size_t n : pieces) {
                    ASSERT_EQ(StreamWriteAll(s.Get(), bytes.data() + at, uint32_t(n)), S_OK);
                    at += n;
                }
                // a header fixed at the end, over bytes stored already
                if (total >= 24) {
                    ASSERT_EQ(s->Seek(16, STREAM_SEEK_SET, nullptr), S_OK);
                    ASSERT_EQ(StreamWriteAll(s.Get(), "LENGTH!!", 8), S_OK);
                    ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
                }
                STATSTG st{};
                ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
                EXPECT_EQ(st.cbSize, total);
                ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
                s.Reset();
                WriteStream(docs.Get(), u"After", "after");
                ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
                root.Reset();
                files[asWritten] = FileBytes(path);
                ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
                ASSERT_EQ(root->OpenStorage(u"Documents", STGM_READ_EXCLUSIVE, docs.Put()), S_OK);
                if (total >= 24)
                    bytes.replace(16, 8, "LENGTH!!");
                EXPECT_TRUE(ReadStream(docs.Get(), u"CadData") == bytes);
                if (total >= 24)
                    bytes = TestBytes(total);
                EXPECT_EQ(ReadStream(docs.Get(), u"After"), "after");
            }
            EXPECT_FALSE(files[0].empty());
            EXPECT_TRUE(files[0] == files[1]) << "the file differs from the one written in memory";
        }
    }
}

// Parts smaller than the file system's are stored one by one as they fill, the last one shorter;
// a write of a part or more that finds no part begun is stored as it comes, as a row of its own
// (a writer that hands on pieces of a part's size). Read back in order as one stream.
TEST(VirtualFileSystem, AStreamStoredAsWrittenInSmallPartsReadsBackWhole)
{
    struct SCase {
        std::vector<size_t> writes;
        std::vector<int64_t> rows;
    };
    std::vector<size_t> small(14, 700);
    small.push_back(200);
    const std::vector<SCase> cases = {
        {small, {3000, 3000, 3000, 1000}},
        {{3500, 100, 6400}, {3500, 3000, 3500}},
        {{3000, 3000, 4000}, {3000, 3000, 4000}},
        {{2999, 7001}, {3000, 7000}},
    };
    const std::string bytes = TestBytes(10000);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.writes.size()) + " writes, the first of " + std::to_string(c.writes[0]));
        QTemporaryDir dir;
        const QString path = dir.filePath("parts.gpf");
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        TSmartRef<IStream> s;
        ASSERT_EQ(root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
        ASSERT_EQ(StgStoreStreamAsWritten(s.Get(), 3000), S_OK);
        size_t at = 0;
        for (size_t n : c.writes) {
            ASSERT_EQ(StreamWriteAll(s.Get(), bytes.data() + at, uint32_t(n)), S_OK);
            at += n;
        }
        ASSERT_EQ(at, bytes.size());
        ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
        s.Reset();
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
        root.Reset();
        EXPECT_EQ(RowSizes(path, "CadData"), c.rows);
        ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        EXPECT_TRUE(ReadStream(root.Get(), u"CadData") == bytes);
    }
}

// A stream stored as written takes bytes only at its end or over bytes it holds, never leaving a
// gap, and none after its own commit; it cannot be read back. One let go without its own commit
// was cut short: the file system's commit fails and leaves the old file as it was. Only a stream
// of a file system being written that holds nothing yet is stored as written.
TEST(VirtualFileSystem, AStreamStoredAsWrittenIsWholeOnlyOnceItsOwnCommitEndsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(path, "old"), S_OK);
    const std::vector<char> old = FileBytes(path);
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended by its commit" : "let go without its commit");
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        TSmartRef<IStream> s, written, memory = CreateMemoryStream();
        ASSERT_EQ(root->CreateStream(u"Written", STGM_CREATE_WRITE_EXCLUSIVE, written.Put()), S_OK);
        ASSERT_EQ(StreamWriteAll(written.Get(), "abc", 3), S_OK);
        EXPECT_FALSE(StgCanStoreStreamAsWritten(written.Get()));
        EXPECT_EQ(StgStoreStreamAsWritten(written.Get(), 4), STG_E_UNIMPLEMENTEDFUNCTION);
        EXPECT_FALSE(StgCanStoreStreamAsWritten(memory.Get()));
        EXPECT_EQ(StgStoreStreamAsWritten(memory.Get(), 4), STG_E_UNIMPLEMENTEDFUNCTION);
        ASSERT_EQ(root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
        ASSERT_EQ(StgStoreStreamAsWritten(s.Get(), 4), S_OK);
        EXPECT_FALSE(StgCanStoreStreamAsWritten(s.Get()));
        ASSERT_EQ(StreamWriteAll(s.Get(), "0123456", 7), S_OK); // one part stored, three bytes held
        ASSERT_EQ(s->Seek(9, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(StreamWriteAll(s.Get(), "x", 1), STG_E_INVALIDPARAMETER); // a gap
        ASSERT_EQ(s->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(StreamWriteAll(s.Get(), "xyz", 3), STG_E_INVALIDPARAMETER); // past its end
        ASSERT_EQ(s->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(StreamWriteAll(s.Get(), "AB", 2), S_OK); // over the stored part
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
        char back[4];
        uint32_t got = 0;
        EXPECT_EQ(s->Read(back, 4, &got), STG_E_ACCESSDENIED);
        EXPECT_EQ(s->SetSize(12), STG_E_INVALIDPARAMETER);
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
        ASSERT_EQ(StreamWriteAll(s.Get(), "789", 3), S_OK);
        if (ended) {
            ASSERT_EQ(s->Commit(STGC_DEFAULT), S_OK);
            EXPECT_EQ(StreamWriteAll(s.Get(), "x", 1), STG_E_ACCESSDENIED);
        }
        s.Reset();
        written.Reset();
        EXPECT_EQ(root.As<IStgCommit>()->Commit(1), ended ? S_OK : STG_E_WRITEFAULT);
        root.Reset();
        if (!ended) {
            EXPECT_TRUE(FileBytes(path) == old);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"job.gpf"});
            continue;
        }
        ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        EXPECT_EQ(ReadStream(root.Get(), u"CadData"), "01AB456789");
        EXPECT_EQ(ReadStream(root.Get(), u"Written"), "abc");
    }
}

// A save on a full disk fails and says the disk is full, whether the disk fills while a stream
// stored as written stores a part, while the streams kept in memory are stored at the commit, or
// at the commit itself; the old file stays as it was and no temporary file is left.
TEST(VirtualFileSystem, ASaveOnAFullDiskSaysSoAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.gpf");
    ASSERT_EQ(WriteProject(path, "old"), S_OK);
    const std::vector<char> old = FileBytes(path);
    const std::string bytes = TestBytes(3 << 20);
    for (const bool asWritten : {true, false}) {
        SCOPED_TRACE(asWritten ? "stored as written" : "in memory");
        HRESULT wrote = S_OK, committed = S_OK;
        {
            const TFullDisk disk(1 << 20);
            TSmartRef<IStorage> root;
            ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
            TSmartRef<IStream> s;
            ASSERT_EQ(root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()), S_OK);
            if (asWritten)
                ASSERT_EQ(StgStoreStreamAsWritten(s.Get(), 256 << 10), S_OK);
            for (size_t at = 0; at < bytes.size() && SUCCEEDED(wrote); at += 65536)
                wrote = StreamWriteAll(s.Get(), bytes.data() + at, 65536);
            if (SUCCEEDED(wrote) && asWritten)
                wrote = s->Commit(STGC_DEFAULT);
            s.Reset();
            committed = root.As<IStgCommit>()->Commit(1);
        }
        EXPECT_GT(TFullDisk::Refused(), 0);
        EXPECT_EQ(wrote, asWritten ? STG_E_MEDIUMFULL : S_OK);
        EXPECT_EQ(committed, STG_E_MEDIUMFULL);
        EXPECT_TRUE(FileBytes(path) == old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"job.gpf"});
    }
}

// What a commit does before it puts the new file in place runs once that file is whole (its
// bytes are in the temporary file, the target still the old one); when it fails, the target
// stays the old file, nothing is left beside it, and the commit gives its failure.
TEST(VirtualFileSystem, TheStepBeforePlacingSeesTheNewFileWholeAndCanStopIt)
{
    for (const HRESULT step : {S_OK, STG_E_ACCESSDENIED}) {
        SCOPED_TRACE(step == S_OK ? "step done" : "step failed");
        QTemporaryDir dir;
        const QString path = dir.filePath("job.gpf");
        ASSERT_EQ(WriteProject(path, "old"), S_OK);
        int calls = 0;
        std::string targetThen;
        qint64 newSizeThen = -1;
        {
            TSmartRef<IStorage> root;
            ASSERT_EQ(StgCreateVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put(), [&]() -> HRESULT {
                          ++calls;
                          TSmartRef<IStorage> old;
                          if (StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, old.Put()) == S_OK)
                              targetThen = ReadStream(old.Get(), u"ApplicationData");
                          const QStringList temps = QDir(dir.path()).entryList({"job.gpf.tmp*"}, QDir::Files);
                          if (temps.size() == 1)
                              newSizeThen = QFileInfo(dir.filePath(temps[0])).size();
                          return step;
                      }),
                      S_OK);
            WriteStream(root.Get(), u"ApplicationData", "app new");
            EXPECT_EQ(root.As<IStgCommit>()->Commit(1), step);
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(targetThen, "app old");
        if (step == S_OK) {
            EXPECT_EQ(newSizeThen, QFileInfo(path).size()); // nothing written after the step
        }
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgOpenVirtualFileSystem(U16(path).c_str(), kProjectClass, root.Put()), S_OK);
        EXPECT_EQ(ReadStream(root.Get(), u"ApplicationData"), step == S_OK ? "app new" : "app old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"job.gpf"});
    }
}
