/*
 * Keeps the messages of one text file in a hash map from id to UTF-16 text and hands them out
 * through a COM-style interface. LoadMessages decodes the whole file, walks it line by line,
 * passes the part before the first tab to ReadId and the part after it to Unescape, and replaces
 * the stored map once the walk is done. Lookups then use that map alone, without opening the file
 * again.
 */
#include "platform/core/MessageLib.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <unordered_map>

namespace {

// A text of the file with its escapes (\n, \t, \\) resolved; any other backslash stays as it is.
// Copied run by run: most texts have no escape at all.
std::u16string Unescape(QStringView s)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    std::u16string out;
    out.reserve(size_t(n));
    // Start of the stretch not copied yet. For the characters a, backslash, n, b the match at i =
    // 1 appends "a" and a line feed, moves i to 2 and run to 3, and the last append adds "b".
    // Stepping over both characters keeps the second half of a double backslash from starting an
    // escape of its own.
    qsizetype run = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (p[i] != u'\\')
            continue;
        char16_t c = 0;
        switch (p[i + 1]) {
        case u'n': c = u'\n'; break;
        case u't': c = u'\t'; break;
        case u'\\': c = u'\\'; break;
        default: continue;
        }
        out.append(p + run, size_t(i - run));
        out += c;
        run = ++i + 1;
    }
    out.append(p + run, size_t(n - run));
    return out;
}

// The id before a text: plain digits as most lines have them read here, any other form (spaces,
// a sign) as QString reads a number.
int ReadId(QStringView s, bool& ok)
{
    // Nine digits reach at most 999999999, which fits an int, so this path needs no overflow
    // check; longer input goes to toInt, which clears ok when the value does not fit.
    if (s.size() > 0 && s.size() <= 9) {
        int id = 0;
        qsizetype i = 0;
        for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
            id = id * 10 + (s[i].unicode() - u'0');
        if (i == s.size()) {
            ok = true;
            return id;
        }
    }
    return s.trimmed().toInt(&ok);
}

class CMessageLib : public TComObject<IBrvMessageLib> {
public:
    HRESULT UnloadMessages() override
    {
        m_messages.clear();
        m_file.clear();
        return S_OK;
    }
    HRESULT LoadMessages(const char16_t* path) override
    {
        if (!path)
            return E_POINTER;
        QFile f(QString::fromUtf16(path));
        if (!f.open(QIODevice::ReadOnly))
            return STG_E_FILENOTFOUND;
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        std::unordered_map<int32_t, std::u16string> messages;
        const QStringView all(text);
        for (qsizetype from = 0; from <= all.size();) {
            qsizetype end = all.indexOf(u'\n', from);
            if (end < 0)
                end = all.size();
            QStringView line = all.sliced(from, end - from);
            from = end + 1;
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const qsizetype tab = line.indexOf(u'\t');
            // Skips a line without a tab (-1) and one that starts with a tab (0), which has no id.
            if (tab <= 0)
                continue;
            bool ok = false;
            const int id = ReadId(line.first(tab), ok);
            if (!ok)
                continue;
            if (!messages.contains(id)) // the first text of an id is the one kept
                messages.emplace(id, Unescape(line.sliced(tab + 1)));
        }
        // Replaced only here, together with the file name, so a file that fails to open leaves
        // both as they were.
        m_messages = std::move(messages);
        m_file = QString::fromUtf16(path).toStdU16String();
        return S_OK;
    }
    HRESULT GetMessageText(int32_t id, CLWideStr& text) override
    {
        auto it = m_messages.find(id);
        if (it == m_messages.end()) {
            text.Clear();
            return S_FALSE;
        }
        text.Assign(it->second);
        return S_OK;
    }
    int32_t GetMessageCount() override { return int32_t(m_messages.size()); }
    HRESULT GetFileName(CLWideStr& path) override
    {
        path.Assign(m_file);
        return S_OK;
    }

private:
    std::unordered_map<int32_t, std::u16string> m_messages;
    std::u16string m_file;
};

} // namespace

GEMRA_COM_CREATOR(MessageLib, IBrvMessageLib::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IBrvMessageLib*>(new CMessageLib);
    return S_OK;
});

TSmartRef<IBrvMessageLib> CreateMessageLib()
{
    return TSmartRef<IBrvMessageLib>::Adopt(new CMessageLib);
}

int msglibGetMsg(IBrvMessageLib* lib, int32_t id, char16_t* buf, size_t cap)
{
    if (!lib || !buf || cap == 0)
        return -1;
    CLWideStr text;
    const HRESULT hr = lib->GetMessageText(id, text);
    // One unit stays free for the end mark: with cap 4 "Hello" becomes "Hel", and with cap 1 only
    // the end mark is written.
    const size_t n = std::min(text.Length(), cap - 1);
    std::copy_n(text.c_str(), n, buf);
    buf[n] = 0;
    return hr == S_OK ? 0 : 1;
}

const char* msglibGetStdFileExtByLCID(int32_t lcid)
{
    switch (lcid) {
    case 1040: return "ITA";
    case 1033: return "ENG";
    case 1031: return "DEU";
    case 1036: return "FRA";
    case 3082: return "ESP";
    default: return "";
    }
}
