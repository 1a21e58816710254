/*
 * Turns UTF-16 lines into UTF-8 and writes them to a file, flushing after each write unless
 * buffering is on. WriteLogLine converts into a reused buffer and passes the bytes to WriteUtf8,
 * where both ways of writing meet, so the flush and the record of lost data are handled in one
 * place. A file must be opened before anything is written, and a failed write is remembered until
 * the next open.
 */
#include "platform/core/TextFileWriter.h"

#include <QFile>
#include <QStringView>

#include <cstring>
#include <string>

// Written here rather than through QStringEncoder::appendToBuffer: that encoder puts U+FFFD for
// a lone surrogate where QString::toUtf8, which the writer's files have always held, puts '?'.
char* TextFileUtf8To(std::u16string_view text, char* out)
{
    const char16_t* c = text.data();
    const char16_t* const end = c + text.size();
    while (c != end) {
        const char32_t u = *c;
        if (u < 0x80) {
            *out++ = char(u);
            ++c;
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
            ++c;
        } else if (u < 0xD800 || u > 0xDFFF) {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
            ++c;
        } else if (u < 0xDC00 && end - c >= 2 && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            // A pair gives 4 bytes for 2 units, within the 3 per unit the caller provides.
            // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (c[1] - 0xDC00);
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
            c += 2;
        } else {
            // a lone surrogate: what Qt writes for it, and for the rest, is Qt's to say
            const QByteArray rest = QStringView(c, end).toUtf8();
            // Qt makes at most 3 bytes of a unit, so the whole remainder still fits the caller's
            // room.
            std::memcpy(out, rest.constData(), size_t(rest.size()));
            return out + rest.size();
        }
    }
    return out;
}

namespace {

class TTextFileWriter final
    : public TComObject<IBrvTextFileWriter, IBrvTextFileWriterBuffered, IBrvTextFileWriterUtf8> {
public:
    HRESULT OpenLogFile(const char16_t* path) override
    {
        if (!path)
            return E_INVALIDARG;
        // QFile does not take a new name while it is open, so the old file is closed first. The
        // loss mark belongs to one file and starts anew with the next.
        m_file.close();
        m_lost = false;
        m_file.setFileName(QString::fromUtf16(path));
        const QIODevice::OpenMode how =
            QIODevice::WriteOnly | (m_mode == LOGMODE_APPEND ? QIODevice::Append : QIODevice::Truncate);
        return m_file.open(how) ? S_OK : E_FAIL;
    }
    HRESULT SetLogMode(int32_t mode) override
    {
        if (mode != LOGMODE_FRESH && mode != LOGMODE_APPEND)
            return E_INVALIDARG;
        m_mode = mode;
        // The mode is kept for the next open as well; switching to append leaves an open file's
        // content alone.
        return mode == LOGMODE_FRESH && m_file.isOpen() ? TruncateLog() : S_OK;
    }
    HRESULT WriteLogLine(const char16_t* text) override
    {
        if (!m_file.isOpen())
            return E_FAIL;
        const std::u16string_view view(text ? text : u"");
        // one buffer for every line: a long log or export allocates nothing per line
        m_line.resize(3 * view.size() + 1);
        // The line end uses the one byte reserved beyond the text: 10 units get a 31-byte buffer,
        // of which the part up to end is written.
        char* end = TextFileUtf8To(view, m_line.data());
        *end++ = TEXTFILE_LINE_END;
        return WriteUtf8(m_line.data(), size_t(end - m_line.data()));
    }
    HRESULT WriteUtf8(const char* bytes, size_t length) override
    {
        if (!m_file.isOpen() || (!bytes && length))
            return E_FAIL;
        // A short write marks the file as incomplete even when later lines succeed, so Flush goes
        // on reporting it.
        if (m_file.write(bytes, qint64(length)) != qint64(length)) {
            m_lost = true;
            return E_FAIL;
        }
        if (!m_buffered && !m_file.flush())
            return E_FAIL;
        return S_OK;
    }
    HRESULT SetBuffered(bool on) override
    {
        // Waiting lines must go out before the mode changes; if that fails, buffering stays on.
        if (m_buffered && !on && Flush() != S_OK)
            return E_FAIL;
        m_buffered = on;
        return S_OK;
    }
    HRESULT Flush() override
    {
        if (!m_file.isOpen())
            return E_FAIL;
        return m_file.flush() && !m_lost && m_file.error() == QFileDevice::NoError ? S_OK : E_FAIL;
    }
    HRESULT TruncateLog() override
    {
        if (!m_file.isOpen())
            return E_FAIL;
        // Pending bytes go out before the cut, so that they cannot land in the emptied file
        // afterwards.
        m_file.flush();
        return m_file.resize(0) && m_file.seek(0) ? S_OK : E_FAIL;
    }

private:
    QFile m_file;
    std::string m_line;
    int32_t m_mode = LOGMODE_APPEND;
    bool m_buffered = false;
    bool m_lost = false; // a line failed: the file is incomplete
};

} // namespace

// The class has several interface bases, so the pointer is cast to the one the id names before it
// becomes a void pointer.
GEMRA_COM_CREATOR(TextFileWriter, IBrvTextFileWriter::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IBrvTextFileWriter*>(new TTextFileWriter);
    return S_OK;
});
