/*
 * Reads and writes an 8-bit text file through a POSIX descriptor. The line, token and character
 * readers take bytes from one buffer, where m_Pos and m_Count bound the part not yet read and
 * Refill loads the next block; the write calls go to the descriptor at once. Open must succeed
 * first, as the calls that need a file otherwise return an error. Reaching the end is no error: it
 * sets m_Eof, which a reading loop checks through IsEOF.
 */
#include "document/FileManager.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Negative, so it counts as a failure in HRESULT tests. Failed writes return it too.
constexpr HRESULT kNoFile = -1;
// Held as int because they are compared with the results of Next, where -1 means the end, and
// serve as indexes into the stop tables.
constexpr int CR = '\r';
constexpr int LF = '\n';

// strcmp == 0 without a call: delimiter sets are a character or two.
inline bool SameText(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
        if (!*a)
            return true;
    return false;
}
} // namespace

CFileManager::CFileManager() : m_Buffer(new char[BufferSize]) {}

CFileManager::~CFileManager()
{
    Close();
}

bool CFileManager::Open(const QString& path, bool forReading)
{
    if (m_File >= 0)
        return false;
    const QByteArray name = QFile::encodeName(path);
    int fd;
    // A signal can interrupt the call before it has done anything; it is then simply repeated, as
    // in the read and write loops below.
    do {
        fd = forReading ? ::open(name.constData(), O_RDONLY | O_CLOEXEC)
                        : ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    // Opening a directory for reading succeeds on POSIX systems, so it has to be turned away here.
    // m_File is set only after this test, and a failed Open leaves the object closed.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_File = fd;
    m_Count = m_Pos = 0;
    m_Eof = false;
    m_Consumed = 0;
    m_Size = st.st_size;
    return true;
}

void CFileManager::Rewind()
{
    if (m_File < 0)
        return;
    ::lseek(m_File, 0, SEEK_SET);
    // The buffer must be dropped along with the move, or the next read would still deliver bytes
    // from the old position.
    m_Count = m_Pos = 0;
    m_Eof = false;
    m_Consumed = 0;
}

void CFileManager::Close()
{
    if (m_File >= 0)
        ::close(m_File);
    m_File = -1;
    m_Count = m_Pos = 0;
    m_Consumed = 0;
    m_Size = 0;
}

// Overwrites the whole buffer, so it may be called only when every byte in it has been used. A
// read error ends the input just as the end of the file does.
bool CFileManager::Refill()
{
    ssize_t n;
    do {
        n = ::read(m_File, m_Buffer.get(), BufferSize);
    } while (n < 0 && errno == EINTR);
    m_Pos = 0;
    m_Count = n > 0 ? int32_t(n) : 0;
    if (m_Count == 0)
        m_Eof = true;
    return m_Count > 0;
}

bool CFileManager::WriteAll(const void* data, int64_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        // The system may accept fewer bytes than asked; the loop goes on with the rest. A length
        // of 0 succeeds without a call.
        const ssize_t n = ::write(m_File, p, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= n;
    }
    return true;
}

HRESULT CFileManager::Read(void* buffer, int32_t size, int32_t* count)
{
    if (m_File < 0)
        return kNoFile;
    if (!count || (!buffer && size > 0))
        return E_POINTER;
    *count = 0;
    if (size <= 0)
        return E_INVALIDARG;
    ssize_t n;
    do {
        n = ::read(m_File, buffer, size_t(size));
    } while (n < 0 && errno == EINTR);
    *count = n > 0 ? int32_t(n) : 0;
    if (n > 0)
        m_Consumed += n;
    else
        m_Eof = true;
    return S_OK;
}

HRESULT CFileManager::ReadChar(char* character)
{
    if (m_File < 0)
        return kNoFile;
    if (!character)
        return E_POINTER;
    // The end gives a zero character and S_OK, just like a zero byte in the file; IsEOF tells them
    // apart.
    const int c = Next();
    *character = c < 0 ? 0 : char(c);
    return S_OK;
}

int CFileManager::StartLine()
{
    // Must be taken before Next, which may refill the buffer and overwrite that byte. With
    // "a\r\nb", the first line consumes "a\r"; here the previous byte is CR and the next LF, so
    // the line starts at "b". In "\n\n" the bytes are equal and the empty line is kept.
    const int prev = Previous();
    int c = Next();
    if ((prev == CR && c == LF) || (prev == LF && c == CR))
        c = Next();
    return c;
}

HRESULT CFileManager::ReadLine(char* buffer, int32_t size)
{
    if (m_File < 0)
        return kNoFile;
    if (!buffer)
        return E_POINTER;
    if (size <= 0)
        return E_INVALIDARG;
    // Nothing is written to the buffer in this case, so the caller has to check IsEOF before using
    // it.
    if (m_Eof)
        return S_OK;
    static const TStops lineEnds = [] {
        TStops t{};
        t[CR] = t[LF] = true;
        return t;
    }();
    CopyUntil(buffer, size, StartLine(), lineEnds);
    return S_OK;
}

HRESULT CFileManager::ReadToken(char* buffer, int32_t size, const char* delimiters)
{
    if (m_File < 0)
        return kNoFile;
    if (!buffer)
        return E_POINTER;
    if (size <= 0)
        return E_INVALIDARG;
    if (m_Eof)
        return S_OK;
    // A reader asks with the same delimiters row after row: the table is made again only when
    // they change.
    const char* d = delimiters ? delimiters : "";
    // The flag matters for the first call: empty delimiters would match the initial empty string
    // while the table does not yet contain CR.
    if (!m_TokenStopsValid || !SameText(d, m_TokenDelimiters.c_str())) {
        m_TokenStops.fill(false);
        m_TokenStops[CR] = true;
        for (const char* p = d; *p; ++p)
            m_TokenStops[static_cast<unsigned char>(*p)] = true;
        m_TokenDelimiters.assign(d);
        m_TokenStopsValid = true;
    }
    // CR ends a row's last token and the LF after it is dropped here: "a;b\r\nc" with ";" gives
    // "a", "b" and "c". LF is not a stop by itself unless it is among the delimiters.
    int c = Next();
    while (c == LF)
        c = Next();
    CopyUntil(buffer, size, c, m_TokenStops);
    return S_OK;
}

void CFileManager::CopyUntil(char* buffer, int32_t size, int c, const TStops& stops)
{
    // One place is kept for the closing zero. The character c has already been taken from the
    // buffer; if it is a stop or the end, the result is empty.
    const int32_t room = size - 1;
    int32_t n = 0;
    if (c >= 0 && !stops[size_t(c)]) {
        if (room == 0) {
            Unread(); // what does not fit is the start of the next call
            buffer[0] = 0;
            return;
        }
        buffer[n++] = char(c);
        for (;;) {
            // Straight from the read buffer up to a stop, the buffer's end or the room's end.
            const char* src = m_Buffer.get();
            const int32_t start = m_Pos;
            const int32_t limit = std::min(m_Count, start + (room - n));
            // Shifted so that one index serves both sides: with n = 1 and start = 5, out[5] is
            // buffer[1].
            char* out = buffer + n - start;
            int32_t i = start;
            for (; i < limit; ++i) {
                const char ch = src[i];
                if (stops[static_cast<unsigned char>(ch)])
                    break;
                out[i] = ch;
            }
            n += i - start;
            m_Consumed += i - start;
            m_Pos = i;
            if (i < limit) { // the stop is consumed
                ++m_Pos;
                ++m_Consumed;
                break;
            }
            // With a size of 4, "abc;" fills the room and its ";" is consumed too, so the next
            // token does not come out empty. In "abcd" the "d" is given back.
            if (n == room) {
                // Full: a stop right after it is consumed, anything else starts the next call.
                const int next = Next();
                if (next >= 0 && !stops[size_t(next)])
                    Unread();
                break;
            }
            // Text at the end of the file without a closing stop is still delivered, though m_Eof
            // is already set by then.
            if (!Refill())
                break;
        }
    }
    buffer[n] = 0;
}

HRESULT CFileManager::SkipLines(int32_t count)
{
    if (m_File < 0)
        return kNoFile;
    // Lines end as ReadLine ends them, so that skipping and reading agree on every line end.
    for (int32_t i = 0; i < count && !m_Eof; ++i) {
        int c = StartLine();
        while (c >= 0 && c != CR && c != LF)
            c = Next();
    }
    return S_OK;
}

HRESULT CFileManager::Write(const void* data, int32_t length)
{
    if (m_File < 0)
        return kNoFile;
    if (!data && length > 0)
        return E_POINTER;
    if (length < 0)
        return E_INVALIDARG;
    // Clears the flag that Truncate raises.
    m_Eof = false;
    return WriteAll(data, length) ? S_OK : kNoFile;
}

HRESULT CFileManager::WriteLine(const char* text)
{
    if (m_File < 0)
        return kNoFile;
    m_Eof = false;
    // A null or empty text writes nothing, not even the line end.
    if (!text || !*text)
        return S_OK;
    const size_t len = std::strlen(text);
    if (!WriteAll(text, int64_t(len)) || !WriteAll("\r\n", 2))
        return kNoFile;
    return S_OK;
}

HRESULT CFileManager::WriteChar(char character)
{
    if (m_File < 0)
        return kNoFile;
    m_Eof = false;
    return WriteAll(&character, 1) ? S_OK : kNoFile;
}

HRESULT CFileManager::Seek(int64_t offset)
{
    if (m_File < 0)
        return kNoFile;
    return ::lseek(m_File, off_t(offset), SEEK_CUR) < 0 ? kNoFile : S_OK;
}

HRESULT CFileManager::IsEOF(int32_t* eof)
{
    if (!eof)
        return E_POINTER;
    // Without a file there is nothing to read: a reading loop must stop.
    *eof = (m_File < 0 || m_Eof) ? 1 : 0;
    return S_OK;
}

HRESULT CFileManager::GetProgressPercent(int32_t* percent)
{
    if (!percent)
        return E_POINTER;
    *percent = 0;
    // Measured against the size found by Open: 500 bytes of 2000 give 25. An empty file stays at
    // 0, which also avoids dividing by zero.
    if (m_File >= 0 && m_Size > 0 && m_Consumed > 0)
        *percent = int32_t(m_Consumed * 100 / m_Size);
    return S_OK;
}

HRESULT CFileManager::Truncate()
{
    if (m_File < 0)
        return E_FAIL;
    if (::ftruncate(m_File, 0) != 0)
        return E_FAIL;
    // The buffered bytes belong to content that is gone, so they are dropped, and readers see the
    // end at once.
    m_Count = m_Pos = 0;
    m_Eof = true;
    m_Size = 0;
    return S_OK;
}
