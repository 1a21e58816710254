#include "modules/Fldbk/FldbkMessages.h"

#include "drivers/host/DrLoader.h"
#include "platform/core/MessageLib.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int32_t kDefaultLcid = 1040;
constexpr size_t kMessageCap = 2048;

struct TLangState {
    QString folder;
    int32_t lcid = -1;
    TSmartRef<IBrvMessageLib> lib;
};
TLangState& State()
{
    static TLangState state;
    return state;
}

} // namespace

void FldbkSetLang(const QString& langFolder, int32_t lcid)
{
    TLangState& st = State();
    QString dir = langFolder;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/Lang");
    while (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    st.folder = dir;
    st.lcid = lcid > 0 ? lcid : kDefaultLcid;
    const QString base = dir + QStringLiteral("/XMQ/Fldbk.");
    QString path = base + QLatin1String(msglibGetStdFileExtByLCID(st.lcid));
    for (const char* ext : {"ENG", "ITA"})
        if (!QFileInfo::exists(path))
            path = base + QLatin1String(ext);
    if (!st.lib)
        st.lib = CreateMessageLib();
    else
        st.lib->UnloadMessages();
    if (st.lib)
        st.lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16()));
    // The module's boxes get their buttons in the language of its texts: it holds its own copy
    // of the box layer, which the program's setting does not reach.
    SetMsgBoxButtonText([](int id) {
        const int32_t message = id == IDYES ? 182 : id == IDNO ? 183 : id == IDCANCEL ? 184 : 0;
        char16_t buf[64] = {};
        TLangState& state = State();
        if (message && state.lib && msglibGetMsg(state.lib.Get(), message, buf, 64) == 0 && buf[0])
            return QString::fromUtf16(buf);
        return QString(); // the toolkit's own
    });
}

QString FldbkLangFolder()
{
    return State().folder;
}

int32_t FldbkLcid()
{
    return State().lcid > 0 ? State().lcid : kDefaultLcid;
}

QString FldbkMsg(int32_t id)
{
    TLangState& st = State();
    if (!st.lib)
        FldbkSetLang(QString(), kDefaultLcid);
    char16_t buf[kMessageCap] = {};
    if (st.lib && msglibGetMsg(st.lib.Get(), id, buf, kMessageCap) == 0 && buf[0])
        return QString::fromUtf16(buf);
    return QStringLiteral("[%1]").arg(id);
}

namespace {

struct TKeyText {
    const char* key; // as the driver or the host tells it
    int32_t message;
};

// The module's message of a fixed English key; 0 when it has none.
template <size_t N> int32_t MessageOf(const QString& key, const TKeyText (&known)[N])
{
    for (const TKeyText& k : known)
        if (key == QLatin1String(k.key))
            return k.message;
    return 0;
}

} // namespace

QString FldbkUnreadText(const QString& what, int64_t n)
{
    static const TKeyText kKnown[] = {
        {"unreadable rows", 170},
        {"invalid GSI rows", 171},
        {"GSI words cut off at the end of a row", 172},
        {"GSI rows without coordinates", 173},
        {"GSI rows of points already read", 174},
        {"GSI rows after the end of the points", 175},
    };
    const int32_t message = MessageOf(what, kKnown);
    return message ? FldbkMsg(message).arg(n) : FldbkMsg(157).arg(n).arg(what);
}

QString FldbkFailureText(const QString& told, HRESULT hr)
{
    static const TKeyText kKnown[] = {
        // the readers' reasons (the import guard's, and those of readers that refuse a file early)
        {"the file is empty", 185},
        {"no rows of this layout", 186},
        {"the file is UTF-16: no rows of this layout in it", 187},
        {"a record not of this layout, or cut short", 188},
        {"the first row is not the stake-out header", 189},
        {"this model has no file import", 190},
        // the host's words for a result code, when the driver told no reason
        {"the driver failed", 191},
        {"the model refuses: it has no such operation, or not for this file", 192},
        {"the model has no such operation", 193},
        {"the file holds nothing this model reads", 194},
        {"the driver was called wrongly", 195},
        {"out of memory", 196},
        {"stopped", 197},
        {"the file could not be read", 198},
        {"the file could not be written", 199},
        {"no such file", 200},
        {"access denied", 201},
    };
    const QString why = told.trimmed().isEmpty() ? QString::fromLatin1(HResultWords(hr)) : told.trimmed();
    const int32_t message = MessageOf(why, kKnown);
    return QStringLiteral("%1 (%2)").arg(message ? FldbkMsg(message) : why, HResultText(hr));
}
