/*
 * Keeps the cadastre state of one document in step with its three drawings, found by name:
 * Libretto, EstrattoDiMappa and Proposta. View switching, temporary locking and fitting change the
 * drawings' hidden and locked flags under an update lock, and CopySurveyBook rebuilds the proposal
 * from the survey through a command group handed to the document. LockDrawingsExcept records lock
 * states that RestoreDrawingsLock later puts back by list index, so the two calls belong together.
 * SaveReportData and LoadReportData carry the user fields, the table cells and the orientation
 * through one stream, read in the same order as it is written. Records in the 91-byte layout pass
 * through ConvertOldOrientationRecord first, so that a single check accepts or refuses both
 * layouts.
 */
#include "cadastre/CatastoObject.h"

#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/CopySelOptions.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/StreamItems.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/strings/Cp1252.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QWidget>

#include <cstring>

namespace {

QString Name(const char* n)
{
    return QString::fromLatin1(n);
}

// A null manager, an unknown name and an object of another class all give null, so callers can
// pass on an unchecked manager and test the result alone.
CDrawing* FindDrawing(CCadManager* m, const char* name)
{
    return m ? dynamic_cast<CDrawing*>(m->GetObjectByName(Name(name), EObjectList::Drawings)) : nullptr;
}

CDrawing* NewDrawing(CCadManager* m, const char* name)
{
    auto* d = new CDrawing(m, 6);
    d->AutoCreateEUID();
    d->SetName(Name(name));
    return d;
}

// The type test must come first: the static_cast is valid for point entities only. A UID of 0
// means the point has no link.
bool HasFieldBookLink(const CCadEntity* e)
{
    return e->GetObjectID() == ECadObjType::Point && static_cast<const CEntityPoint*>(e)->GetFieldBookUID() != 0;
}

// The smallest entry the loader accepts as possible: two strings at 4 bytes each plus the integers
// between them, 20 bytes for a user field and 24 for a table cell. The counts read from the stream
// are checked against these, so a new field in an entry has to be added here too.
constexpr int kUserFieldMinBytes = 4 + 3 * 4 + 4;
constexpr int kTableCellMinBytes = 4 + 4 * 4 + 4;
constexpr uint32_t kOrientationRecordSize = 308;
constexpr int kOldOrientationRecordSize = 91;

} // namespace

// Text longer than the width is not cut. With width 4 and "|", "AB" becomes "AB", two blanks and
// "|", while "ABCDE" becomes "ABCDE|".
QString PadRightAndAppendChar(const QString& text, int width, QChar character)
{
    QString out = text;
    if (out.size() < width)
        out += QString(width - out.size(), u' ');
    out += character;
    return out;
}

// Builds the new record by moving byte ranges of the old one to their new offsets; bytes without a
// source stay zero. Input that is too short gives an all-zero record, whose size field of 0 makes
// LoadReportData refuse it.
QByteArray ConvertOldOrientationRecord(const QByteArray& old)
{
    QByteArray rec(kOrientationRecordSize, '\0');
    if (old.size() < kOldOrientationRecordSize)
        return rec;
    auto put32 = [&](int at, uint32_t v) { std::memcpy(rec.data() + at, &v, 4); };
    auto copy = [&](int from, int width, int to) {
        std::memcpy(rec.data() + to, old.constData() + from, size_t(width));
    };
    // The record starts with its own size, which LoadReportData compares with 308 before it hands
    // the record on.
    put32(0, kOrientationRecordSize);
    const bool withScale = old[56] != 0;
    const bool anisotropic = old[57] != 0;
    const bool third = old[74] != 0;
    // The three old flag bytes become one kind number and one bit mask. With scale and anisotropic
    // set and the third clear, the kind is 16 and the mask 1 + 2 = 3. Without scale the kind is 14
    // whatever the anisotropic flag says, though that flag still sets its bit.
    put32(12, !withScale ? 14u : (anisotropic ? 16u : 15u));
    rec[52] = char((withScale ? 1 : 0) | (anisotropic ? 2 : 0) | (third ? 4 : 0));
    copy(0, 8, 56);
    copy(8, 16, 64);
    copy(24, 32, 80);
    // The same 16 old bytes fill two neighbouring ranges of the new record, 16 to 31 and 32 to 47.
    copy(58, 16, 16);
    copy(58, 16, 32);
    copy(75, 16, 112);
    return rec;
}

// A document that already has a "Proposta" drawing is taken to have passed the earlier steps, so
// all three workflow flags start set. No orientation object is made here, so m_bOriented can be
// true while GetOrientation gives null.
CCatastoObject::CCatastoObject(CDocument* document) : m_Document(document)
{
    if (m_Document && FindDrawing(m_Document->GetCadManager(), kDrawingProposta))
        m_bOriented = m_bAdapted = m_bHasProposal = true;
}

CCatastoObject::~CCatastoObject() = default;

// The list is made on first request, so calling this also turns HasUserFields true. The object
// keeps ownership of the list.
TUserFieldList* CCatastoObject::GetUserFields()
{
    if (!m_UserFields)
        m_UserFields = std::make_unique<TUserFieldList>();
    return m_UserFields.get();
}

TTableCellList* CCatastoObject::GetTableCells()
{
    if (!m_TableCells)
        m_TableCells = std::make_unique<TTableCellList>();
    return m_TableCells.get();
}

// Empties the lists but keeps the list objects, so pointers from GetUserFields and GetTableCells
// stay valid and the Has methods keep their answer. The orientation is not touched.
void CCatastoObject::ClearReportData()
{
    if (m_UserFields)
        m_UserFields->Clear();
    if (m_TableCells)
        m_TableCells->Clear();
}

void CCatastoObject::SetOrientation(std::unique_ptr<CStandardRotoTraslaObj> orientation)
{
    m_Orientation = std::move(orientation);
}

// Without the map extract drawing both answers are false, even if linked points exist. Otherwise
// one walk over the entities serves both questions and stops as soon as both are true.
void CCatastoObject::GetSurveyState(bool& hasMapExtract, bool& hasFieldBookData) const
{
    hasMapExtract = hasFieldBookData = false;
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    CDrawing* extract = FindDrawing(m, kDrawingEstratto);
    if (!extract)
        return;
    for (CCadEntity* e = m->FirstEntityObj(); e && !(hasMapExtract && hasFieldBookData); e = m->NextEntityObj(e)) {
        if (e->GetDrawing() == extract)
            hasMapExtract = true;
        if (HasFieldBookLink(e))
            hasFieldBookData = true;
    }
}

// Hidden and locked go together: a drawing that is shown is also unlocked, whatever its lock was
// before.
void CCatastoObject::ShowDrawing(CDrawing* drawing, bool show)
{
    if (!drawing)
        return;
    drawing->SetHidden(!show);
    drawing->SetLocked(!show);
}

CDrawing* CCatastoObject::GetDrawing(const char* name) const
{
    return FindDrawing(m_Document ? m_Document->GetCadManager() : nullptr, name);
}

// A mode outside 1 to 6 leaves the drawings as they are but still repaints, runs the schema
// toggles and returns the proposal. Missing drawings are skipped by ShowDrawing.
CDrawing* CCatastoObject::SetViewMode(int mode)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return nullptr;
    CDrawing* libretto = FindDrawing(m, kDrawingLibretto);
    CDrawing* estratto = FindDrawing(m, kDrawingEstratto);
    CDrawing* proposta = FindDrawing(m, kDrawingProposta);
    // Libretto, EstrattoDiMappa, Proposta shown in each mode.
    static constexpr bool kModes[6][3] = {{true, false, false}, {false, true, true}, {false, true, false},
                                          {false, false, true}, {true, true, false}, {true, true, true}};
    {
        // The inner block releases the update lock before the views are invalidated and repainted
        // below.
        TUpdateLock lock(m);
        // Modes count from 1 and table rows from 0: mode 2 reads row 1, which hides Libretto and
        // shows the other two.
        if (mode >= 1 && mode <= 6) {
            ShowDrawing(libretto, kModes[mode - 1][0]);
            ShowDrawing(estratto, kModes[mode - 1][1]);
            ShowDrawing(proposta, kModes[mode - 1][2]);
        }
    }
    m->InvalidateAllView();
    m->DoRepaint();
    ToggleFieldBookSchemas();
    return proposta;
}

// Does nothing when no command hook is set. The order survey, pf, survey, pf gives each toggle an
// even number of runs, so that neither schema ends up switched over; dropping one entry would
// leave it changed.
void CCatastoObject::ToggleFieldBookSchemas()
{
    // The field-book module redraws its schema views on each toggle pair.
    if (const auto& run = DocumentHooks().ExecuteCommandByName) {
        QObject* mainWindow = TMainWndLink::Instance() ? TMainWndLink::Instance()->MainForm() : nullptr;
        for (const char* name : {"xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle",
                                 "xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle"})
            run(mainWindow, Name(name));
    }
}

// Remembers each drawing's lock, then locks all but the named one, which is unlocked even if it
// was locked before. A second call before RestoreDrawingsLock would replace the remembered states
// with the locks set by the first. If no name matches, every drawing ends up locked.
void CCatastoObject::LockDrawingsExcept(const QString& name)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    m_LockStates.clear();
    TUpdateLock lock(m);
    const int count = m->GetObjectCount(EObjectList::Drawings);
    // One slot per list position, including positions that hold no CDrawing, so that the index
    // alone finds the state again.
    m_LockStates.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto* d = dynamic_cast<CDrawing*>(m->GetObjectPtr(EObjectList::Drawings, i));
        if (!d)
            continue;
        m_LockStates[size_t(i)] = d->IsLocked() ? 1 : 0;
        d->SetLocked(QString::compare(d->GetName(), name, Qt::CaseInsensitive) != 0);
    }
}

// States are matched by position, so the drawing list must keep its order between the two calls.
// Clearing them at the end makes a repeated call do nothing.
void CCatastoObject::RestoreDrawingsLock()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (m_LockStates.empty() || !m)
        return;
    {
        TUpdateLock lock(m);
        // The list may have grown or shrunk since the states were taken; the smaller count keeps
        // both indexes in range, and drawings appended later keep their present lock.
        const int count = std::min<int>(int(m_LockStates.size()), m->GetObjectCount(EObjectList::Drawings));
        for (int i = 0; i < count; ++i)
            if (auto* d = dynamic_cast<CDrawing*>(m->GetObjectPtr(EObjectList::Drawings, i)))
                d->SetLocked(m_LockStates[size_t(i)] != 0);
    }
    m_LockStates.clear();
}

// Hides every drawing but the named one, so that FitAll measures that one alone, then puts each
// hidden flag back. All of it happens under one update lock.
void CCatastoObject::FitViewToDrawing(CGCadView* view, const QString& name)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!view || !m)
        return;
    TUpdateLock lock(m);
    std::vector<std::pair<CDrawing*, bool>> hidden;
    const int count = m->GetObjectCount(EObjectList::Drawings);
    for (int i = 0; i < count; ++i)
        if (auto* d = dynamic_cast<CDrawing*>(m->GetObjectPtr(EObjectList::Drawings, i))) {
            // The flag is stored before it is overwritten on the next line.
            hidden.emplace_back(d, d->IsHidden());
            d->SetHidden(QString::compare(d->GetName(), name, Qt::CaseInsensitive) != 0);
        }
    view->FitAll(10, 10);
    for (const auto& [d, h] : hidden)
        d->SetHidden(h);
}

// Works in a fixed order: delete the old proposal's entities, move linked points from drawing zero
// to Libretto, copy Libretto's polylines and linked points to Proposta, then put the copied labels
// on their own layers. Deletion and copying both act on the document's selection, so it is cleared
// before each step that builds a new one.
void CCatastoObject::CopySurveyBook()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    m->LockUpdate();
    CDrawing* proposta = FindDrawing(m, kDrawingProposta);
    CDrawing* zero = m->GetDrawingZero();
    CDrawing* libretto = FindDrawing(m, kDrawingLibretto);
    // The destructor hides and locks Libretto and releases the update lock however the function
    // ends. It looks the drawing up again because Libretto may not exist yet at this point. Being
    // declared before the command group, it runs after the group pointer is gone.
    struct TFinish {
        CCadManager* m;
        ~TFinish()
        {
            if (CDrawing* l = FindDrawing(m, kDrawingLibretto))
                CCatastoObject::ShowDrawing(l, false);
            m->UnlockUpdate();
        }
    } finish{m};

    // Anything the user had selected would otherwise be deleted together with the old proposal.
    m->UnselectAllEntity();
    // Children run as they are added: the label moves below need the copies to exist.
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd,
                                                          QStringLiteral("Catasto copia libretto"));
    if (!libretto)
        libretto = NewDrawing(m, kDrawingLibretto);
    if (proposta) {
        int selected = 0;
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
            if (e->GetDrawing() == proposta) {
                e->SetSelected(true, false);
                ++selected;
            }
        // An empty proposal adds no delete command to the group.
        if (selected > 0) {
            auto nested = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, QString());
            m_Document->DeleteSelection(nested.get());
            // The group takes the nested commands over, hence the release.
            group->Add(nested.release());
        }
    } else {
        proposta = NewDrawing(m, kDrawingProposta);
    }

    m->UnselectAllEntity();
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        // An entity without a drawing counts as lying on drawing zero.
        const bool onZero = !e->GetDrawing() || e->GetDrawing() == zero;
        if (!onZero || !HasFieldBookLink(e))
            continue;
        // Labels are entities with a drawing of their own, so they have to be moved along with
        // their point.
        e->SetDrawing(libretto);
        for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
            t->SetDrawing(libretto);
    }

    m->UnselectAllEntity();
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetDrawing() != libretto)
            continue;
        // Polylines are taken whether linked or not, points only with a field-book link.
        if (e->GetObjectID() == ECadObjType::PLine) {
            e->SetSelected(true, false);
        } else if (HasFieldBookLink(e)) {
            e->SetSelected(true, false);
            for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
                t->SetSelected(true, false);
        }
    }
    // The copies go to Proposta without arcs or images, and codes are kept.
    SCopySelOptions options;
    options.Arcs = false;
    options.Images = false;
    options.KeepCodes = true;
    options.Drawing = proposta;
    m_Document->CopySelectionToDrawing(group.get(), options);

    CLayer* pointLabels = m_Document->GetOrCreateLayer(QStringLiteral("PROPOSTA_LabelPunti"), nullptr);
    CLayer* figureLabels = m_Document->GetOrCreateLayer(QStringLiteral("PROPOSTA_LabelFigure"), nullptr);
    // If either layer could not be had, no label is moved at all.
    if (pointLabels && figureLabels) {
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
            if (e->GetDrawing() != proposta)
                continue;
            // Labels of points and of polylines get different layers. Other entities give a null
            // target, which makes the label loop below run zero times.
            CLayer* target = e->GetObjectID() == ECadObjType::Point   ? pointLabels
                             : e->GetObjectID() == ECadObjType::PLine ? figureLabels
                                                                      : nullptr;
            for (CEntityText* t = target ? e->GetFirstLabel() : nullptr; t; t = e->GetNextLabel(t))
                group->Add(MakeUndoPropertyEUID(m, 10, t, target->GetEUID()));
        }
    }
    // Ownership of the whole group passes to the document here.
    m_Document->AddCommand(group.release());
}

// Writes version 4, the user fields, the table cells, then a flag and, if it is true, the
// orientation record. A change in this order or in an entry needs a new version number and a
// matching branch in LoadReportData.
int32_t CCatastoObject::SaveReportData(IStream* stream)
{
    _WriteINTEGER(stream, 4);
    if (m_UserFields) {
        _WriteINTEGER(stream, m_UserFields->Count());
        for (int i = 0; i < m_UserFields->Count(); ++i) {
            const auto& e = m_UserFields->At(i);
            // An entry may hold no record; it is written as zeros and an empty text, so after
            // loading it has a record with default values.
            const SUserFiledData zero;
            const SUserFiledData& r = e.Record ? *e.Record : zero;
            _WriteSTRING(stream, QStringToCp1252(e.Key), false);
            _WriteINTEGER(stream, r.Value1);
            _WriteINTEGER(stream, r.Value2);
            _WriteINTEGER(stream, r.Value3);
            _WriteSTRING(stream, r.Text, false);
        }
    } else {
        // A list that was never made is written like an empty one. After loading, both lists exist
        // in either case.
        _WriteINTEGER(stream, 0);
    }
    if (m_TableCells) {
        _WriteINTEGER(stream, m_TableCells->Count());
        for (int i = 0; i < m_TableCells->Count(); ++i) {
            const auto& e = m_TableCells->At(i);
            const STableCellsData zero;
            const STableCellsData& r = e.Record ? *e.Record : zero;
            _WriteSTRING(stream, QStringToCp1252(e.Key), false);
            _WriteINTEGER(stream, r.Value1);
            _WriteINTEGER(stream, r.Value2);
            _WriteINTEGER(stream, r.Value3);
            _WriteINTEGER(stream, r.Value4);
            _WriteSTRING(stream, r.Text, false);
        }
    } else {
        _WriteINTEGER(stream, 0);
    }
    GfxRotoTransStreamableCoeffs params;
    // The size is set before the solver fills the structure, and the loader checks it again.
    params.size = kOrientationRecordSize;
    // An orientation that holds no solution has nothing to give back on load.
    if (m_bOriented && m_Orientation && m_Orientation->GetSolverParams(&params)) {
        _WriteBool(stream, true);
        _WriteBLOB(stream, &params, kOrientationRecordSize);
    } else {
        _WriteBool(stream, false);
    }
    return 0;
}

int32_t CCatastoObject::LoadReportData(IStream* stream)
{
    int32_t version = 0;
    // An unknown version is refused before anything is cleared, so the data held so far survives.
    if (FAILED(_ReadINTEGER(stream, version)) || version < 1 || version > 4)
        return 1;
    const bool flag = version > 1;
    ClearReportData();
    TUserFieldList* users = GetUserFields();
    TTableCellList* cells = GetTableCells();

    // A count the bytes left cannot hold is corrupt; the entries that are there are still read,
    // and the first failed read ends the load.
    int32_t count = 0;
    if (FAILED(_ReadINTEGER(stream, count)))
        return 1;
    // With 100 bytes left at most 5 user fields fit, so a count of 6 is corrupt. A negative count
    // is tested first, because the cast would turn it into a huge number; the loop then runs zero
    // times.
    bool corrupt = count < 0 || uint64_t(count) > StreamBytesLeft(stream) / kUserFieldMinBytes;
    for (int32_t i = 0; i < count; ++i) {
        QByteArray key;
        auto r = std::make_unique<SUserFiledData>();
        if (FAILED(_ReadSTRING(stream, key, flag)) || FAILED(_ReadINTEGER(stream, r->Value1)) ||
            FAILED(_ReadINTEGER(stream, r->Value2)) || FAILED(_ReadINTEGER(stream, r->Value3)) ||
            FAILED(_ReadSTRING(stream, r->Text, flag)))
            return 1;
        // For keys equal without case the first entry stays and the later one is dropped, without
        // failing the load.
        users->Add(QStringFromCp1252(key), std::move(r));
    }
    // After a corrupt count the stream position no longer means anything, so the table cells are
    // not tried.
    if (corrupt || FAILED(_ReadINTEGER(stream, count)))
        return 1;
    corrupt = count < 0 || uint64_t(count) > StreamBytesLeft(stream) / kTableCellMinBytes;
    for (int32_t i = 0; i < count; ++i) {
        QByteArray key;
        auto r = std::make_unique<STableCellsData>();
        if (FAILED(_ReadSTRING(stream, key, flag)) || FAILED(_ReadINTEGER(stream, r->Value1)) ||
            FAILED(_ReadINTEGER(stream, r->Value2)) || FAILED(_ReadINTEGER(stream, r->Value3)) ||
            FAILED(_ReadINTEGER(stream, r->Value4)) || FAILED(_ReadSTRING(stream, r->Text, flag)))
            return 1;
        cells->Add(QStringFromCp1252(key), std::move(r));
    }
    if (corrupt)
        return 1;
    // Versions 1 and 2 end after the two lists.
    if (version <= 2)
        return 0;
    bool oriented = false;
    if (FAILED(_ReadBool(stream, oriented)))
        return 1;
    if (!oriented)
        return 0;

    QByteArray record;
    // Version 4 holds the 308-byte record as a blob, version 3 the 91 bytes raw. Any read failure
    // leaves the record empty, so the size test below handles both versions.
    if (version == 4) {
        if (FAILED(_ReadBLOB(stream, record)))
            record.clear();
    } else {
        record.resize(kOldOrientationRecordSize);
        uint32_t got = 0;
        if (StreamBytesLeft(stream) < uint64_t(kOldOrientationRecordSize) ||
            FAILED(stream->Read(record.data(), kOldOrientationRecordSize, &got)) || got != kOldOrientationRecordSize)
            record.clear();
        else
            record = ConvertOldOrientationRecord(record);
    }
    // Only an orientation that takes its record counts: a refused one would leave "oriented"
    // set over a transformation that does nothing.
    auto orientation = std::make_unique<CStandardRotoTraslaObj>();
    GfxRotoTransStreamableCoeffs params;
    if (record.size() != int(kOrientationRecordSize)) {
        m_bOriented = false;
        return 1;
    }
    std::memcpy(&params, record.constData(), kOrientationRecordSize);
    if (params.size != kOrientationRecordSize || !orientation->SetSolverParams(&params)) {
        m_bOriented = false;
        return 1;
    }
    // The orientation held before is replaced only now, after the new one has accepted its record.
    m_Orientation = std::move(orientation);
    m_bOriented = true;
    return 0;
}
