// The command-state rules of the main window: one per command or group of commands, asked by
// every window's state refresh so that a command is enabled alike wherever it is offered. Each
// reads the engine's counters when asked; nothing is cached.

#include "mainwindow/BaseMainForm.h"

#include "CmdExecutors/CommandIds.h"
#include "app/XMQManager.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/cadengine/EntityTriangles.h"

namespace {

// A null document gives a null manager, which the counting helpers below turn into 0, so the rules
// built on them answer false without testing the document themselves.
CCadManager* Cad(CDocument* d)
{
    return d ? d->GetGemraCadManager() : nullptr;
}

int Sel(CDocument* d, ECadObjType t)
{
    CCadManager* m = Cad(d);
    return m ? m->GetSelCountByType(t) : 0;
}

int SelAll(CDocument* d)
{
    CCadManager* m = Cad(d);
    return m ? m->GetSelEntityCount() : 0;
}

int Count(CDocument* d, ECadObjType t)
{
    CCadManager* m = Cad(d);
    return m ? m->GetEntityCountByType(t) : 0;
}

int CountAll(CDocument* d)
{
    CCadManager* m = Cad(d);
    return m ? m->GetEntityCount() : 0;
}

// Not empty: the document has a CAD manager with a first selected entity.
bool HasSelection(CDocument* d)
{
    return Cad(d) && !d->IsSelectionEmpty();
}

CEntityTriangles* ActiveTin(CDocument* d)
{
    CCadManager* m = Cad(d);
    return m ? m->GetActiveTriangles() : nullptr;
}

bool ShownInCadWindow(CDocument* d)
{
    return d && d->GetWindowCount() > 0;
}

// A selection is enough, but so is a Triangles or PointCloud entity anywhere in the document. With
// nothing selected, one point cloud gives true, while a drawing of polylines alone gives false.
bool RotoTranslatable(CDocument* d)
{
    return HasSelection(d) || Count(d, ECadObjType::Triangles) > 0 || Count(d, ECadObjType::PointCloud) > 0;
}

} // namespace

bool TBaseMainForm::IsCmdEnabledClipboard(CDocument*, int32_t)
{
    return true;
}

// Selecting all and inverting need entities but no selection; only clearing needs one. An id
// outside these three gives false.
bool TBaseMainForm::IsCmdEnabledSelect(CDocument* d, int32_t id)
{
    switch (id) {
    case cmdEditSelectAll:
    case cmdEditSelectInvert:
        return CountAll(d) > 0;
    case cmdEditSelectNone:
        return HasSelection(d);
    default:
        return false;
    }
}

// Both conditions must hold: with m_PropertiesAllowed off, a selection does not enable the
// command. The widget and the last argument are not read.
bool TBaseMainForm::IsCmdEnabledProperties(QWidget*, CDocument* d, void*)
{
    // The CAD window's tracker test arrives with the CAD windows; the selection rule holds.
    return m_PropertiesAllowed && HasSelection(d);
}

// The tracker is only tested for null here. A non-null one enables the command without a
// selection, provided the document has a CAD manager.
bool TBaseMainForm::IsCmdEnabledDelete(CDocument* d, void* tracker)
{
    return HasSelection(d) || (Cad(d) && tracker);
}

// Exactly one polyline must be selected: none or two give false, though entities of other types
// may be selected with it.
bool TBaseMainForm::IsCmdEnabledVertexList(CDocument* d)
{
    return Sel(d, ECadObjType::PLine) == 1;
}

bool TBaseMainForm::IsCmdEnabledInvertVertices(CDocument* d)
{
    return Sel(d, ECadObjType::PLine) > 0;
}

bool TBaseMainForm::IsCmdEnabledSelectOnlyLabels(CDocument* d)
{
    return Sel(d, ECadObjType::Text) > 0;
}

bool TBaseMainForm::IsCmdEnabledExcludeLabels(CDocument* d)
{
    return Sel(d, ECadObjType::Text) > 0;
}

bool TBaseMainForm::IsCmdEnabledGroup(CDocument* d)
{
    return SelAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledUngroup(CDocument* d)
{
    return Sel(d, ECadObjType::Group) > 0;
}

bool TBaseMainForm::IsCmdEnabledFind(CDocument* d)
{
    return CountAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledSelectLabels(CDocument* d)
{
    return CountAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledSelectByRules(CDocument* d)
{
    return CountAll(d) > 0;
}

// 3300 and 3301 need exactly one selected entity, 3302 and 3303 at least one. With three selected,
// only the second pair is enabled.
bool TBaseMainForm::IsCmdEnabledZOrder(int32_t id, CDocument* d)
{
    switch (id) {
    case 3300:
    case 3301:
        return SelAll(d) == 1;
    case 3302:
    case 3303:
        return SelAll(d) > 0;
    default:
        return false;
    }
}

// Only 3400 looks at the document. 3401 and 3402 depend on the drivers manager, whose null test
// comes first, so they can be enabled with no document open.
bool TBaseMainForm::IsCmdEnabledSymbol(int32_t id, CDocument* d)
{
    switch (id) {
    case 3400:
        return HasSelection(d);
    case 3401:
        return m_DriversManager && m_DriversManager->CanLoadSymbols();
    case 3402:
        return m_DriversManager && m_DriversManager->CanSaveSymbols();
    default:
        return false;
    }
}

bool TBaseMainForm::IsCmdEnabledTranslate(CDocument* d)
{
    return HasSelection(d);
}

bool TBaseMainForm::IsCmdEnabledCopyRect(CDocument* d)
{
    return HasSelection(d);
}

bool TBaseMainForm::IsCmdEnabledCopyRadial(CDocument* d)
{
    return HasSelection(d);
}

bool TBaseMainForm::IsCmdEnabledAddLabel(CDocument* d)
{
    return HasSelection(d);
}

bool TBaseMainForm::IsCmdEnabledOffset(CDocument* d)
{
    const int all = SelAll(d);
    // The sum equals the total only when nothing but polylines and arcs is selected: two polylines
    // and an arc give 3 against 3, and adding a text gives 4 against 3. The test for zero is
    // needed because an empty selection would match as 0 against 0.
    return all > 0 && all == Sel(d, ECadObjType::PLine) + Sel(d, ECadObjType::Arc);
}

bool TBaseMainForm::IsCmdEnabledRotoTranslate(CDocument* d)
{
    return RotoTranslatable(d);
}

bool TBaseMainForm::IsCmdEnabledRotoTranslateByParams(CDocument* d)
{
    return RotoTranslatable(d);
}

bool TBaseMainForm::IsCmdEnabledRotoTranslate3D(CDocument* d)
{
    return RotoTranslatable(d);
}

bool TBaseMainForm::IsCmdEnabledRenameCodes(CDocument* d)
{
    return SelAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledSlopeBarbs(CDocument* d)
{
    return Sel(d, ECadObjType::PLine) == 2;
}

bool TBaseMainForm::IsCmdEnabledTinProperties(CDocument* d)
{
    return ActiveTin(d) != nullptr;
}

bool TBaseMainForm::IsCmdEnabledTinNew(CDocument* d)
{
    return Cad(d) && ShownInCadWindow(d);
}

bool TBaseMainForm::IsCmdEnabledTinDelete(CDocument* d)
{
    return ActiveTin(d) != nullptr;
}

bool TBaseMainForm::IsCmdEnabledTinTriangulate(CDocument* d)
{
    return ShownInCadWindow(d) && HasSelection(d);
}

bool TBaseMainForm::IsCmdEnabledTinRebuild(CDocument* d)
{
    CEntityTriangles* tin = ActiveTin(d);
    if (!ShownInCadWindow(d) || !tin)
        return false;
    if (HasSelection(d))
        return true;
    // Reached only with nothing selected: the rebuild then needs source entities recorded in the
    // triangles, and a null list counts as none.
    const std::vector<gcUNIQUEID>* sources = tin->GetListOfSourceEntityIDs(false);
    return sources && !sources->empty();
}

// Fast drawing is the state behind this mode; while it is on, the three modes below report
// disabled and unchecked. Both outputs are cleared first, so without active triangles the caller
// gets false for each.
void TBaseMainForm::GetTinViewModeHull(CDocument* d, bool& enabled, bool& checked)
{
    enabled = checked = false;
    if (CEntityTriangles* tin = ActiveTin(d)) {
        enabled = true;
        checked = tin->GetFastDraw();
    }
}

// The hide-edges setting counts only while fast drawing is off. With both on, the result is
// disabled and unchecked, though the setting itself stays as it was.
void TBaseMainForm::GetTinViewModeNoEdges(CDocument* d, bool& enabled, bool& checked)
{
    enabled = checked = false;
    if (CEntityTriangles* tin = ActiveTin(d)) {
        enabled = !tin->GetFastDraw();
        checked = tin->GetHideEdges() && !tin->GetFastDraw();
    }
}

void TBaseMainForm::GetTinViewModeConstraints(CDocument* d, bool& enabled, bool& checked)
{
    enabled = checked = false;
    if (CEntityTriangles* tin = ActiveTin(d)) {
        enabled = !tin->GetFastDraw();
        checked = tin->GetHiliteConstraints() && !tin->GetFastDraw();
    }
}

void TBaseMainForm::GetTinViewModeShaded(CDocument* d, bool& enabled, bool& checked)
{
    enabled = checked = false;
    if (CEntityTriangles* tin = ActiveTin(d)) {
        enabled = !tin->GetFastDraw();
        checked = tin->GetShade() && !tin->GetFastDraw();
    }
}

// Counts the whole document, not the selection: at least two Triangles entities and one polyline
// must exist.
bool TBaseMainForm::IsCmdEnabledTinMerge(CDocument* d)
{
    return Count(d, ECadObjType::Triangles) > 1 && Count(d, ECadObjType::PLine) > 0;
}

bool TBaseMainForm::IsCmdEnabledTinEdit(CDocument* d)
{
    CCadManager* m = Cad(d);
    return m && m->GetActive3DModel();
}

bool TBaseMainForm::IsCmdEnabledTinColorsByPolygon(CDocument* d)
{
    return ActiveTin(d) && Sel(d, ECadObjType::PLine) > 0;
}

bool TBaseMainForm::IsCmdEnabledTinMergeSimple(CDocument* d)
{
    return Count(d, ECadObjType::Triangles) > 1;
}

bool TBaseMainForm::IsCmdEnabledTinSelectSources(CDocument* d)
{
    return ActiveTin(d) != nullptr;
}

// With no document given, the active one is used; if there is none, or no enabled set, nothing is
// changed.
void TBaseMainForm::UpdateCadastreCommandStates(ICommandSet* enabled, ICommandSet*, CDocument* document)
{
    CDocument* d = document ? document : GetActiveDocument();
    if (!d || !enabled)
        return;
    const bool w = ShownInCadWindow(d);
    const int s = SelAll(d);
    const int p = Sel(d, ECadObjType::PLine);
    const bool cadastre = m_Cadastre != nullptr;
    auto set = [&](int32_t id, bool on) { on ? enabled->Add(id) : enabled->Remove(id); };
    // The whole range is enabled first and the lines after it narrow single ids, so this loop must
    // stay ahead of them or it would overwrite their results. With a window and two selected
    // entities, one of them a polyline, 4106, 4107 and 4108 stay on.
    for (int32_t id = 4100; id <= 4128; ++id)
        set(id, true);
    set(4101, w);
    set(4102, w);
    set(4103, w);
    set(4106, w && s > 0);
    set(4107, w && p == 1);
    set(4108, w && s > 0);
    set(4114, s >= 1);
    set(4126, cadastre);
    set(4127, cadastre);
}

// The grid must be selected here, while the vertex rule below needs only one in the document. Both
// fall back to the active document when given null.
bool TBaseMainForm::IsCmdEnabledImgGridSize(CDocument* document)
{
    const bool moduleLoaded = m_ModuleManager && m_ModuleManager->CorrectionGridModuleLoaded();
    CDocument* d = document ? document : GetActiveDocument();
    return moduleLoaded && Sel(d, ECadObjType::ImageCorrRefGrid) > 0;
}

bool TBaseMainForm::IsCmdEnabledImgGridMoveVertex(CDocument* document)
{
    const bool moduleLoaded = m_ModuleManager && m_ModuleManager->CorrectionGridModuleLoaded();
    CDocument* d = document ? document : GetActiveDocument();
    return moduleLoaded && Count(d, ECadObjType::ImageCorrRefGrid) > 0;
}

bool TBaseMainForm::IsCmdEnabledRefSetClip(CDocument* d)
{
    return Sel(d, ECadObjType::Reference) > 0;
}

bool TBaseMainForm::IsCmdEnabledRefMakeAbs(CDocument* d)
{
    return SelAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledRefSetOrigin(CDocument* d)
{
    return SelAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledRefMakeZoomed(CDocument* d)
{
    return CountAll(d) > 0;
}

bool TBaseMainForm::IsCmdEnabledRefMakeRel(CDocument* d)
{
    return SelAll(d) > 0;
}
