#include "platform/core/TextFileWriter.h"

#include <QFile>

namespace {

class TTextFileWriter final : public TComObject<IBrvTextFileWriter, IBrvTextFileWriterBuffered> {
public:
    HRESULT OpenLogFile(const char16_t* path) override
    {
        if (!path)
            return E_INVALIDARG;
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
        return mode == LOGMODE_FRESH && m_file.isOpen() ? TruncateLog() : S_OK;
    }
    HRESULT WriteLogLine(const char16_t* text) override
    {
        if (!m_file.isOpen())
            return E_FAIL;
        QByteArray line = QString::fromUtf16(text ? text : u"").toUtf8();
        line += '\n';
        if (m_file.write(line) != line.size()) {
            m_lost = true;
            return E_FAIL;
        }
        if (!m_buffered && !m_file.flush())
            return E_FAIL;
        return S_OK;
    }
    HRESULT SetBuffered(bool on) override
    {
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
        m_file.flush();
        return m_file.resize(0) && m_file.seek(0) ? S_OK : E_FAIL;
    }

private:
    QFile m_file;
    int32_t m_mode = LOGMODE_APPEND;
    bool m_buffered = false;
    bool m_lost = false; // a line failed: the file is incomplete
};

} // namespace

GEMRA_COM_CREATOR(TextFileWriter, IBrvTextFileWriter::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IBrvTextFileWriter*>(new TTextFileWriter);
    return S_OK;
});
