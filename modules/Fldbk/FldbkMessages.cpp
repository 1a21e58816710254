#include "modules/Fldbk/FldbkMessages.h"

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
