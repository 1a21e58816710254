/*
 * Puts files and memory behind IStream and adds helpers for copying, exact transfers and measuring
 * what is left. A file made for writing lives under a temporary name until Commit syncs it and
 * renames it over the target; the last Release does the same unless the stream was reverted or a
 * write failed. The committed, reverted and failed flags steer that path, and none of them is ever
 * cleared. Reading streams use the same class with no temporary name.
 */
#include "platform/storage/Stream.h"
#include "platform/storage/StreamImpl.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

using namespace gemra_storage_detail;

namespace {

char16_t* DupName(const QString& name)
{
    const size_t n = size_t(name.size());
    auto* p = static_cast<char16_t*>(CoTaskMemAlloc((n + 1) * sizeof(char16_t)));
    std::memcpy(p, name.utf16(), n * sizeof(char16_t));
    p[n] = 0;
    return p;
}


// Errors outside this list collapse into E_FAIL, so a caller can tell apart just the ones named
// here.
HRESULT ErrnoResult(int err)
{
    switch (err) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS: return STG_E_ACCESSDENIED;
    case ENOSPC: return STG_E_WRITEFAULT;
    default: return E_FAIL;
    }
}

// A file stream over a descriptor. A writing stream works on a temporary file that replaces
// the target when committed (explicitly or at the last Release, unless reverted).
class CFileStream : public CStreamBase {
public:
    CFileStream(int fd, QString path, QString tempPath, bool writable)
        : m_fd(fd), m_path(std::move(path)), m_temp(std::move(tempPath)), m_writable(writable)
    {
    }
    ~CFileStream() override
    {
        // Commit needs the descriptor for its sync, so it runs before the close. Its result is
        // lost here: a caller that must know whether the file was replaced has to call Commit
        // itself.
        if (m_writable && !m_reverted && !m_committed)
            Commit(0);
        if (m_fd >= 0)
            ::close(m_fd);
        // A commit has renamed the temporary file away; after a revert or a failure it is still
        // there and is removed, with the target untouched.
        if (!m_temp.isEmpty() && !m_committed)
            ::unlink(QFile::encodeName(m_temp).constData());
    }

    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        uint32_t total = 0;
        // pread may deliver less than asked before the end, so only a return of 0 counts as the
        // end. With 10 bytes left and cb 16, total stops at 10 and the result is S_FALSE.
        while (total < cb) {
            const ssize_t n = ::pread(m_fd, static_cast<char*>(pv) + total, cb - total, off_t(m_pos));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (read)
                    *read = total;
                return STG_E_READFAULT;
            }
            if (n == 0)
                break;
            total += uint32_t(n);
            m_pos += uint64_t(n);
        }
        if (read)
            *read = total;
        return total == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        if (!m_writable || m_committed)
            return STG_E_ACCESSDENIED;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        uint32_t total = 0;
        while (total < cb) {
            const ssize_t n = ::pwrite(m_fd, static_cast<const char*>(pv) + total, cb - total, off_t(m_pos));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (written)
                    *written = total;
                // One failed write bars any later commit, so incomplete data does not replace the
                // target.
                m_failed = true;
                return STG_E_WRITEFAULT;
            }
            total += uint32_t(n);
            m_pos += uint64_t(n);
        }
        if (written)
            *written = total;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        const auto size = [this]() -> int64_t {
            struct stat st {};
            return ::fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
        };
        return SeekFrom(m_pos, move, origin, size, newPosition);
    }
    HRESULT SetSize(uint64_t size) override
    {
        if (!m_writable || m_committed)
            return STG_E_ACCESSDENIED;
        return ::ftruncate(m_fd, off_t(size)) == 0 ? S_OK : STG_E_WRITEFAULT;
    }
    HRESULT Commit(uint32_t) override
    {
        if (!m_writable || m_committed)
            return S_OK;
        if (m_reverted || m_failed)
            return STG_E_WRITEFAULT;
        const QByteArray temp = QFile::encodeName(m_temp);
        const QByteArray target = QFile::encodeName(m_path);
        // The sync comes first so that the target name is not given to data that may still be
        // unwritten. The rename then swaps the old file for the new one in one step.
        if (::fsync(m_fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
            m_failed = true;
            return ErrnoResult(errno);
        }
        m_committed = true;
        return S_OK;
    }
    HRESULT Revert() override
    {
        if (m_writable && !m_committed)
            m_reverted = true;
        return S_OK;
    }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    HRESULT Stat(STATSTG* stat, uint32_t flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return STG_E_READFAULT;
        // Size and time come from the open file, which is the temporary one before a commit, while
        // the name below is the target's. A time of 5 s and 250000000 ns becomes 5250 ms.
        stat->cbSize = uint64_t(st.st_size);
        stat->mtimeMs = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        stat->grfMode = m_writable ? (STGM_CREATE | STGM_WRITE) : STGM_READ;
        if (!(flags & STATFLAG_NONAME))
            stat->pwcsName = DupName(m_path);
        return S_OK;
    }

private:
    int m_fd;
    QString m_path, m_temp;
    bool m_writable;
    bool m_committed = false, m_reverted = false, m_failed = false;
    // Reads and writes share this position and pass it to pread and pwrite; the descriptor's own
    // offset is not used.
    uint64_t m_pos = 0;
};

} // namespace

namespace gemra_storage_detail {
// The overflow test runs before the addition because signed overflow is undefined. Base 10 with
// move -11 gives -1 and is refused, leaving pos as it was.
HRESULT NewPosition(int64_t base, int64_t move, uint64_t& pos)
{
    if ((move > 0 && base > std::numeric_limits<int64_t>::max() - move) || base + move < 0)
        return STG_E_INVALIDPARAMETER;
    pos = uint64_t(base + move);
    return S_OK;
}

// Copies up to cb bytes in 64 KB pieces: cb 150000 asks for 65536, 65536 and 18928. A source that
// ends early is a success, so the caller has to compare the counts with cb.
HRESULT CopyStream(IStream* from, IStream* target, uint64_t cb, uint64_t* read, uint64_t* written)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    uint64_t r = 0, w = 0;
    std::vector<uint8_t> chunk(64 * 1024);
    HRESULT hr = S_OK;
    while (r < cb) {
        uint32_t got = 0, put = 0;
        const uint32_t want = uint32_t(std::min<uint64_t>(chunk.size(), cb - r));
        hr = from->Read(chunk.data(), want, &got);
        if (FAILED(hr))
            break;
        r += got;
        if (got) {
            hr = target->Write(chunk.data(), got, &put);
            w += put;
            if (FAILED(hr))
                break;
        }
        if (got < want) {
            hr = S_OK;
            break;
        }
    }
    if (read)
        *read = r;
    if (written)
        *written = w;
    return FAILED(hr) ? hr : S_OK;
}

} // namespace gemra_storage_detail

TSmartRef<IStream> CreateMemoryStream(const std::vector<uint8_t>& bytes)
{
    auto buf = std::make_shared<MemBuffer>();
    buf->bytes = bytes;
    return TSmartRef<IStream>::Adopt(new CMemoryStream(std::move(buf)));
}

// The pointer looks into the buffer that clones share: it sees their writes and is valid only
// while a stream over that buffer lives.
const std::vector<uint8_t>* MemoryStreamBytes(IStream* stream)
{
    auto* m = dynamic_cast<CMemoryStream*>(stream);
    return m ? &m->Bytes() : nullptr;
}

HRESULT StgCreateFile(const char16_t* path, uint32_t mode, uint32_t, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!path || !*path)
        return STG_E_INVALIDNAME;
    (void)mode; // always create-or-replace, readable and writable
    // Made absolute now, since Commit may run much later under another working directory.
    const QString target = QFileInfo(QString::fromUtf16(path)).absoluteFilePath();
    if (QFileInfo(target).isDir())
        return STG_E_ACCESSDENIED;
    static std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = target + QStringLiteral(".tmp%1").arg(rng() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
        // O_EXCL makes the open fail when the name is taken, so an existing file is never reused;
        // only that failure leads to another name.
        const int fd = ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *out = new CFileStream(fd, target, temp, true);
            return S_OK;
        }
        if (errno != EEXIST)
            return ErrnoResult(errno);
    }
    return E_FAIL;
}

HRESULT StgOpenFile(const char16_t* path, uint32_t mode, uint32_t, IStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!path || !*path)
        return STG_E_INVALIDNAME;
    (void)mode;
    const QString p = QFileInfo(QString::fromUtf16(path)).absoluteFilePath();
    // A directory can be opened with O_RDONLY, so it has to be turned away beforehand.
    if (QFileInfo(p).isDir())
        return STG_E_ACCESSDENIED;
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ErrnoResult(errno);
    *out = new CFileStream(fd, p, QString(), false);
    return S_OK;
}

bool StreamBytesLeft(IStream* s, uint64_t& left)
{
    left = 0;
    STATSTG st{};
    uint64_t pos = 0;
    // Asks without the name, which would have to be freed, and seeks by 0 just to learn the
    // position.
    if (!s || FAILED(s->Stat(&st, STATFLAG_NONAME)) || FAILED(s->Seek(0, STREAM_SEEK_CUR, &pos)))
        return false;
    // Size 100 at position 120 gives 0 instead of wrapping round.
    left = st.cbSize > pos ? st.cbSize - pos : 0;
    return true;
}

uint64_t StreamBytesLeft(IStream* s)
{
    uint64_t left = 0;
    StreamBytesLeft(s, left);
    return left;
}

// Read reports a short stream as S_FALSE, which counts as success; comparing the count turns it
// into a failure. The bytes that were read stay consumed.
HRESULT StreamReadExact(IStream* s, void* pv, uint32_t cb)
{
    uint32_t got = 0;
    const HRESULT hr = s->Read(pv, cb, &got);
    if (FAILED(hr))
        return hr;
    return got == cb ? S_OK : STG_E_READFAULT;
}

HRESULT StreamWriteAll(IStream* s, const void* pv, uint32_t cb)
{
    uint32_t put = 0;
    const HRESULT hr = s->Write(pv, cb, &put);
    if (FAILED(hr))
        return hr;
    return put == cb ? S_OK : STG_E_WRITEFAULT;
}
