// The document's operations on the links between drawing points and the field book.

#include "document/Document.h"

#include "app/core/LangSupport.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/core/Module.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/strings/Cp1252.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <vector>

namespace {
// The map-extract driver's exports.
using TLoadEMPBegin = int32_t (*)(IRav3OMain* document, void** handle);
using TLoadEMPReadLine = int32_t (*)(void* handle, const char* row, int32_t kind);
using TLoadEMPEnd = int32_t (*)(void* handle);

// Section numbers of the field book. Rows of section 11 go to the driver as kind 1, rows of
// section 12 as kind 2; both places must agree if either changes.
constexpr int32_t kFirstRows = 11;
constexpr int32_t kFurtherRows = 12;

// The hook's folder wins; an unset hook or an empty answer falls back to the folder of the
// executable.
QString ProgramFolder()
{
    const auto& hook = DocumentHooks().ProgramFolder;
    QString folder = hook ? hook() : QString();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

bool AskYes(int messageId)
{
    return brvMsgBox(nullptr, LoadLangString(messageId), QCoreApplication::applicationName(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

TSmartRef<IFBDocument> DrawingFieldBook(const CCadManager* m)
{
    return m ? fbDocumentFromUID(m->GetFieldBookDocUID()) : TSmartRef<IFBDocument>();
}

// The linked flag tells a linked point of quality 0 from a point without a record, since both
// return 0.
int32_t Quality(const CEntityPoint* p, bool& linked)
{
    TSmartRef<IFBPoint> fb = fbPointFromUID(uint32_t(p->GetFieldBookUID()));
    linked = bool(fb);
    return fb ? fb->GetQuality() : 0;
}
} // namespace

// The driver, its three exports, the book and the row counts are all checked before the first
// question, so the user is never asked about a load that could not start.
void CDocument::LoadMapExtract()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    TModule driver;
    if (!driver.Load(ProgramFolder() + QStringLiteral("/emp.dvq")))
        return;
    auto begin = driver.Function<TLoadEMPBegin>("LoadEMPBegin");
    auto readLine = driver.Function<TLoadEMPReadLine>("LoadEMPReadLine");
    auto end = driver.Function<TLoadEMPEnd>("LoadEMPEnd");
    if (!begin || !readLine || !end)
        return;
    TSmartRef<IFBProject> project = GetFieldBookProject();
    if (!project)
        return;
    TSmartRef<IFBDocument> book;
    if (FAILED(project->GetDocument(0, book.Put())) || !book)
        return;
    const int32_t first = book->GetSectionRowCount(kFirstRows);
    const int32_t further = book->GetSectionRowCount(kFurtherRows);
    if (first <= 0)
        return; // further rows alone are never loaded
    // A no empties both sections, the further rows included, although their own question has not
    // been asked.
    if (!AskYes(1318)) {
        book->ClearSection(kFirstRows);
        book->ClearSection(kFurtherRows);
        return;
    }
    void* handle = nullptr;
    begin(this, &handle);
    // A row the book cannot give is skipped and the rest still go to the driver, so one bad row
    // does not stop the load.
    const auto feed = [&](int32_t section, int32_t count, int32_t kind) {
        for (int32_t i = 0; i < count; ++i) {
            CLWideStr row;
            if (FAILED(book->GetSectionRow(section, i, &row)))
                continue;
            // The driver takes 8-bit text, hence the conversion from UTF-16. The string is a named
            // local so that the pointer passed below stays valid during the call.
            const std::string bytes = U16ToCp1252(row.Str());
            readLine(handle, bytes.c_str(), kind);
        }
    };
    feed(kFirstRows, first, 1);
    // Asked only when there are further rows. A no here clears that section alone; the first rows
    // have already been fed and stay loaded.
    if (further > 0) {
        if (AskYes(1319))
            feed(kFurtherRows, further, 2);
        else
            book->ClearSection(kFurtherRows);
    }
    end(handle);

    // The drawing is looked up by name first, so a second load fills the same one instead of
    // making another.
    const QString name = QStringLiteral("Libretto");
    auto* libretto = dynamic_cast<CDrawing*>(m->GetObjectByName(name, EObjectList::Drawings));
    if (!libretto) {
        libretto = new CDrawing(m, 6);
        libretto->AutoCreateEUID();
        libretto->SetName(name);
    }
    CDrawing* zero = m->GetDrawingZero();
    // The walk covers the whole drawing, not just what the driver made: any point on drawing zero
    // with a field book UID moves, even one that stood there before. Points already in another
    // drawing stay where they are.
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        const bool onZero = !e->GetDrawing() || e->GetDrawing() == zero; // none stands for drawing zero
        if (!onZero || e->GetObjectID() != ECadObjType::Point || static_cast<CEntityPoint*>(e)->GetFieldBookUID() == 0)
            continue;
        e->SetDrawing(libretto);
        for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
            t->SetDrawing(libretto);
    }
}

// Drops from the selection the linked points whose quality is not 3. Points without a record stay
// selected, as do those of quality 3.
void CDocument::FilterSelFieldBookPoints()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e;) {
        // Taken before the point is deselected, because the walk follows the selection and the
        // current entity may leave it below.
        CCadEntity* next = m->NextSelectEntityObjByType(e, EWalkClass::Point);
        if (e->GetObjectID() == ECadObjType::Point) {
            bool linked = false;
            const int32_t q = Quality(static_cast<CEntityPoint*>(e), linked);
            if (linked && q != 3)
                e->SetSelected(false, true);
        }
        e = next;
    }
}

// Gives quality 3, the value FilterSelFieldBookPoints keeps, to the record of each point walked;
// points without a record are passed over.
void CDocument::MarkFieldBookPoints(bool selectedOnly)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    const auto mark = [](CCadEntity* e) {
        if (e->GetObjectID() != ECadObjType::Point)
            return;
        if (TSmartRef<IFBPoint> fb = fbPointFromUID(uint32_t(static_cast<CEntityPoint*>(e)->GetFieldBookUID())))
            fb->SetQuality(3);
    };
    if (selectedOnly) {
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e;
             e = m->NextSelectEntityObjByType(e, EWalkClass::Point))
            mark(e);
    } else {
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e;
             e = m->NextEntityObjByType(e, EWalkClass::Point))
            mark(e);
    }
}

// Takes the point for good: the caller's pointer is dangling afterwards. The record goes first,
// while the UID can still be read from the point, then the labels, then the point itself.
void CDocument::DeletePointWithFieldBookRecord(CEntityPoint* point)
{
    if (!point)
        return;
    // Nothing can bring the record back: no step of the history may refer to the point.
    ClearUndo();
    if (const uint32_t uid = uint32_t(point->GetFieldBookUID())) {
        if (TSmartRef<IFBDocument> book = DrawingFieldBook(GetCadManager()))
            book->RemovePoint(uid);
    }
    // Collected before any is deleted, since asking for the label after a deleted one would read
    // freed memory.
    std::vector<CEntityText*> labels;
    for (CEntityText* t = point->GetFirstLabel(); t; t = point->GetNextLabel(t))
        labels.push_back(t);
    for (CEntityText* t : labels)
        delete t;
    delete point;
}

// Works on the book only: the point is read for its UID and does not get the new name here. A
// point without a record changes nothing.
void CDocument::RenameFieldBookPoint(CEntityPoint* point, const QString& name)
{
    if (!point)
        return;
    const uint32_t uid = uint32_t(point->GetFieldBookUID());
    if (!fbPointFromUID(uid))
        return;
    const std::u16string code = name.trimmed().toStdU16String();
    TSmartRef<IFBDocument> book = DrawingFieldBook(GetCadManager());
    if (!book)
        return; // the stations and measures live in the book
    // A name the book already has is not added again.
    if (book->FindPointName(code.c_str()) != S_OK)
        book->AddPointName(code.c_str());
    // The count is taken once, before the first change. With three stations referring to the point
    // the call runs three times, and the loop ends even if a call changes nothing.
    for (int32_t n = book->GetStationCountReferring(uid); n > 0; --n)
        book->SetFirstStationReference(uid, code.c_str());
    for (int32_t n = book->GetMeasureCountReferring(uid); n > 0; --n)
        book->SetFirstMeasureReference(uid, code.c_str());
}
