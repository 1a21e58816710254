#include "drivers/framework/DriverMessages.h"

#include "drivers/framework/DriverDefinition.h"
#include "platform/com/Export.h"
#include "platform/core/MessageLib.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Split.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

constexpr size_t kMessageCap = 1024;
constexpr int32_t kDefaultLcid = 1040; // Italian

// One language state per driver library, released when the library is unloaded.
struct TLanguageState {
    int32_t lcid = -1;
    TSmartRef<IBrvMessageLib> lib;
    QString path;
};
TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

QString WithExtension(const QString& path, const char* ext)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return path.left(dot + 1) + QLatin1String(ext);
}

} // namespace

static void SetLang(const char* folder, int32_t lcid);

GEMRA_EXPORT void drdSetLang(const char* folder, int32_t lcid)
{
    SetLang(folder, lcid);
}

// Called inside the library as well; the export only forwards, so no other copy of the name can
// stand in for it.
static void SetLang(const char* folder, int32_t lcid)
{
    TLanguageState& st = State();
    if (lcid == -1 || lcid == st.lcid)
        return;
    st.lcid = lcid;

    QString dir = folder ? QFile::decodeName(folder) : QString();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/Lang");
    const TDRDriverDefinition& def = DriverDefinition();
    QString path = dir + QStringLiteral("/DRD/") + QLatin1String(def.MessageBaseName()) + u'.' +
                   QLatin1String(msglibGetStdFileExtByLCID(lcid));
    if (!QFileInfo::exists(path)) {
        path = WithExtension(path, "ENG");
        if (!QFileInfo::exists(path)) {
            path = WithExtension(path, "ITA");
            if (!QFileInfo::exists(path)) {
                // Without a display brvMsgBox prints the text and answers at once.
                brvMsgBox(nullptr, QStringLiteral("%1 : message file not found!").arg(QLatin1String(def.FileName())),
                          QStringLiteral("Error"), MB_OK | MB_ICONINFORMATION);
            }
        }
    }
    if (!st.lib) {
        brvCoreKAllocIntf(IBrvMessageLib::iid, st.lib.PutVoid());
        if (!st.lib)
            st.lib = CreateMessageLib();
    } else {
        st.lib->UnloadMessages();
    }
    st.path = path;
    st.lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16()));
}

CLWideStr GetDriverMessage(int32_t id)
{
    TLanguageState& st = State();
    if (!st.lib)
        SetLang("", kDefaultLcid);
    char16_t buf[kMessageCap] = {};
    if (st.lib)
        msglibGetMsg(st.lib.Get(), id, buf, kMessageCap);
    return CLWideStr(buf);
}

std::string GetDriverMessageA(int32_t id)
{
    return U16ToCp1252(GetDriverMessage(id).Str());
}

CLWideStr GetDriverMessagePart(int32_t id, int32_t part)
{
    // at most eight parts: the last one ends at the next bar and the text past it is dropped
    constexpr int32_t kMaxParts = 8;
    if (part < 0 || part >= kMaxParts)
        return {};
    const std::vector<std::u16string> parts = SplitBySepExW(GetDriverMessage(id).Str(), u'|', SPLIT_KEEP, kMaxParts);
    return size_t(part) < parts.size() ? CLWideStr(parts[size_t(part)]) : CLWideStr();
}

QString DriverMessageFilePath()
{
    return State().path;
}

int32_t DriverLanguageId()
{
    return State().lcid;
}
