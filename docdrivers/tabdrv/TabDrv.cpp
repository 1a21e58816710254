// The table-data document driver: points from ".txt" and ".csv" tables, one point a row.

#include "docdrivers/tabdrv/TabDataReader.h"
#include "docdrivers/tabdrv/TabDrvPlacement.h"
#include "platform/cadengine/DocDriverInterface.h"
#include "platform/com/Export.h"
#include "platform/com/ProgressInterface.h"
#include "platform/core/MessageLib.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr GUID TabDrvGuid = MakeGuid("{3F8E2C1A-7B64-4D0E-9A35-1C6B2E8F4D70}");

void CopyText(const QString& text, char16_t* out, int32_t capacity)
{
    if (!out || capacity <= 0)
        return;
    const qsizetype n = std::min<qsizetype>(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
    out[n] = 0;
}

class TTabDriver : public TComObject<IGemraDocDriver> {
public:
    void SetLang(const char16_t* langFolder, int32_t langId) override
    {
        QString folder = langFolder ? QString::fromUtf16(langFolder) : QString();
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        const char* ext = msglibGetStdFileExtByLCID(langId);
        QString path = folder + QStringLiteral("DVQ/tabdrv.") + QLatin1String(*ext ? ext : "ENG");
        if (!QFileInfo::exists(path))
            path = folder + QStringLiteral("DVQ/tabdrv.ENG");
        m_filterText = QStringLiteral("Table of points (code, east, north, elevation, description)");
        TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
        if (lib && lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16())) == S_OK) {
            CLWideStr text;
            if (lib->GetMessageText(1, text) == S_OK)
                m_filterText = QString::fromUtf16(text.c_str());
        }
    }
    GUID GetGUID() override { return TabDrvGuid; }
    int32_t GetKinds() override { return 1; }
    const char16_t* GetFilterText(int32_t) override { return reinterpret_cast<const char16_t*>(m_filterText.utf16()); }
    const char16_t* GetExtensions() override { return u".csv;.txt"; }

    HRESULT Load(const char16_t* path, IRav3OMain* document, void* window, int32_t mode, IProgressInterface* progress,
                 char16_t* error, int32_t errorCapacity) override
    {
        CopyText(QString(), error, errorCapacity);
        if (!path || !document)
            return E_INVALIDARG;
        TTabPlacement placement(document);
        if (!placement.IsReady()) {
            CopyText(QStringLiteral("the document has no drawing to load points into"), error, errorCapacity);
            return E_FAIL;
        }
        if (progress)
            progress->Begin();
        bool stop = false;
        const STabReadResult r = TTabDataReader::ReadFile(
            QString::fromUtf16(path), [&](const STabPoint& p) { return placement.Place(p); },
            [&](int percent) {
                if (progress)
                    progress->SetPercent(percent, &stop);
                return !stop;
            });
        placement.Finish();
        if (progress)
            progress->End();
        if (r.Refused) {
            CopyText(r.Error, error, errorCapacity);
            return E_FAIL;
        }
        QStringList report = r.BadRows;
        if (!placement.Error().isEmpty())
            report.prepend(placement.Error());
        if (r.Cancelled && placement.Error().isEmpty())
            report << QStringLiteral("the load was stopped after %1 rows").arg(placement.Placed());
        CopyText(report.join(u'\n'), error, errorCapacity);
        // Nothing placed and something to say: the load failed.
        if (placement.Placed() == 0 && !report.isEmpty())
            return E_FAIL;
        return S_OK;
    }
    HRESULT Save(const char16_t*, IRav3OMain*, void*, int32_t, IProgressInterface*, char16_t* error,
                 int32_t errorCapacity) override
    {
        CopyText(QStringLiteral("this driver does not write files"), error, errorCapacity);
        return E_NOTIMPL;
    }

private:
    QString m_filterText = QStringLiteral("Table of points");
};

} // namespace

GEMRA_EXPORT uint32_t GemraDvqGetDriver(uint32_t version, IGemraDocDriver** driver)
{
    if (!driver)
        return GemraDvqInterfaceVersion;
    *driver = nullptr;
    if (version != GemraDvqInterfaceVersion)
        return GemraDvqInterfaceVersion;
    *driver = new TTabDriver;
    return 0;
}
