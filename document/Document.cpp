/*
 * Holds a document's CAD manager, undo history, live lists, registered windows and contour styles
 * together, and carries out selection, undo and irreversible changes on them. A command passes
 * through AddCommand into the open group, if there is one, or straight into the undo list; a
 * refused command leads to one message box naming the failures. Undo and redo step that list under
 * an update lock. CreateCadManager must run before the drawing can be used, and until then most
 * operations do nothing or answer as for an empty drawing. The modified state follows from a flag
 * and from the undo list together, so clearing the history has to set the flag.
 */
#include "document/Document.h"
#include "platform/cadengine/GCadView.h"

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/GemraCadManager.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {
// The owner must not be null: a free text has no parent and would then pass as a label.
bool IsLabelOf(const CCadEntity* maybeLabel, const CCadEntity* owner)
{
    const auto* t = dynamic_cast<const CEntityText*>(maybeLabel);
    return t && t->GetParent() == owner;
}
} // namespace

CDocument::CDocument(CDriversManager* drivers, CB3DProject* project, CBrvNoManager* numbers, int32_t kind)
    : m_Kind(kind), m_UndoList(std::make_unique<TCommandList>()), m_Drivers(drivers), m_Project(project),
      m_NumberManager(numbers)
{
    m_UndoList->SetMaxUndo(MaxUndoSteps);
    m_UndoList->SetMaxRedo(MaxRedoSteps);
    m_FilePath = LoadLangString(1015);
    // The project's cursor kind is handed over by the project when it makes its windows; a
    // document on its own draws the cross.
    Settings.GraphCursor = 1;
    // Index lines start out in palette colour 1 and 0.6 mm thick, against colour 7 and 0.3 mm for
    // the ordinary ones.
    m_IndexContour.Color = tagCOLORSTRUCT::Palette(1);
    m_IndexContour.PenThick = 0.0006;
}

CDocument::~CDocument()
{
    m_Windows.clear();
    // The open group is dropped without Abandon, and it goes with the history while the manager
    // still exists, since commands may refer to the manager's objects.
    m_OpenGroup.reset();
    m_UndoList.reset();
    // The lists hear the manager's removal and let go of it; they may outlive it.
    SetCadManager(nullptr);
    m_GemraCadManager.reset();
    m_PointList.reset();
    m_EntityList.reset();
}

// A second call changes nothing. The document owns the manager it makes here, and SetCadManager
// makes it the one the other methods work on.
void CDocument::CreateCadManager(QObject* owner)
{
    if (m_GemraCadManager)
        return;
    m_GemraCadManager = std::make_unique<CGemraCadManager>(this, owner);
    CCadManager* m = m_GemraCadManager.get();
    SetCadManager(m);

    CBaseEntity* brush = m->FindEntityByEUID(gcEUID_BRUSH_NONBUILDING);
    // An object of another type may sit under this EUID. Its EUID is then not taken; 0 is stored
    // and the selected brush is used at drawing time.
    const bool brushOk = brush && brush->GetObjectID() == ECadObjType::BrushSymbol;
    for (SContourStyle* s : {&m_OrdinaryContour, &m_IndexContour}) {
        s->BrushSymbolEUID = brushOk ? brush->GetEUID() : 0;
        s->PenSymbolEUID = m->GetPenSymbolSelected() ? m->GetPenSymbolSelected()->GetEUID() : 0;
        s->LayerEUID = m->GetLayerSelected() ? m->GetLayerSelected()->GetEUID() : 0;
    }
    // The engine's own layer of the EUID becomes the document's system layer.
    if (CLayer* layer = GetSystemLayer())
        InitSystemLayer(layer);
}

// Used for the engine's own layer as well as for a newly made one, so both end up with the same
// look. The name comes from the language strings at the time of the call.
void CDocument::InitSystemLayer(CLayer* layer)
{
    layer->SetSystemCreateFlag(true);
    layer->SetName(LoadLangString(1016));
    layer->SetPenThick(100.0f);
    layer->SetColor(tagCOLORSTRUCT::Palette(1));
    layer->SetVisible(true);
    layer->SetFrozen(false);
}

// Although const, this may add a layer to the manager. Null comes back without a manager, or when
// the EUID is held by something that is not a layer.
CLayer* CDocument::GetSystemLayer() const
{
    CCadManager* m = m_GemraCadManager.get();
    if (!m)
        return nullptr;
    // The engine keeps a system layer under EUID 401 from its start; the document takes that one
    // over (a second layer could not get the EUID). A drawing loaded without one gets it again.
    CBaseEntity* held = m->FindEntityByEUID(gcEUID_SYSTEMLAYER);
    if (held)
        return held->GetObjectID() == ECadObjType::Layer ? static_cast<CLayer*>(held) : nullptr;
    auto* layer = new CLayer(m, 5);
    // The EUID is what the next call searches for; without it another layer would be made each
    // time.
    layer->SetEUID(gcEUID_SYSTEMLAYER);
    InitSystemLayer(layer);
    return layer;
}

namespace {
// The object of the EUID when it is of the type, else the fallback.
template <class T> T* TypedOr(const CCadManager* m, uint32_t euid, ECadObjType type, T* fallback)
{
    // The type is compared before the cast, so an EUID that now belongs to another kind of object
    // gives the fallback. An EUID of 0 skips the search.
    CBaseEntity* e = euid ? m->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == type ? static_cast<T*>(e) : fallback;
}
} // namespace

// Looked up again at each call, so a changed selection in the manager takes effect at once for a
// style whose EUID names no pen. Null is possible when the manager has no selected pen either.
CPenSymbol* CDocument::GetContourPenSymbol(bool index) const
{
    const CCadManager* m = m_GemraCadManager.get();
    const SContourStyle& s = index ? m_IndexContour : m_OrdinaryContour;
    return m ? TypedOr(m, s.PenSymbolEUID, ECadObjType::PenSymbol, m->GetPenSymbolSelected()) : nullptr;
}

CBrushSymbolBrevant* CDocument::GetContourBrushSymbol(bool index) const
{
    const CCadManager* m = m_GemraCadManager.get();
    const SContourStyle& s = index ? m_IndexContour : m_OrdinaryContour;
    return m ? TypedOr(m, s.BrushSymbolEUID, ECadObjType::BrushSymbol, m->GetBrushSymbolSelected()) : nullptr;
}

CLayer* CDocument::GetContourLayer(bool index) const
{
    const CCadManager* m = m_GemraCadManager.get();
    const SContourStyle& s = index ? m_IndexContour : m_OrdinaryContour;
    return m ? TypedOr(m, s.LayerEUID, ECadObjType::Layer, m->GetLayerSelected()) : nullptr;
}

// ---- modified state ----
bool CDocument::IsModified() const
{
    // With the flag unset, a document with one undo step counts as modified and, once that step is
    // undone, as unmodified again. Changes that leave no undo step need the flag.
    return m_Changed || !IsUndoEmpty();
}

HRESULT CDocument::SetModified()
{
    m_Changed = true;
    return S_OK;
}

// ---- windows ----
void CDocument::SaveViewFrame(const CGCadView* view)
{
    // The frame is kept here for this session's views and also handed to the project, which
    // RestoreViewFrame asks when the document has no frame of its own.
    if (!view)
        return;
    m_ViewFrame = view->GetFrameParams();
    m_ViewFrameValid = true;
    if (m_Project)
        m_Project->SetDocumentViewFrame(this, m_ViewFrame);
}

void CDocument::RestoreViewFrame(CGCadView* view)
{
    if (!view)
        return;
    SFrameParams frame;
    bool have = m_ViewFrameValid;
    if (have)
        frame = m_ViewFrame;
    else if (m_Project)
        have = m_Project->GetDocumentViewFrame(this, frame);
    // A frame the view refuses is treated like a missing one: the whole drawing is fitted instead.
    if (have && view->SetFrameParams(frame))
        return;
    view->FitAll(10, 10);
}

void CDocument::AddWindow(QObject* window)
{
    if (!window)
        return;
    // A window is registered once, however often it is added, so NotifyWindows posts it a single
    // message.
    for (const auto& w : m_Windows)
        if (w.data() == window)
            return;
    m_Windows.emplace_back(window);
}

void CDocument::RemoveWindow(QObject* window)
{
    auto it = std::find_if(m_Windows.begin(), m_Windows.end(), [&](const auto& w) { return w.data() == window; });
    if (it != m_Windows.end())
        m_Windows.erase(it);
}

// The messages are posted, so the windows handle them after this call has returned, with the value
// of what as the last message parameter. An entry whose window is gone is passed over.
void CDocument::NotifyWindows(int what)
{
    for (const auto& w : m_Windows)
        if (w)
            PostMessage(w.data(), WM_DOCUMENT_CHANGED, 0, what);
    // The point and entity list windows show the drawing too (numbers in the current units and
    // decimals), yet only CAD windows register: they are reached through their lists.
    for (const CVirtualListEntity* list : {m_PointList.get(), m_EntityList.get()})
        if (QObject* owner = list ? list->GetOwnerWindow() : nullptr)
            PostMessage(owner, WM_DOCUMENT_CHANGED, 0, what);
}

// ---- live lists ----
CVirtualListEntity* CDocument::GetPointList()
{
    // The list is made on first request, with the manager the document has at that moment. The
    // pointer is good until FreePointList or the end of the document.
    if (!m_PointList)
        m_PointList = std::make_unique<CVirtualListEntity>(GetCadManager());
    return m_PointList.get();
}

void CDocument::FreePointList()
{
    m_PointList.reset();
}

CVirtualListEntity* CDocument::GetEntityList()
{
    if (!m_EntityList)
        m_EntityList = std::make_unique<CVirtualListEntity>(GetCadManager());
    return m_EntityList.get();
}

void CDocument::FreeEntityList()
{
    m_EntityList.reset();
}

// ---- selection ----
bool CDocument::IsSelectionEmpty() const
{
    // Without a manager the selection counts as empty, so callers need no test of their own.
    return !m_CadManager || !m_CadManager->FirstSelectEntityObj();
}

int CDocument::GetSelEntityCount() const
{
    return m_CadManager ? m_CadManager->GetSelEntityCount() : 0;
}

void CDocument::SelectAll()
{
    if (!m_CadManager)
        return;
    TUpdateLock lock(m_CadManager);
    m_CadManager->SelectAllEntity(m_SelFilter);
}

void CDocument::UnselectAll()
{
    if (!m_CadManager)
        return;
    TUpdateLock lock(m_CadManager);
    m_CadManager->UnselectAllEntity();
}

// The entities are added to the present selection, and the selection filter is not consulted. For
// five ids of which one is unknown, the result is 4 and missing becomes 1; without a manager they
// are all missing. An id given twice counts twice.
int CDocument::SelectEnumeratedEntities(const std::vector<gcUNIQUEID>& ids, int* missing)
{
    int found = 0;
    if (m_CadManager) {
        // One lock spans the whole loop, so the drawing is not released for repainting between two
        // entities.
        TUpdateLock lock(m_CadManager);
        for (gcUNIQUEID uid : ids)
            if (CCadEntity* e = m_CadManager->FindEntityByUniqueID(uid)) {
                e->SetSelected(true, true);
                ++found;
            }
    }
    if (missing)
        *missing = int(ids.size()) - found;
    return found;
}

void CDocument::InvertSelection()
{
    if (!m_CadManager)
        return;
    TUpdateLock lock(m_CadManager);
    m_CadManager->InvertSelection(m_SelFilter);
}

// True means that no differing value was found. That includes an empty selection and one where no
// entity has the property, and out is then left cleared. On false, out holds the reference's
// value, which must not be taken for a common one.
bool CDocument::GetSelCommonProperty(int32_t id, SPropertyValue& out) const
{
    out.Clear();
    if (!m_CadManager)
        return true;
    CCadEntity* ref = m_CadManager->FirstSelectEntityObj();
    // The first entity that has the property becomes the reference; entities without it do not
    // count against the rest.
    for (; ref; ref = m_CadManager->NextSelectEntityObj(ref))
        if (ref->GetProperty(id, out))
            break;
    if (!ref)
        return true;
    for (CCadEntity* e = m_CadManager->NextSelectEntityObj(ref); e; e = m_CadManager->NextSelectEntityObj(e)) {
        SPropertyValue v;
        if (!e->GetProperty(id, v) || v.Compare(out))
            continue;
        // If a label with value 1 comes first and then its owner with value 2, the reference moves
        // to the owner and out becomes 2. A third entity with value 2 then still agrees.
        if (IsLabelOf(ref, e)) {
            // The reference was only a label: its owner's value stands.
            out = v;
            ref = e;
            continue;
        }
        // The other order: the owner is already the reference, so its label's differing value is
        // ignored.
        if (IsLabelOf(e, ref))
            continue;
        return false;
    }
    return true;
}

bool CDocument::IsSingleSelPLineOrArc() const
{
    if (!m_CadManager || m_CadManager->GetSelEntityCount() != 1)
        return false;
    CCadEntity* e = m_CadManager->FirstSelectEntityObj();
    if (!e)
        return false;
    // Guide lines are polylines too, so they have to be turned down here.
    if (auto* p = dynamic_cast<CEntityPLine*>(e))
        return !p->IsGuideLine();
    return e->GetObjectID() == ECadObjType::Arc;
}

void CDocument::SelectInsidePolygon(bool subtract, bool whollyInside)
{
    if (!m_CadManager)
        return;
    constexpr size_t MaxPolygons = 32;
    std::vector<CEntityPLine*> plines;
    std::vector<std::vector<T_POINT2D>> polygons;
    // The outlines are copied before anything is selected, because the calls below change the
    // selection this loop walks. The limit counts closed polylines; open ones do not use it up.
    for (CCadEntity* e = m_CadManager->FirstSelectEntityObjByType(EWalkClass::PLine); e && plines.size() < MaxPolygons;
         e = m_CadManager->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        auto* p = dynamic_cast<CEntityPLine*>(e);
        // An open polyline encloses nothing.
        if (!p || !p->IsClosed())
            continue;
        std::vector<T_POINT2D> pts;
        SVertex v;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
            pts.push_back(T_POINT2D{v.X, v.Y});
        plines.push_back(p);
        polygons.push_back(std::move(pts));
    }
    if (plines.empty())
        return;
    const SSelFilterRecord filter = m_SelFilter; // a copy: the selection may run code that changes it
    for (size_t i = 0; i < polygons.size(); ++i) {
        // The first outline is the area to select. With subtract the later ones are passed with
        // select false: for outlines A, B and C, what lies in B and C is taken out of what A
        // selected.
        const bool select = i == 0 || !subtract;
        m_CadManager->SelectEntityByRect(polygons[i].data(), int(polygons[i].size()), filter, select, whollyInside);
    }
    // The outlines themselves are selected again at the end, since a subtracting pass may have
    // dropped them.
    for (CEntityPLine* p : plines)
        p->SetSelected(true, true);
}

// Calls fn for every entity selected when the walk starts; fn may unselect any of them (the
// walk works on a copy of the selection, so unselecting one further on does not end it).
template <class Fn> static void ForEachSelected(CCadManager& m, Fn fn)
{
    // The copy holds plain pointers, so fn may change the selection but must not delete an entity
    // that is still to come.
    std::vector<CCadEntity*> selected;
    selected.reserve(size_t(m.GetSelEntityCount()));
    for (CCadEntity* e = m.FirstSelectEntityObj(); e; e = m.NextSelectEntityObj(e))
        selected.push_back(e);
    for (CCadEntity* e : selected)
        fn(e);
}

void CDocument::SelectOnlyLabels()
{
    if (!m_CadManager)
        return;
    // A label keeps its place whatever its owner's place in the selection: owners go after.
    std::vector<CBaseEntity*> owners;
    // Free texts are unselected together with the other entities; a text stays only if it has a
    // parent.
    ForEachSelected(*m_CadManager, [&owners](CCadEntity* e) {
        auto* t = dynamic_cast<CEntityText*>(e);
        if (t && t->GetParent())
            owners.push_back(t->GetParent());
        else
            e->SetSelected(false, true);
    });
    // An owner appears here once for each of its selected labels, and the test stops it from being
    // unselected twice.
    for (CBaseEntity* owner : owners)
        if (owner->ISSelected())
            owner->SetSelected(false, true);
}

// Adds to the selection and does not clear it first. The walk covers the whole drawing and takes
// free texts as well as the labels reached through their owners.
void CDocument::SelectLabels()
{
    if (!m_CadManager)
        return;
    for (CCadEntity* e = m_CadManager->FirstEntityObj(); e; e = m_CadManager->NextEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::Text)
            e->SetSelected(true, false);
        for (CEntityText* l = e->GetFirstLabel(); l; l = e->GetNextLabel(l))
            l->SetSelected(true, false);
    }
}

void CDocument::ExcludeLabelsFromSelection()
{
    if (!m_CadManager)
        return;
    // Owners and free texts keep their place; only texts with a parent leave the selection.
    ForEachSelected(*m_CadManager, [](CCadEntity* e) {
        auto* t = dynamic_cast<CEntityText*>(e);
        if (t && t->GetParent())
            t->SetSelected(false, true);
    });
}

// ---- undo glue ----
QString CDocument::GetUndoName(int messageId) const
{
    // Inside an open group the step gets an empty name. A group without a name of its own joins
    // its children's names and leaves the empty ones out.
    return m_OpenGroup ? QString() : LoadLangString(messageId);
}

// Groups do not nest: while one is open, another call is ignored together with its name and
// runAtOnce, and the first EndCommandGroup closes the open one.
void CDocument::BeginCommandGroup(bool runAtOnce, const QString& name)
{
    if (m_OpenGroup)
        return;
    // With cpfExecuteOnAdd a child runs as soon as it is added; otherwise it runs with the whole
    // group in DoExecute.
    m_OpenGroup =
        std::make_unique<TCommandPerformerGroup>(runAtOnce ? (cpfDefault | cpfExecuteOnAdd) : cpfDefault, name);
}

void CDocument::EndCommandGroup()
{
    if (!m_OpenGroup)
        return;
    // The member is emptied before the list gets the group, so a command issued while the group
    // runs does not land in a group that is already closed. The pointer must not be used after
    // Add.
    TCommandPerformerGroup* group = m_OpenGroup.release();
    if (!m_UndoList) {
        delete group;
        return;
    }
    if (!m_UndoList->Add(group))
        ReportCommandFailures();
}

void CDocument::AbandonCommandGroup()
{
    // The group leaves the member first and is deleted at the end of this statement. It does not
    // reach the undo list, so no step remains for the changes it took back.
    if (std::unique_ptr<TCommandPerformerGroup> group = std::move(m_OpenGroup))
        group->Abandon();
}

void CDocument::EndCommandGroupIfNotEmpty()
{
    // A group without children is dropped, so the user does not get an undo step that does
    // nothing.
    if (m_OpenGroup && m_OpenGroup->GetCount() == 0) {
        m_OpenGroup.reset();
        return;
    }
    EndCommandGroup();
}

// Ownership passes in each branch: to the group, to the undo list, or to the delete below when
// there is neither. The caller must not touch the performer afterwards.
void CDocument::AddCommand(TCommandPerformer* performer)
{
    if (!performer)
        return;
    if (m_OpenGroup) {
        // A child that fails makes the whole group fail when it is committed: reported then.
        m_OpenGroup->Add(performer);
    } else if (m_UndoList) {
        if (!m_UndoList->Add(performer))
            ReportCommandFailures();
    } else {
        delete performer;
    }
}

// Callers make sure there is an undo list. The failures of one operation share a single box,
// separated by blank lines, and without failures no box appears.
void CDocument::ReportCommandFailures()
{
    QStringList texts;
    for (const TCommandFailure& f : m_UndoList->GetLastFailures()) {
        int id = 3110; // not done, nothing changed
        // The kind decides before Partial does: a failed undo gives 3112 whether partial or not,
        // while a partial failure of another kind gives 3111.
        if (f.Kind == TCommandFailure::Undo)
            id = 3112;
        else if (f.Kind == TCommandFailure::Redo)
            id = 3113;
        else if (f.Partial)
            id = 3111;
        texts << FormatLangString(id, f.Name).trimmed();
    }
    if (!texts.isEmpty())
        brvMsgBox(nullptr, texts.join(QStringLiteral("\n\n")), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONERROR);
}

void CDocument::ClearUndo()
{
    if (!m_UndoList)
        return;
    m_UndoList->Clear();
    // IsModified also goes by the number of undo steps; with the history gone, just the flag can
    // still show that the document was changed.
    m_Changed = true;
}

void CDocument::Undo()
{
    // An operation in progress in the manager's tracker gets the undo first. If it takes it, the
    // history is not stepped.
    if (!m_UndoList || !m_CadManager || m_CadManager->TrackerUndo())
        return;
    StepHistory(true);
}

void CDocument::Redo()
{
    if (!m_UndoList || !m_CadManager)
        return;
    StepHistory(false);
}

void CDocument::StepHistory(bool undo)
{
    // The destructor clears the flag on every way out, exceptions included. The object lives to
    // the end of the method, so the flag is still set while the failure box is open.
    struct TInUndo {
        bool& flag;
        explicit TInUndo(bool& f) : flag(f) { flag = true; }
        ~TInUndo() { flag = false; }
    } inUndo(m_InUndo);
    unsigned failed = 0;
    {
        TUpdateLock lock(m_CadManager);
        if (undo)
            m_UndoList->Undo(1, &failed);
        else
            m_UndoList->Redo(1, &failed);
    }
    // After the update lock: the drawing is repainted before the box shows.
    if (failed)
        ReportCommandFailures();
}

// The caption stays empty when there is no undo list.
QString CDocument::GetUndoCaption() const
{
    QString name;
    if (m_UndoList)
        m_UndoList->GetUndoName(name);
    return name;
}

QString CDocument::GetRedoCaption() const
{
    QString name;
    if (m_UndoList)
        m_UndoList->GetRedoName(name);
    return name;
}

bool CDocument::IsUndoEmpty() const
{
    // A missing undo list counts as an empty one, so IsModified then depends on the flag alone.
    return !m_UndoList || m_UndoList->GetUndoCount() == 0;
}

bool CDocument::IsRedoEmpty() const
{
    return !m_UndoList || m_UndoList->GetRedoCount() == 0;
}

int CDocument::GetUndoCount() const
{
    return m_UndoList ? int(m_UndoList->GetUndoCount()) : 0;
}

void CDocument::UnlockDrawingZero()
{
    if (!m_CadManager)
        return;
    // The drawing is made visible as well as unlocked.
    if (CDrawing* d = m_CadManager->GetDrawingZero()) {
        d->SetHidden(false);
        d->SetLocked(false);
    }
}

// ---- irreversible changes ----
bool CDocument::OnIrreversibleChangeAsk(bool ask)
{
    // The flag is set before the question, so it stays set even when the user answers no.
    m_Changed = true;
    if (IsUndoEmpty())
        return true;
    // Without ask the change is taken as agreed. The question comes up only when there are undo
    // steps to lose, and any answer but yes leaves the history as it is and returns false.
    bool go = true;
    if (ask)
        go = brvMsgBox(nullptr, LoadLangString(3100), QCoreApplication::applicationName(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (go)
        ClearUndo();
    return go;
}

int32_t CDocument::OnIrreversibleChange(int32_t ask)
{
    return OnIrreversibleChangeAsk(ask != 0) ? 1 : 0;
}

HRESULT CDocument::MarkIrreversibleChange()
{
    // Nothing is asked, so the history is dropped at once and the result carries no information.
    OnIrreversibleChangeAsk(false);
    return S_OK;
}

// ---- modules ----
HRESULT CDocument::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return S_OK;
}

// The out pointer must come in either null or holding a counted interface, because what it holds
// is released before the search starts.
HRESULT CDocument::GetModuleInterface(const char16_t* module, const GUID* iid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    if (auto* held = static_cast<IUnknown*>(*out)) {
        *out = nullptr;
        held->Release();
    }
    IUnknown* unknown = QueryModuleInterface(module ? QString::fromUtf16(module) : QString());
    if (!unknown)
        return E_NOINTERFACE;
    // The reference obtained from QueryModuleInterface passes to the caller here, so it is not
    // released.
    if (!iid || *iid == IUnknown::iid) {
        *out = unknown;
        return S_OK;
    }
    const HRESULT hr = unknown->QueryInterface(*iid, out);
    // On this path the caller gets the reference made by the inner query, so the one held here has
    // to be given back whether that query succeeded or not.
    unknown->Release();
    if (FAILED(hr)) {
        *out = nullptr;
        return hr;
    }
    // An object may report success and still leave the pointer null; callers are told that the
    // interface is not there.
    if (!*out)
        return E_NOINTERFACE;
    return hr;
}

// The smart reference receives the counted pointer directly. On failure an empty reference comes
// back, which callers have to test.
TSmartRef<IFBProject> CDocument::GetFieldBookProject()
{
    TSmartRef<IFBProject> project;
    if (FAILED(GetModuleInterface(u"Fldbk.Xmq", &IFBProject::iid, project.PutVoid())))
        return {};
    return project;
}

// ---- free helpers ----
bool TextMatches(bool wholeWords, const QString& text, const QString& pattern)
{
    const QString t = text.toUpper();
    const QString p = pattern.toUpper();
    // For a plain search an empty pattern is found in any text; with whole words it matches
    // nothing but an empty text.
    if (!wholeWords)
        return t.contains(p);
    if (t == p)
        return true;
    if (p.isEmpty())
        return false;
    // Only ASCII letters and digits belong to a word, so an underscore or an accented letter
    // counts as a word's edge. The range test also keeps the argument within what isalnum accepts.
    auto isWordChar = [](QChar c) { return c.unicode() < 128 && std::isalnum(int(c.unicode())); };
    qsizetype start = 0; // the remaining text begins here; its first character counts as a text start
    while (t.size() - start >= p.size()) {
        const qsizetype at = t.indexOf(p, start);
        if (at < 0)
            return false;
        const qsizetype end = at + p.size();
        // Looking for "P1" in "P12 P1", the hit at 0 fails because "2" follows. The search goes on
        // from 1 and finds the hit at 4, which has a space before it and the text's end after it.
        const bool startOk = at == start || !isWordChar(t[at - 1]);
        const bool endOk = end == t.size() || !isWordChar(t[end]);
        if (startOk && endOk)
            return true;
        start = at + 1;
    }
    return false;
}

// Compares the four pairs of end points in plan, without height. The largest double stands for no
// distance when a polyline is null or has no vertices, so a search for the nearest pair passes
// over it.
double PLineEndsMinDistance(const CEntityPLine* a, const CEntityPLine* b)
{
    if (!a || !b)
        return std::numeric_limits<double>::max();
    SVertex a0, a1, b0, b1;
    if (!a->FirstVertex(a0) || !a->LastVertex(a1) || !b->FirstVertex(b0) || !b->LastVertex(b1))
        return std::numeric_limits<double>::max();
    // For ends (0,0) and (10,0) against (13,4) and (20,0) the nearest pair is (10,0) and (13,4),
    // which gives 5.
    double best = std::numeric_limits<double>::max();
    for (const SVertex* u : {&a0, &a1})
        for (const SVertex* v : {&b0, &b1})
            best = std::min(best, lcCalcSqrtDistance(T_POINT2D{u->X, u->Y}, T_POINT2D{v->X, v->Y}));
    return best;
}
