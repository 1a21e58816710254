#include "platform/storage/VirtualFileSystem.h"

#include "platform/storage/StreamImpl.h"

#include "platform/com/CadBulkAllocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <tuple>

using namespace gemra_storage_detail;

namespace {

constexpr int32_t kApplicationId = 0x47454D52; // "GEMR"
// Version 1 holds every stream in its element's row. SQLite refuses a value of more than a
// billion bytes, so version 2 adds the table "part": a stream longer than one part keeps its
// first part in the row and the rest in "part", in order. A file needs version 2 only when it
// has such a stream, so every other file stays readable by the programs that read version 1.
constexpr int32_t kFormatVersion = 2;
constexpr int32_t kFormatVersionWithParts = 2;
size_t g_partSize = size_t(256) << 20;
// A stream being written keeps its bytes in memory up to this size; a longer one (a drawing of
// millions of vertices) goes on in a nameless file beside the target, so that a save does not
// hold the drawing a second time in memory.
uint64_t g_spillFrom = uint64_t(128) << 20;
// Whether a stream may be stored as it is written (tests write it through memory as before, to
// compare).
bool g_storeAsWritten = true;
constexpr int64_t kRootId = 0;
// A project's drawing is one long value, kept in a chain of overflow pages: pages of 32 KiB make
// that chain an eighth as long as pages of 4 KiB, and writing, checking and reading it take as
// many fewer calls (pages of 64 KiB gain little more, and make a small project bigger still: it
// takes a few hundred KiB instead of some tens). The page size is the writer's choice: every
// reader takes whatever the file has.
constexpr int kPageSize = 32768;
// The tables as written. A file is read only when its schema is exactly these (the part table
// optional): anything else (a view, a trigger, another column) would make the program's own
// queries do what the file says.
constexpr const char* kMakeMeta = "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)";
constexpr const char* kMakeElem = "CREATE TABLE elem(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                                  " name TEXT NOT NULL COLLATE NOCASE, kind INTEGER NOT NULL, data BLOB,"
                                  " UNIQUE(parent, name))";
constexpr const char* kMakePart = "CREATE TABLE part(elem INTEGER NOT NULL, seq INTEGER NOT NULL, data BLOB NOT NULL,"
                                  " PRIMARY KEY(elem, seq))";

QString FromU16(const char16_t* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// The temporary files of the saves under way in this program. Another program's save shows by
// its lock on the file; this program's own locks are invisible to it, so they are listed here.
std::mutex g_liveTempsMutex;
std::set<QString> g_liveTemps;

void SetTempLive(const QString& temp, bool live)
{
    const std::lock_guard<std::mutex> lock(g_liveTempsMutex);
    if (live)
        g_liveTemps.insert(temp);
    else
        g_liveTemps.erase(temp);
}

bool IsTempLive(const QString& temp)
{
    const std::lock_guard<std::mutex> lock(g_liveTempsMutex);
    return g_liveTemps.count(temp) > 0;
}

// The "open here" marks of this program: a descriptor of each marked file, holding a shared
// flock. flock, not fcntl: a POSIX lock would go as soon as any descriptor of the file is closed
// in this program, and SQLite opens and closes the file at every read.
std::mutex g_openMarksMutex;
std::map<QString, int> g_openMarks;

bool SameFile(int fd, const QByteArray& path)
{
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor of the file with a shared lock on it, or -1. Not waiting: a lock held only by
// another program's probe is let go at once, and one held for good must not hang the program.
int OpenSharedLocked(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK)
            break;
        ::usleep(5000);
    }
    ::close(fd);
    return -1;
}

// The mark of target now belongs to the file that replaced it (its descriptor markFd, or none).
void MoveOpenMark(const QString& target, int markFd)
{
    const std::lock_guard<std::mutex> lock(g_openMarksMutex);
    auto it = g_openMarks.find(target);
    if (it == g_openMarks.end()) {
        if (markFd >= 0)
            ::close(markFd);
        return;
    }
    ::close(it->second);
    if (markFd >= 0)
        it->second = markFd;
    else
        g_openMarks.erase(it);
}

bool IsFileMarked(const QString& target)
{
    const std::lock_guard<std::mutex> lock(g_openMarksMutex);
    return g_openMarks.count(target) > 0;
}

class CVfsStream;
struct SStreamBytes;

// A row that holds a stream's bytes from At on: the stream's own (its first part) or a part's.
struct SStreamRow {
    bool Part = false;
    int64_t Row = 0;
    uint64_t At = 0, Size = 0;
};

// The bytes of a stream being written, in memory the system hands over in huge pages from 2 MiB
// on: a drawing of a hundred megabytes would otherwise take tens of thousands of page faults.
using TVfsBytes = std::vector<uint8_t, TCadHugeAllocator<uint8_t>>;

// What the storages and streams of one open file system share.
struct VfsState {
    sqlite3* db = nullptr;
    bool writable = false;
    bool committed = false;
    bool failed = false;
    bool diskFull = false; // a write failed for want of room on the disk
    bool hasParts = false; // the table "part" exists
    int64_t fileSize = 0; // of an opened file: no stream in it can be longer
    QString target, temp;
    TStgBeforePlace beforePlace;
    GUID classId{};
    std::set<CVfsStream*> liveStreams;
    // A descriptor of the temporary file being written, kept open until the file is in place
    // (closing one would drop the database's lock), and the bytes stored since its writeback was
    // last started.
    int tempFd = -1;
    uint64_t unflushed = 0;
    off_t writtenOut = 0; // the file's size when its writeback was last started

    ~VfsState();
    // A descriptor of the temporary file, or -1.
    int TempFd()
    {
        if (tempFd < 0 && !temp.isEmpty())
            tempFd = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
        return tempFd;
    }
    // n more bytes of a long stream stored: every few megabytes the system is asked to start
    // writing the file out, so that the disk works while the stream is still being made and the
    // fsync before the rename waits only for the last of it.
    void Stored(size_t n)
    {
        unflushed += n;
        if (unflushed < kWritebackEvery)
            return;
        unflushed = 0;
        struct stat st {};
        if (const int fd = TempFd(); fd >= 0 && ::fstat(fd, &st) == 0) {
            // from where the last one started: the pages before it are under way already
            ::sync_file_range(fd, std::min(writtenOut, st.st_size), 0, SYNC_FILE_RANGE_WRITE);
            writtenOut = st.st_size;
        }
    }
    static constexpr uint64_t kWritebackEvery = uint64_t(8) << 20;
    bool Exec(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            Fault();
        return rc == SQLITE_OK;
    }
    // A write that failed fails the commit; the result says whether the disk was full (SQLite
    // tells a write refused for want of room as SQLITE_FULL), so the save can say so.
    HRESULT Fault()
    {
        failed = true;
        const int sys = db ? sqlite3_system_errno(db) : 0;
        if ((db && sqlite3_errcode(db) == SQLITE_FULL) || sys == ENOSPC || sys == EDQUOT)
            diskFull = true;
        return diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    HRESULT FlushStreams();
    // Gives stream id the rows of a stream of size bytes: its own row holds the first part, the
    // table "part" the rest in order (replacing the parts it had). Each row is made as a zero
    // blob of its size and filled from bytes.
    bool WriteRows(int64_t id, uint64_t size, const SStreamBytes& bytes);
    // Writes the value of a stream's row (a part's, when part) from these bytes.
    bool WriteValue(bool part, int64_t row, const SStreamBytes& bytes, uint64_t at, size_t size);
    // Replaces the parts of a stream after its first one with these bytes.
    bool WriteParts(int64_t id, const SStreamBytes& bytes, uint64_t at, uint64_t size);
    // Drops the parts of stream id after its first one, making the table "part" when the file
    // has none yet.
    bool DropParts(int64_t id);
};

// The bytes of a stream being written: in memory, or in its spool file.
struct SStreamBytes {
    const uint8_t* Memory = nullptr;
    int Fd = -1;
    // The n bytes from at, into out (a spool file's) or where they lie (memory).
    bool Read(uint64_t at, size_t n, std::vector<uint8_t>& scratch, const uint8_t*& out) const
    {
        if (Memory) {
            out = Memory + at;
            return true;
        }
        scratch.resize(n);
        for (size_t done = 0; done < n;) {
            const ssize_t r = ::pread(Fd, scratch.data() + done, n - done, off_t(at + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += size_t(r);
        }
        out = scratch.data();
        return true;
    }
};

// A nameless file in folder for a stream's bytes, or -1: removed by the system when closed, so
// that a killed save leaves nothing behind.
int OpenSpoolFile(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without nameless files: a named one, unlinked at once.
    QByteArray templ = dir + "/.spoolXXXXXX";
    fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(templ.constData());
    return fd;
}

bool WriteAllAt(int fd, const uint8_t* p, size_t n, uint64_t at)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, off_t(at));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
        at += uint64_t(w);
    }
    return true;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

void BindName(sqlite3_stmt* s, int i, const char16_t* name)
{
    sqlite3_bind_text16(s, i, name, -1, SQLITE_TRANSIENT);
}

// A stream of a file system being written: its bytes are kept in memory (in its spool file once
// they pass g_spillFrom) and written to its row when flushed (at the latest by the commit). One
// stored as it is written (StgStoreStreamAsWritten) keeps only the part it is filling.
class CVfsStream : public TMemoryStream<TVfsBytes> {
public:
    CVfsStream(std::shared_ptr<VfsState> st, int64_t id, TVfsBytes bytes, std::u16string name)
        : TMemoryStream(std::make_shared<TMemBuffer<TVfsBytes>>(TMemBuffer<TVfsBytes>{std::move(bytes)})),
          m_st(std::move(st)), m_id(id), m_name(std::move(name))
    {
        SetReadOnly(!m_st->writable);
        m_st->liveStreams.insert(this);
    }
    ~CVfsStream() override
    {
        Flush();
        m_st->liveStreams.erase(this);
        sqlite3_finalize(m_insertPart);
        if (m_spool >= 0)
            ::close(m_spool);
    }
    HRESULT Flush()
    {
        if (m_asWritten)
            return EndedAsWritten();
        if (!m_changed || m_st->committed)
            return S_OK;
        SStreamBytes bytes;
        uint64_t size = 0;
        if (m_spool >= 0) {
            bytes.Fd = m_spool;
            size = m_size;
        } else {
            bytes.Memory = Bytes().data();
            size = Bytes().size();
        }
        if (!m_st->WriteRows(m_id, size, bytes))
            return m_st->Fault();
        m_changed = false;
        return S_OK;
    }
    HRESULT Commit(uint32_t) override { return m_asWritten ? EndAsWritten() : Flush(); }

    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        if (m_asWritten) {
            if (read)
                *read = 0;
            return STG_E_ACCESSDENIED; // its bytes are in the file already
        }
        if (m_spool < 0)
            return TMemoryStream::Read(pv, cb, read);
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const uint32_t n = uint32_t(std::min<uint64_t>(cb, m_pos < m_size ? m_size - m_pos : 0));
        SStreamBytes bytes;
        bytes.Fd = m_spool;
        std::vector<uint8_t> scratch;
        const uint8_t* got = nullptr;
        if (n && !bytes.Read(m_pos, n, scratch, got)) {
            if (read)
                *read = 0;
            return STG_E_READFAULT;
        }
        if (n)
            std::memcpy(pv, got, n);
        m_pos += n;
        if (read)
            *read = n;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        if (written)
            *written = 0;
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        if (m_asWritten)
            return WriteAsWritten(static_cast<const uint8_t*>(pv), cb, written);
        if (m_spool < 0) {
            uint64_t pos = 0;
            TMemoryStream::Seek(0, STREAM_SEEK_CUR, &pos);
            if (pos + cb <= g_spillFrom || !Spill())
                return TMemoryStream::Write(pv, cb, written);
        }
        if (!WriteAllAt(m_spool, static_cast<const uint8_t*>(pv), cb, m_pos))
            return errno == ENOSPC || errno == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        m_pos += cb;
        m_size = std::max(m_size, m_pos);
        m_changed = true;
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        if (m_spool < 0 && !m_asWritten)
            return TMemoryStream::Seek(move, origin, newPosition);
        return SeekFrom(m_pos, move, origin, [this] { return int64_t(m_size); }, newPosition);
    }
    HRESULT SetSize(uint64_t size) override
    {
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        if (m_asWritten)
            return size == m_size ? S_OK : STG_E_INVALIDPARAMETER; // its parts are stored as they fill
        if (m_spool < 0 && (size <= g_spillFrom || !Spill()))
            return TMemoryStream::SetSize(size);
        if (::ftruncate(m_spool, off_t(size)) != 0)
            return STG_E_WRITEFAULT;
        m_size = size;
        m_changed = true;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, uint32_t flags) override
    {
        const HRESULT hr = TMemoryStream::Stat(stat, flags);
        if (SUCCEEDED(hr) && (m_spool >= 0 || m_asWritten))
            stat->cbSize = m_size;
        if (SUCCEEDED(hr) && !(flags & STATFLAG_NONAME)) {
            SetStatName(stat, m_name);
        }
        return hr;
    }
    HRESULT Clone(IStream** out) override { return CStreamBase::Clone(out); } // its bytes are the file's

    // Whether the stream can be stored as it is written: one of a file system being written that
    // holds nothing yet.
    bool CanStoreAsWritten()
    {
        uint64_t pos = 0;
        TMemoryStream::Seek(0, STREAM_SEEK_CUR, &pos);
        return !m_readOnly && !m_st->committed && !m_asWritten && m_spool < 0 && Bytes().empty() && pos == 0;
    }
    HRESULT StoreAsWritten(size_t partBytes)
    {
        if (!CanStoreAsWritten())
            return m_readOnly || m_st->committed ? STG_E_ACCESSDENIED : STG_E_UNIMPLEMENTEDFUNCTION;
        m_partBytes = std::clamp<size_t>(partBytes, 1, g_partSize);
        m_part.reset(new (std::nothrow) uint8_t[m_partBytes]);
        if (!m_part)
            return E_OUTOFMEMORY;
        m_held = 0;
        m_asWritten = true;
        m_size = 0;
        m_pos = 0;
        m_changed = false;
        return S_OK;
    }

private:
    // Bytes are taken at the end of those written, or over bytes already taken (in the part being
    // filled, or in a row stored already); never past the end, so no gap is left unwritten.
    HRESULT WriteAsWritten(const uint8_t* p, uint32_t cb, uint32_t* written)
    {
        if (m_ended || m_st->failed)
            return m_ended ? STG_E_ACCESSDENIED : m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        if (m_pos > m_size || (m_pos < m_size && cb > m_size - m_pos))
            return STG_E_INVALIDPARAMETER;
        if (m_pos < m_size) {
            if (HRESULT hr = WriteOver(p, cb); FAILED(hr))
                return hr;
        } else {
            for (uint32_t done = 0; done < cb;) {
                // A whole part or more with no part begun is stored from where it lies: a writer
                // that hands on pieces of a part's size has its bytes copied by no one but SQLite.
                if (m_held == 0 && cb - done >= m_partBytes) {
                    const size_t n = std::min<size_t>(cb - done, g_partSize);
                    if (HRESULT hr = StoreRow(p + done, n); FAILED(hr))
                        return hr;
                    done += uint32_t(n);
                    m_size += n;
                    continue;
                }
                const size_t n = std::min<size_t>(cb - done, m_partBytes - m_held);
                std::memcpy(m_part.get() + m_held, p + done, n);
                m_held += n;
                done += uint32_t(n);
                m_size += n;
                if (m_held == m_partBytes)
                    if (HRESULT hr = StorePart(); FAILED(hr))
                        return hr;
            }
        }
        m_pos += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    // Writes over bytes already taken, from m_pos.
    HRESULT WriteOver(const uint8_t* p, uint32_t cb)
    {
        uint64_t at = m_pos;
        for (uint32_t done = 0; done < cb;) {
            if (at >= m_stored) {
                std::memcpy(m_part.get() + (at - m_stored), p + done, cb - done);
                break;
            }
            const auto r = std::find_if(m_rows.begin(), m_rows.end(),
                                        [&](const SStreamRow& row) { return at < row.At + row.Size; });
            const uint32_t n = uint32_t(std::min<uint64_t>(cb - done, r->At + r->Size - at));
            sqlite3_blob* blob = nullptr;
            const bool ok = sqlite3_blob_open(m_st->db, "main", r->Part ? "part" : "elem", "data", r->Row, 1, &blob) ==
                                SQLITE_OK &&
                            sqlite3_blob_write(blob, p + done, int(n), int(at - r->At)) == SQLITE_OK;
            const HRESULT hr = ok ? S_OK : m_st->Fault();
            sqlite3_blob_close(blob);
            if (FAILED(hr))
                return hr;
            done += n;
            at += n;
        }
        return S_OK;
    }
    // Stores the part being filled as the stream's next row.
    HRESULT StorePart()
    {
        const HRESULT hr = StoreRow(m_part.get(), m_held);
        if (SUCCEEDED(hr))
            m_held = 0;
        return hr;
    }
    // Stores n bytes as the stream's next row: its own row first, then the parts in order. The
    // value is bound as it lies (SQLite copies it once into its record, whose room the statement
    // kept for the parts keeps from part to part), not made as zeros first and written over.
    HRESULT StoreRow(const uint8_t* bytes, size_t n)
    {
        const bool part = !m_rows.empty();
        if (part && m_rows.size() == 1 && !m_st->DropParts(m_id))
            return m_st->Fault();
        if (part && !m_insertPart &&
            sqlite3_prepare_v2(m_st->db, "INSERT INTO part(elem, seq, data) VALUES(?, ?, ?)", -1, &m_insertPart,
                               nullptr) != SQLITE_OK)
            return m_st->Fault();
        HRESULT hr = S_OK;
        if (part) {
            sqlite3_stmt* q = m_insertPart;
            if (sqlite3_bind_int64(q, 1, m_id) != SQLITE_OK ||
                sqlite3_bind_int64(q, 2, int64_t(m_rows.size() - 1)) != SQLITE_OK ||
                sqlite3_bind_blob64(q, 3, bytes, n, SQLITE_STATIC) != SQLITE_OK || sqlite3_step(q) != SQLITE_DONE)
                hr = m_st->Fault(); // before the reset: a bind clears the error it reads
            sqlite3_reset(q);
            sqlite3_bind_null(q, 3); // the bytes are the caller's for this call only
        } else {
            Stmt q(m_st->db, "UPDATE elem SET data = ? WHERE id = ?");
            if (!q || sqlite3_bind_blob64(q.s, 1, bytes, n, SQLITE_STATIC) != SQLITE_OK ||
                sqlite3_bind_int64(q.s, 2, m_id) != SQLITE_OK || sqlite3_step(q.s) != SQLITE_DONE)
                hr = m_st->Fault();
        }
        if (FAILED(hr))
            return hr;
        m_rows.push_back({part, part ? sqlite3_last_insert_rowid(m_st->db) : m_id, m_stored, n});
        m_stored += n;
        m_st->Stored(n);
        return S_OK;
    }
    // The stream's own commit: its last part stored, and no byte taken after it.
    HRESULT EndAsWritten()
    {
        if (m_ended)
            return S_OK;
        if (m_st->failed)
            return m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        if (m_held || m_rows.empty())
            if (HRESULT hr = StorePart(); FAILED(hr))
                return hr;
        m_ended = true;
        m_part.reset();
        sqlite3_finalize(m_insertPart);
        m_insertPart = nullptr;
        return S_OK;
    }
    // A stream stored as it is written and not ended by its own commit was cut short: the file
    // system's commit fails.
    HRESULT EndedAsWritten()
    {
        if (m_ended || m_st->committed)
            return S_OK;
        m_st->failed = true;
        return m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }

    // Moves the bytes held in memory to the spool file, which takes every later write; false
    // (the bytes stay in memory) when no spool file can be made.
    bool Spill()
    {
        const int fd = OpenSpoolFile(QFileInfo(m_st->target).absolutePath());
        if (fd < 0)
            return false;
        uint64_t pos = 0;
        TMemoryStream::Seek(0, STREAM_SEEK_CUR, &pos);
        if (!WriteAllAt(fd, Bytes().data(), Bytes().size(), 0)) {
            ::close(fd);
            return false;
        }
        m_spool = fd;
        m_size = Bytes().size();
        m_pos = pos;
        ReleaseBytes();
        return true;
    }

    std::shared_ptr<VfsState> m_st;
    int64_t m_id;
    std::u16string m_name;
    int m_spool = -1;
    uint64_t m_size = 0, m_pos = 0; // of the spool file, or of the bytes taken as written
    // Stored as written: the size of its parts, the part being filled, the rows stored and the
    // bytes they hold, whether its own commit ended it.
    bool m_asWritten = false;
    size_t m_partBytes = 0;
    std::unique_ptr<uint8_t[]> m_part;
    size_t m_held = 0;
    sqlite3_stmt* m_insertPart = nullptr;
    std::vector<SStreamRow> m_rows;
    uint64_t m_stored = 0;
    bool m_ended = false;
};

bool VfsState::WriteValue(bool part, int64_t row, const SStreamBytes& bytes, uint64_t at, size_t size)
{
    // The row holds a zero blob of the size already, written here piece by piece from the bytes:
    // a value bound whole would first be copied by SQLite into a record of its own, as big again
    // and in fresh memory.
    if (size == 0)
        return true;
    sqlite3_blob* blob = nullptr;
    bool ok = sqlite3_blob_open(db, "main", part ? "part" : "elem", "data", row, 1, &blob) == SQLITE_OK &&
              size_t(sqlite3_blob_bytes(blob)) == size;
    // From memory in pieces of a gigabyte, from a spool file in pieces that stay in the cache.
    const size_t piece = bytes.Memory ? size_t(1) << 30 : size_t(1) << 20;
    std::vector<uint8_t> scratch;
    for (size_t done = 0; ok && done < size;) {
        const size_t n = std::min(size - done, piece);
        const uint8_t* p = nullptr;
        ok = bytes.Read(at + done, n, scratch, p) && sqlite3_blob_write(blob, p, int(n), int(done)) == SQLITE_OK;
        done += n;
    }
    return sqlite3_blob_close(blob) == SQLITE_OK && ok;
}

bool VfsState::WriteRows(int64_t id, uint64_t size, const SStreamBytes& bytes)
{
    const size_t first = size_t(std::min<uint64_t>(size, g_partSize));
    Stmt q(db, "UPDATE elem SET data = zeroblob(?) WHERE id = ?");
    if (!q || sqlite3_bind_int64(q.s, 1, int64_t(first)) != SQLITE_OK || sqlite3_bind_int64(q.s, 2, id) != SQLITE_OK ||
        sqlite3_step(q.s) != SQLITE_DONE || !WriteValue(false, id, bytes, 0, first))
        return false;
    return WriteParts(id, bytes, first, size - first);
}

bool VfsState::DropParts(int64_t id)
{
    if (!hasParts) {
        const std::string make =
            std::string(kMakePart) + "; PRAGMA user_version = " + std::to_string(kFormatVersionWithParts) + ";";
        if (!Exec(make.c_str()))
            return false;
        hasParts = true;
    }
    Stmt del(db, "DELETE FROM part WHERE elem = ?");
    return del && sqlite3_bind_int64(del.s, 1, id) == SQLITE_OK && sqlite3_step(del.s) == SQLITE_DONE;
}

bool VfsState::WriteParts(int64_t id, const SStreamBytes& bytes, uint64_t at, uint64_t size)
{
    if (!hasParts && size == 0)
        return true;
    if (!DropParts(id))
        return false;
    for (int64_t seq = 0; size > 0; ++seq) {
        const size_t n = size_t(std::min<uint64_t>(size, g_partSize));
        Stmt ins(db, "INSERT INTO part(elem, seq, data) VALUES(?, ?, zeroblob(?))");
        if (!ins || sqlite3_bind_int64(ins.s, 1, id) != SQLITE_OK || sqlite3_bind_int64(ins.s, 2, seq) != SQLITE_OK ||
            sqlite3_bind_int64(ins.s, 3, int64_t(n)) != SQLITE_OK || sqlite3_step(ins.s) != SQLITE_DONE)
            return false;
        if (!WriteValue(true, sqlite3_last_insert_rowid(db), bytes, at, n))
            return false;
        at += n;
        size -= n;
    }
    return true;
}

// A stream of a file system, read from the file as it is asked for: a long read goes from the
// file straight into the reader's buffer (a drawing is not held in memory a second time first),
// short reads are served from a window read ahead. Its bytes are those of its row and, after a
// long stream's first part, those of its parts in order.
class CVfsReadStream : public CStreamBase {
public:
    CVfsReadStream(std::shared_ptr<VfsState> st, std::u16string name) : m_st(std::move(st)), m_name(std::move(name)) {}
    ~CVfsReadStream() override
    {
        for (SRow& r : m_rows)
            sqlite3_blob_close(r.Blob);
    }
    // Takes the rows of stream id; false when one of them cannot be read.
    bool Open(int64_t id)
    {
        if (!AddRow(false, id))
            return false;
        if (!m_st->hasParts)
            return true;
        Stmt q(m_st->db, "SELECT rowid FROM part WHERE elem = ? ORDER BY seq");
        if (!q || sqlite3_bind_int64(q.s, 1, id) != SQLITE_OK)
            return false;
        std::vector<int64_t> parts;
        int rc;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
            parts.push_back(sqlite3_column_int64(q.s, 0));
        if (rc != SQLITE_DONE)
            return false;
        for (int64_t row : parts)
            if (!AddRow(true, row))
                return false;
        return true;
    }
    uint64_t Size() const { return m_size; }

    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        auto* out = static_cast<uint8_t*>(pv);
        const uint32_t n = uint32_t(std::min<uint64_t>(cb, m_pos < m_size ? m_size - m_pos : 0));
        uint32_t done = 0;
        if (m_pos >= m_windowAt && m_pos < m_windowAt + m_windowSize) {
            done = uint32_t(std::min<uint64_t>(n, m_windowAt + m_windowSize - m_pos));
            std::memcpy(out, m_window.data() + (m_pos - m_windowAt), done);
        }
        bool ok = true;
        if (done < n && n - done >= kWindow) {
            ok = ReadAt(m_pos + done, out + done, n - done);
        } else if (done < n) {
            m_window.resize(kWindow);
            m_windowSize = 0;
            const size_t fill = size_t(std::min<uint64_t>(kWindow, m_size - (m_pos + done)));
            ok = ReadAt(m_pos + done, m_window.data(), fill);
            if (ok) {
                m_windowAt = m_pos + done;
                m_windowSize = fill;
                std::memcpy(out + done, m_window.data(), n - done);
            }
        }
        if (!ok) {
            m_pos += done;
            if (read)
                *read = done;
            return STG_E_READFAULT;
        }
        m_pos += n;
        if (read)
            *read = n;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void*, uint32_t, uint32_t* written) override
    {
        if (written)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        return SeekFrom(m_pos, move, origin, [this] { return int64_t(m_size); }, newPosition);
    }
    HRESULT SetSize(uint64_t) override { return STG_E_ACCESSDENIED; }
    HRESULT Stat(STATSTG* stat, uint32_t flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize = m_size;
        stat->grfMode = STGM_READ;
        if (!(flags & STATFLAG_NONAME)) {
            SetStatName(stat, m_name);
        }
        return S_OK;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;
    // A row's value, read through the blob calls; a value they cannot open (a NULL) is read as a
    // column once.
    struct SRow {
        sqlite3_blob* Blob = nullptr;
        std::vector<uint8_t> Bytes;
        uint64_t At = 0, Size = 0;
    };
    bool AddRow(bool part, int64_t row)
    {
        SRow r;
        r.At = m_size;
        if (sqlite3_blob_open(m_st->db, "main", part ? "part" : "elem", "data", row, 0, &r.Blob) == SQLITE_OK) {
            r.Size = uint64_t(std::max(sqlite3_blob_bytes(r.Blob), 0));
        } else {
            sqlite3_blob_close(r.Blob);
            r.Blob = nullptr;
            Stmt q(m_st->db, part ? "SELECT data FROM part WHERE rowid = ?" : "SELECT data FROM elem WHERE id = ?");
            if (!q || sqlite3_bind_int64(q.s, 1, row) != SQLITE_OK || sqlite3_step(q.s) != SQLITE_ROW)
                return false;
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(q.s, 0));
            const int n = sqlite3_column_bytes(q.s, 0);
            if (data && n > 0)
                r.Bytes.assign(data, data + n);
            r.Size = r.Bytes.size();
        }
        m_size += r.Size;
        m_rows.push_back(std::move(r));
        return true;
    }
    // The n bytes from at (which lie inside the stream) into out.
    bool ReadAt(uint64_t at, uint8_t* out, size_t n)
    {
        for (SRow& r : m_rows) {
            if (n == 0)
                break;
            if (at >= r.At + r.Size)
                continue;
            const uint64_t from = at - r.At;
            const size_t k = size_t(std::min<uint64_t>(n, r.Size - from));
            if (!r.Blob) {
                std::memcpy(out, r.Bytes.data() + from, k);
            } else {
                for (size_t done = 0; done < k;) {
                    const size_t piece = std::min(k - done, size_t(1) << 30);
                    if (sqlite3_blob_read(r.Blob, out + done, int(piece), int(from + done)) != SQLITE_OK)
                        return false;
                    done += piece;
                }
            }
            out += k;
            at += k;
            n -= k;
        }
        return n == 0;
    }

    std::shared_ptr<VfsState> m_st;
    std::u16string m_name;
    std::vector<SRow> m_rows;
    uint64_t m_size = 0, m_pos = 0;
    std::vector<uint8_t> m_window;
    uint64_t m_windowAt = 0;
    size_t m_windowSize = 0;
};

HRESULT VfsState::FlushStreams()
{
    HRESULT result = S_OK;
    for (CVfsStream* s : liveStreams)
        if (const HRESULT hr = s->Flush(); FAILED(hr) && SUCCEEDED(result))
            result = hr;
    return result;
}

VfsState::~VfsState()
{
    if (db) {
        if (writable && !committed)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    if (tempFd >= 0)
        ::close(tempFd);
    if (!temp.isEmpty() && !committed)
        ::unlink(QFile::encodeName(temp).constData());
    if (!temp.isEmpty())
        SetTempLive(temp, false);
}

// Temporary files that killed saves of this project left beside it. One still locked belongs to
// a save under way in another program, one listed live to a save in this one: both stay.
void RemoveStaleTemps(const QString& target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QStringLiteral(".tmp");
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        const QStringView suffix = QStringView(name).mid(prefix.size());
        if (suffix.size() != 6 || !std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            }))
            continue;
        if (IsTempLive(dir.filePath(name)))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool idle = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        ::close(fd);
        if (idle)
            ::unlink(path.constData());
    }
}

class CVfsStorage : public TComObject<IStorage, IStgCommit> {
public:
    CVfsStorage(std::shared_ptr<VfsState> st, int64_t id, std::u16string name)
        : m_st(std::move(st)), m_id(id), m_name(std::move(name))
    {
    }

    HRESULT CreateStream(const char16_t* name, uint32_t, IStream** out) override
    {
        return MakeElement(name, STGTY_STREAM, out, [&](int64_t id) { return new CVfsStream(m_st, id, {}, name); });
    }
    HRESULT OpenStream(const char16_t* name, uint32_t, IStream** out) override
    {
        return OpenElement(name, STGTY_STREAM, out, [&](int64_t id) -> IStream* {
            if (!m_st->writable && !FitsInFile(id))
                return nullptr;
            TSmartRef<CVfsReadStream> reader = TSmartRef<CVfsReadStream>::Adopt(new CVfsReadStream(m_st, name));
            if (!reader->Open(id))
                return nullptr;
            if (!m_st->writable)
                return reader.Detach();
            // A file system being written gives a stream that can be written: its bytes in memory.
            TVfsBytes bytes(size_t(reader->Size()));
            for (size_t at = 0; at < bytes.size();) {
                const uint32_t n = uint32_t(std::min(bytes.size() - at, size_t(1) << 30));
                if (FAILED(StreamReadExact(reader.Get(), bytes.data() + at, n)))
                    return nullptr;
                at += n;
            }
            return new CVfsStream(m_st, id, std::move(bytes), name);
        });
    }
    HRESULT CreateStorage(const char16_t* name, uint32_t, IStorage** out) override
    {
        return MakeElement(name, STGTY_STORAGE, out, [&](int64_t id) { return new CVfsStorage(m_st, id, name); });
    }
    HRESULT OpenStorage(const char16_t* name, uint32_t, IStorage** out) override
    {
        return OpenElement(name, STGTY_STORAGE, out,
                           [&](int64_t id) -> IStorage* { return new CVfsStorage(m_st, id, name); });
    }
    HRESULT ElementExists(const char16_t* name, uint32_t* type) override
    {
        uint32_t t = 0;
        int64_t id = 0;
        const HRESULT hr = Find(name, t, id);
        if (type)
            *type = hr == S_OK ? t : 0;
        return hr;
    }
    HRESULT EnumElements(std::vector<SStgElement>& elements) override
    {
        elements.clear();
        Stmt q(m_st->db, "SELECT name, kind FROM elem WHERE parent = ? ORDER BY id");
        if (!q)
            return STG_E_READFAULT;
        sqlite3_bind_int64(q.s, 1, m_id);
        int rc;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
            SStgElement e;
            const auto* n = static_cast<const char16_t*>(sqlite3_column_text16(q.s, 0));
            e.name = n ? n : u"";
            e.type = uint32_t(sqlite3_column_int(q.s, 1));
            elements.push_back(std::move(e));
        }
        return rc == SQLITE_DONE ? S_OK : STG_E_READFAULT;
    }
    HRESULT DestroyElement(const char16_t* name) override
    {
        if (!m_st->writable)
            return STG_E_ACCESSDENIED;
        uint32_t t = 0;
        int64_t id = 0;
        const HRESULT hr = Find(name, t, id);
        if (hr != S_OK)
            return FAILED(hr) ? hr : STG_E_FILENOTFOUND;
        return DeleteTree(id) ? S_OK : STG_E_WRITEFAULT;
    }
    HRESULT Stat(STATSTG* stat, uint32_t flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STORAGE;
        stat->clsid = m_st->classId;
        stat->grfMode = m_st->writable ? STGM_CREATE_WRITE_EXCLUSIVE : STGM_READ_EXCLUSIVE;
        if (!(flags & STATFLAG_NONAME)) {
            const std::u16string n = m_id == kRootId ? m_st->target.toStdU16String() : m_name;
            SetStatName(stat, n);
        }
        return S_OK;
    }

    HRESULT Commit(uint32_t) override
    {
        if (!m_st->writable || m_st->committed)
            return S_OK;
        if (FAILED(m_st->FlushStreams()) || m_st->failed || !m_st->Exec("COMMIT"))
            return m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        // The data must be on disk before the rename makes it the project. The database stays
        // open, and with it its lock, until the rename: closing any descriptor of the file would
        // drop the lock, so this one is closed only afterwards.
        const QByteArray temp = QFile::encodeName(m_st->temp);
        const QByteArray target = QFile::encodeName(m_st->target);
        const int fd = m_st->TempFd();
        m_st->tempFd = -1; // closed here, once the file is in place or given up
        // The new file keeps the permissions of the one it replaces: a project made readable
        // only to its group stays so, and does not take the default of a new file.
        struct stat old {};
        if (fd >= 0 && ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
        // The mark of a project open here is taken on the new file before it is in place, so
        // that another program never sees the project unmarked.
        const int markFd = IsFileMarked(m_st->target) ? OpenSharedLocked(temp) : -1;
        const bool whole = fd >= 0 && ::fsync(fd) == 0;
        if (!whole && (errno == ENOSPC || errno == EDQUOT))
            m_st->diskFull = true;
        const HRESULT before = whole && m_st->beforePlace ? m_st->beforePlace() : S_OK;
        const bool placed = whole && SUCCEEDED(before) && ::rename(temp.constData(), target.constData()) == 0;
        if (fd >= 0)
            ::close(fd);
        if (placed)
            MoveOpenMark(m_st->target, markFd);
        else if (markFd >= 0)
            ::close(markFd);
        sqlite3_close_v2(m_st->db);
        m_st->db = nullptr;
        if (!placed) {
            m_st->failed = true;
            return FAILED(before) ? before : m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        }
        const QByteArray dir = QFile::encodeName(QFileInfo(m_st->target).absolutePath());
        const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        m_st->committed = true;
        RemoveStaleTemps(m_st->target);
        return S_OK;
    }

private:
    // Whether the stream's declared length, parts included, fits in the file it was read from:
    // asked before the bytes are read, so a damaged file cannot make the program reserve more
    // memory than the file holds.
    bool FitsInFile(int64_t id)
    {
        Stmt q(m_st->db, "SELECT length(data) FROM elem WHERE id = ?");
        if (!q || sqlite3_bind_int64(q.s, 1, id) != SQLITE_OK || sqlite3_step(q.s) != SQLITE_ROW)
            return false;
        int64_t total = sqlite3_column_int64(q.s, 0);
        if (m_st->hasParts) {
            Stmt p(m_st->db, "SELECT total(length(data)) FROM part WHERE elem = ?");
            if (!p || sqlite3_bind_int64(p.s, 1, id) != SQLITE_OK || sqlite3_step(p.s) != SQLITE_ROW)
                return false;
            const double parts = sqlite3_column_double(p.s, 0);
            if (parts > double(m_st->fileSize))
                return false;
            total += int64_t(parts);
        }
        return total >= 0 && total <= m_st->fileSize;
    }

    template <class I, class Make>
    HRESULT MakeElement(const char16_t* name, uint32_t type, I** out, Make make)
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        int64_t id = 0;
        if (HRESULT hr = CreateElement(name, type, id); FAILED(hr))
            return hr;
        *out = make(id);
        return S_OK;
    }
    template <class I, class Make>
    HRESULT OpenElement(const char16_t* name, uint32_t type, I** out, Make make)
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        uint32_t found = 0;
        int64_t id = 0;
        const HRESULT hr = Find(name, found, id);
        if (hr != S_OK)
            return FAILED(hr) ? hr : STG_E_FILENOTFOUND;
        if (found != type)
            return STG_E_FILENOTFOUND;
        *out = make(id);
        return *out ? S_OK : STG_E_READFAULT;
    }
    HRESULT Find(const char16_t* name, uint32_t& type, int64_t& id)
    {
        if (!name || !*name)
            return STG_E_INVALIDNAME;
        if (!m_st->db)
            return STG_E_INVALIDHEADER;
        Stmt q(m_st->db, "SELECT id, kind FROM elem WHERE parent = ? AND name = ?");
        if (!q)
            return STG_E_READFAULT;
        sqlite3_bind_int64(q.s, 1, m_id);
        BindName(q.s, 2, name);
        const int rc = sqlite3_step(q.s);
        if (rc == SQLITE_DONE)
            return S_FALSE;
        if (rc != SQLITE_ROW)
            return STG_E_READFAULT;
        id = sqlite3_column_int64(q.s, 0);
        type = uint32_t(sqlite3_column_int(q.s, 1));
        return S_OK;
    }
    bool DeleteTree(int64_t id)
    {
        // UNION, not UNION ALL: an element met twice ends the walk instead of repeating it.
        Stmt q(m_st->db, "WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT elem.id FROM elem JOIN sub ON "
                         "elem.parent = sub.id) DELETE FROM elem WHERE id IN sub");
        if (!q)
            return false;
        sqlite3_bind_int64(q.s, 1, id);
        if (sqlite3_step(q.s) != SQLITE_DONE ||
            (m_st->hasParts && !m_st->Exec("DELETE FROM part WHERE elem NOT IN (SELECT id FROM elem)"))) {
            m_st->Fault();
            return false;
        }
        return true;
    }
    HRESULT CreateElement(const char16_t* name, uint32_t type, int64_t& id)
    {
        if (!m_st->writable || m_st->committed)
            return STG_E_ACCESSDENIED;
        if (!name || !*name)
            return STG_E_INVALIDNAME;
        uint32_t oldType = 0;
        int64_t oldId = 0;
        const HRESULT found = Find(name, oldType, oldId);
        if (FAILED(found))
            return found;
        if (found == S_OK && !DeleteTree(oldId))
            return m_st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        Stmt q(m_st->db, "INSERT INTO elem(parent, name, kind, data) VALUES(?, ?, ?, x'')");
        if (!q)
            return STG_E_WRITEFAULT;
        sqlite3_bind_int64(q.s, 1, m_id);
        BindName(q.s, 2, name);
        sqlite3_bind_int(q.s, 3, int(type));
        if (sqlite3_step(q.s) != SQLITE_DONE)
            return m_st->Fault();
        id = sqlite3_last_insert_rowid(m_st->db);
        return S_OK;
    }

    std::shared_ptr<VfsState> m_st;
    int64_t m_id;
    std::u16string m_name;
};

bool HasSqliteHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

int PragmaInt(sqlite3* db, const char* sql, bool& ok)
{
    Stmt q(db, sql);
    ok = q && sqlite3_step(q.s) == SQLITE_ROW;
    return ok ? sqlite3_column_int(q.s, 0) : 0;
}

// The schema rows (type, name, table, statement) of a database, sorted.
using TSchema = std::vector<std::tuple<std::string, std::string, std::string, std::string>>;

bool ReadSchema(sqlite3* db, TSchema& schema)
{
    schema.clear();
    Stmt q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    if (!q)
        return false;
    const auto text = [&](int column) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.s, column));
        return std::string(t ? t : "\x01"); // no statement (an automatic index) is not an empty one
    };
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
        schema.emplace_back(text(0), text(1), text(2), text(3));
    std::sort(schema.begin(), schema.end());
    return rc == SQLITE_DONE;
}

// The schemas this program writes, without and with the part table, as SQLite records them.
const std::pair<TSchema, TSchema>& WrittenSchemas()
{
    static const std::pair<TSchema, TSchema> schemas = [] {
        std::pair<TSchema, TSchema> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
            const std::string base = std::string(kMakeMeta) + "; " + kMakeElem + ";";
            const std::string parts = std::string(kMakePart) + ";";
            if (sqlite3_exec(db, base.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ReadSchema(db, out.first);
            if (sqlite3_exec(db, parts.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ReadSchema(db, out.second);
        }
        sqlite3_close_v2(db);
        return out;
    }();
    return schemas;
}

// Whether the file's tables are exactly those this program writes. Read before any query over
// them: a view or a trigger in their place would run whatever the file holds.
bool HasWrittenSchema(sqlite3* db)
{
    TSchema schema;
    if (!ReadSchema(db, schema) || schema.empty())
        return false;
    const auto& [base, withParts] = WrittenSchemas();
    return schema == base || schema == withParts;
}

HRESULT ReadClass(sqlite3* db, GUID& cls)
{
    Stmt q(db, "SELECT value FROM meta WHERE key = 'class'");
    if (!q || sqlite3_step(q.s) != SQLITE_ROW)
        return STG_E_DOCFILECORRUPT;
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
    auto g = GuidFromString(std::string_view(t ? t : ""));
    if (!g)
        return STG_E_DOCFILECORRUPT;
    cls = *g;
    return S_OK;
}

// Opens and checks a file system; on success *db is open read-only.
HRESULT OpenChecked(const QString& path, sqlite3** db, GUID& cls, bool fullCheck)
{
    *db = nullptr;
    const QFileInfo info(path);
    if (!info.exists())
        return STG_E_FILENOTFOUND;
    if (info.isDir())
        return STG_E_ACCESSDENIED;
    if (!HasSqliteHeader(path))
        return STG_E_NOTAFILESYSTEM;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(h);
        return STG_E_DOCFILECORRUPT;
    }
    bool ok = false;
    const int appId = PragmaInt(h, "PRAGMA application_id", ok);
    HRESULT hr = S_OK;
    if (!ok)
        hr = STG_E_DOCFILECORRUPT;
    else if (appId != kApplicationId)
        hr = STG_E_NOTAFILESYSTEM;
    else if (PragmaInt(h, "PRAGMA user_version", ok) > kFormatVersion)
        hr = STG_E_NEWERFORMAT;
    else if (!ok)
        hr = STG_E_DOCFILECORRUPT;
    else if (!HasWrittenSchema(h))
        hr = STG_E_DOCFILECORRUPT;
    if (SUCCEEDED(hr) && fullCheck) {
        Stmt q(h, "PRAGMA quick_check");
        const char* res = nullptr;
        if (q && sqlite3_step(q.s) == SQLITE_ROW)
            res = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        if (!res || std::strcmp(res, "ok") != 0)
            hr = STG_E_DOCFILECORRUPT;
        // Each element has one parent, so a walk from the root can loop only through an element
        // posing as the root: such a tree sends every walk round for ever. An element neither
        // storage nor stream cannot be read as either.
        Stmt root(h, "SELECT 1 FROM elem WHERE id = ? OR kind NOT IN (1, 2) LIMIT 1");
        if (SUCCEEDED(hr) &&
            (!root || sqlite3_bind_int64(root.s, 1, kRootId) != SQLITE_OK || sqlite3_step(root.s) != SQLITE_DONE))
            hr = STG_E_DOCFILECORRUPT;
    }
    if (SUCCEEDED(hr))
        hr = ReadClass(h, cls);
    if (FAILED(hr)) {
        sqlite3_close_v2(h);
        return hr;
    }
    *db = h;
    return S_OK;
}

} // namespace

HRESULT StgCreateVirtualFileSystem(const char16_t* path, const char16_t* classGuid, IStorage** root,
                                   TStgBeforePlace beforePlace)
{
    if (!root)
        return STG_E_INVALIDPOINTER;
    *root = nullptr;
    GUID cls{};
    if (!classGuid || !GuidFromString(std::u16string_view(classGuid), cls))
        return E_INVALIDARG;
    const QString target = QFileInfo(FromU16(path)).absoluteFilePath();
    if (FromU16(path).isEmpty())
        return STG_E_INVALIDNAME;
    if (QFileInfo(target).isDir())
        return STG_E_ACCESSDENIED;
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return STG_E_PATHNOTFOUND;

    auto st = std::make_shared<VfsState>();
    st->writable = true;
    st->target = target;
    st->classId = cls;
    st->beforePlace = std::move(beforePlace);
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && !st->db; ++attempt) {
        const QString temp = target + QStringLiteral(".tmp%1").arg(rng() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
        if (QFileInfo::exists(temp))
            continue;
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &h,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(h);
            ::unlink(QFile::encodeName(temp).constData());
            return STG_E_ACCESSDENIED;
        }
        st->db = h;
        st->temp = temp;
        SetTempLive(temp, true);
    }
    if (!st->db)
        return E_FAIL;
    // The file becomes the target only after a complete commit, so the journal buys nothing. The
    // lock taken at the first write is kept until the file is in place: another program opening
    // the project meanwhile sees a save under way and leaves the file alone.
    const std::string setup = "PRAGMA page_size = " + std::to_string(kPageSize) +
                              "; PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                              " PRAGMA application_id = " +
                              std::to_string(kApplicationId) + "; PRAGMA user_version = " +
                              std::to_string(kFormatVersion) +
                              "; " + kMakeMeta + "; " + kMakeElem + "; BEGIN;";
    if (!st->Exec(setup.c_str()))
        return st->diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    Stmt q(st->db, "INSERT INTO meta(key, value) VALUES('class', ?)");
    const std::string clsText = GuidToString(cls);
    if (!q || sqlite3_bind_text(q.s, 1, clsText.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(q.s) != SQLITE_DONE)
        return st->Fault();
    *root = static_cast<IStorage*>(new CVfsStorage(st, kRootId, u""));
    return S_OK;
}

HRESULT StgOpenVirtualFileSystem(const char16_t* path, const char16_t* classGuid, IStorage** root)
{
    if (!root)
        return STG_E_INVALIDPOINTER;
    *root = nullptr;
    GUID wanted{};
    if (!classGuid || !GuidFromString(std::u16string_view(classGuid), wanted))
        return E_INVALIDARG;
    auto st = std::make_shared<VfsState>();
    st->target = QFileInfo(FromU16(path)).absoluteFilePath();
    const HRESULT hr = OpenChecked(st->target, &st->db, st->classId, true);
    if (FAILED(hr))
        return hr;
    if (st->classId != wanted)
        return STG_E_NOTTHISCLASS; // st closes the database
    st->fileSize = QFileInfo(st->target).size();
    Stmt parts(st->db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'part'");
    st->hasParts = parts && sqlite3_step(parts.s) == SQLITE_ROW;
    RemoveStaleTemps(st->target);
    *root = static_cast<IStorage*>(new CVfsStorage(st, kRootId, u""));
    return S_OK;
}

void StgSetVirtualFileSystemPartSize(size_t bytes)
{
    g_partSize = std::clamp<size_t>(bytes, 1, size_t(256) << 20);
}

void StgSetVirtualFileSystemSpillSize(uint64_t bytes)
{
    g_spillFrom = bytes;
}

bool StgCanStoreStreamAsWritten(IStream* stream)
{
    auto* s = dynamic_cast<CVfsStream*>(stream);
    return g_storeAsWritten && s && s->CanStoreAsWritten();
}

HRESULT StgStoreStreamAsWritten(IStream* stream, size_t partBytes)
{
    auto* s = dynamic_cast<CVfsStream*>(stream);
    if (!g_storeAsWritten || !s)
        return STG_E_UNIMPLEMENTEDFUNCTION;
    return s->StoreAsWritten(partBytes);
}

void StgSetVirtualFileSystemStoreAsWritten(bool allowed)
{
    g_storeAsWritten = allowed;
}

HRESULT StgGetVirtualFileSystemClass(const char16_t* path, GUID* classId)
{
    if (!classId)
        return STG_E_INVALIDPOINTER;
    sqlite3* db = nullptr;
    const HRESULT hr = OpenChecked(QFileInfo(FromU16(path)).absoluteFilePath(), &db, *classId, false);
    if (db)
        sqlite3_close_v2(db);
    return hr;
}

SStgFileIdentity StgGetFileIdentity(const char16_t* path)
{
    SStgFileIdentity id;
    struct stat st {};
    if (!path || ::stat(QFile::encodeName(FromU16(path)).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.size = int64_t(st.st_size);
    return id;
}

void StgMarkFileOpen(const char16_t* path)
{
    const QString target = QFileInfo(FromU16(path)).absoluteFilePath();
    if (target.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(target);
    const std::lock_guard<std::mutex> lock(g_openMarksMutex);
    auto it = g_openMarks.find(target);
    if (it != g_openMarks.end()) {
        if (SameFile(it->second, native))
            return;
        ::close(it->second);
        g_openMarks.erase(it);
    }
    // A file that cannot be marked (a file system without locks) opens all the same.
    if (const int fd = OpenSharedLocked(native); fd >= 0)
        g_openMarks[target] = fd;
}

void StgUnmarkFileOpen(const char16_t* path)
{
    const QString target = QFileInfo(FromU16(path)).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(g_openMarksMutex);
    if (auto it = g_openMarks.find(target); it != g_openMarks.end()) {
        ::close(it->second);
        g_openMarks.erase(it);
    }
}

bool StgIsFileOpenElsewhere(const char16_t* path)
{
    const QString target = QFileInfo(FromU16(path)).absoluteFilePath();
    const QByteArray native = QFile::encodeName(target);
    const std::lock_guard<std::mutex> lock(g_openMarksMutex);
    auto it = g_openMarks.find(target);
    if (it != g_openMarks.end() && SameFile(it->second, native)) {
        // This program's own shared lock would refuse the probe: the probe is that lock made
        // exclusive for a moment, which only another program's lock refuses.
        const bool alone = ::flock(it->second, LOCK_EX | LOCK_NB) == 0;
        if (::flock(it->second, LOCK_SH | LOCK_NB) != 0) {
            ::close(it->second);
            g_openMarks.erase(it);
        }
        return !alone;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
