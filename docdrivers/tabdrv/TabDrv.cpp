// The table-data document driver: points from ".txt" and ".csv" tables, one point a row.

#include "docdrivers/tabdrv/TabDataReader.h"
#include "docdrivers/tabdrv/TabDrvPlacement.h"
#include "platform/cadengine/DocDriverInterface.h"
#include "platform/com/Export.h"
#include "platform/com/ProgressInterface.h"
#include "platform/core/MessageLib.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

constexpr GUID TabDrvGuid = MakeGuid("{3F8E2C1A-7B64-4D0E-9A35-1C6B2E8F4D70}");

// Cuts the text to fit and always ends it with a NUL: with a capacity of 5, "abcdefg" arrives as
// "abcd". Without a buffer it does nothing, so callers need not test for one.
void CopyText(const QString& text, char16_t* out, int32_t capacity)
{
    if (!out || capacity <= 0)
        return;
    const qsizetype n = std::min<qsizetype>(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
    out[n] = 0;
}

// The driver's own messages beyond the reader's (STabTexts::Id).
enum : int {
    // Ids 3 to 12 belong to STabTexts::Id and must not be reused here. MsgLast bounds the loop in
    // SetLang, so a message added at the end has to move it or it is never loaded.
    MsgFilterText = 1,
    MsgNoDrawing = 13,    // the document has no drawing to load points into
    MsgStopped = 14,      // the load was stopped after %1 rows
    MsgNoWriting = 15,    // this driver does not write files
    MsgPointRefused = 16, // point %1 could not be added to the drawing
    MsgLast = MsgPointRefused,
};

class TTabDriver : public TComObject<IGemraDocDriver> {
public:
    // May be called again for another language: messages, reader texts and filter text are all
    // rebuilt from scratch.
    void SetLang(const char16_t* langFolder, int32_t langId) override
    {
        QString folder = langFolder ? QString::fromUtf16(langFolder) : QString();
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        const char* ext = msglibGetStdFileExtByLCID(langId);
        // The English file first and the program's language over it: a text the translation
        // lacks is still shown, in English.
        m_messages.clear();
        for (const QString& path : {folder + QStringLiteral("DVQ/tabdrv.ENG"),
                                    folder + QStringLiteral("DVQ/tabdrv.") + QLatin1String(*ext ? ext : "ENG")}) {
            TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
            // A file that is absent or does not load is passed over, and the texts gathered so far
            // stand.
            if (!QFileInfo::exists(path) || !lib ||
                lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16())) != S_OK)
                continue;
            for (int id = 1; id <= MsgLast; ++id) {
                CLWideStr text;
                // Empty messages are not stored, so an empty translation cannot hide the English
                // text loaded before it.
                if (lib->GetMessageText(id, text) == S_OK && !QStringView(text.c_str()).isEmpty())
                    m_messages[id] = QString::fromUtf16(text.c_str());
            }
        }
        // The reset to the English defaults has to come before Take, which leaves a text alone
        // when the answer is empty; otherwise texts of the previous language would stay.
        m_texts = STabTexts();
        m_texts.Take([this](int id) { return m_messages.value(id); });
        m_filterText =
            Text(MsgFilterText, QStringLiteral("Table of points (code, east, north, elevation, description)"));
    }
    GUID GetGUID() override { return TabDrvGuid; }
    int32_t GetKinds() override { return 1; }
    // Points into m_filterText, so it holds only until the next SetLang changes that string.
    const char16_t* GetFilterText(int32_t) override { return reinterpret_cast<const char16_t*>(m_filterText.utf16()); }
    const char16_t* GetExtensions() override { return u".csv;.txt"; }

    // S_OK can come with a text in error, for instance when some rows were left out or the load
    // was stopped after some points. Points already placed are not taken back.
    HRESULT Load(const char16_t* path, IRav3OMain* document, void* window, int32_t mode, IProgressInterface* progress,
                 char16_t* error, int32_t errorCapacity) override
    {
        // Emptied first, so the caller never reads a leftover text after a clean load or an early
        // return.
        CopyText(QString(), error, errorCapacity);
        if (!path || !document)
            return E_INVALIDARG;
        // The constructor locks the drawing's updates when it is ready, and Finish releases them.
        TTabPlacement placement(document);
        if (!placement.IsReady()) {
            CopyText(Text(MsgNoDrawing, QStringLiteral("the document has no drawing to load points into")), error,
                     errorCapacity);
            return E_FAIL;
        }
        if (progress)
            progress->Begin();
        // Shared with the progress callback: SetPercent may set it, and the callback then answers
        // false, which ends the read. Without a progress object it stays false.
        bool stop = false;
        const STabReadResult r = TTabDataReader::ReadFile(
            QString::fromUtf16(path), [&](const STabPoint& p) { return placement.Place(p); },
            [&](int percent) {
                if (progress)
                    progress->SetPercent(percent, &stop);
                return !stop;
            },
            m_texts);
        // Unlocks the views before the progress ends and the report is written. The destructor
        // calls Finish again, which does nothing by then.
        placement.Finish();
        if (progress)
            progress->End();
        if (r.Refused) {
            CopyText(r.Error, error, errorCapacity);
            return E_FAIL;
        }
        QStringList report = r.BadRows;
        // A refused point also makes the reader report Cancelled, so Failed is asked first;
        // otherwise it would be shown as a stop by the user. Its message goes to the front because
        // CopyText cuts a long report at the end.
        if (placement.Failed())
            report.prepend(Text(MsgPointRefused, QStringLiteral("point %1 could not be added to the drawing"))
                               .arg(placement.FailedCode()));
        else if (r.Cancelled)
            report << Text(MsgStopped, QStringLiteral("the load was stopped after %1 rows")).arg(placement.Placed());
        // A file with no data rows has nothing placed and nothing to report, and so ends below
        // with S_OK; one whose rows were all bad ends with E_FAIL.
        CopyText(report.join(u'\n'), error, errorCapacity);
        // Nothing placed and something to say: the load failed.
        if (placement.Placed() == 0 && !report.isEmpty())
            return E_FAIL;
        return S_OK;
    }
    HRESULT Save(const char16_t*, IRav3OMain*, void*, int32_t, IProgressInterface*, char16_t* error,
                 int32_t errorCapacity) override
    {
        CopyText(Text(MsgNoWriting, QStringLiteral("this driver does not write files")), error, errorCapacity);
        return E_NOTIMPL;
    }

private:
    // The text of the message file, or the English one when no file had it.
    QString Text(int id, const QString& english) const { return m_messages.value(id, english); }

    // Shown until SetLang has run for the first time.
    QString m_filterText = QStringLiteral("Table of points");
    QHash<int, QString> m_messages;
    STabTexts m_texts;
};

} // namespace

// Zero means a driver was handed over. Otherwise the answer is the interface version built in
// here; a call with a null driver just asks for it, and a call with another version gets a null
// driver along with it.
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
