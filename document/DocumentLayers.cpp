// The document's operations on its layers and fonts: undoable changes, switching off the layers
// of the selection, and the layers and fonts dialogs.
#include "app/core/LangSupport.h"
#include "document/CmdEntity/CUCmd_DelLayer.h"
#include "document/CmdToggles.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/DocumentRepaint.h"
#include "document/DocumentHooks.h"
#include "document/FontDlgItem.h"
#include "document/FormLayersParams.h"
#include "document/GemraCadManager.h"
#include "document/LayerState.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// The scale a user reads from a reference scale and back: its reciprocal; zero and values
// beyond 1e45 give the undefined real.
double Reciprocal(double v)
{
    // Zero is caught before the division, and an unusable value gives the undefined real instead
    // of a meaningless scale.
    if (v == 0 || !IsUsableReal(v))
        return UNDEFINED_REAL;
    // The same formula serves both directions: a reference scale of 0.002 is shown as 500, and 500
    // entered by the user goes back as 0.002.
    return 1.0 / v;
}
} // namespace

// Brings the layer to the given state through one command, or does nothing if it is already in
// that state. The state is taken whole, so a caller that wants to change one property must fill in
// the others from the layer, as HideLayersOfSelection does.
void CDocument::AddSetLayerCommand(TCommandPerformerGroup* group, CLayer* layer, const SLayerState& state)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !layer)
        return;
    TUpdateLock lock(m);
    const tagCOLORSTRUCT c = layer->GetColor();
    const bool sameColor = c.kind == state.Color.kind && c.value[0] == state.Color.value[0] &&
                           c.value[1] == state.Color.value[1] && c.value[2] == state.Color.value[2];
    // Without this test an unchanged layer would still produce an undo step. The name comparison
    // is case-sensitive here, so changing only the case of a letter counts as a change.
    if (layer->GetName() == state.Name && sameColor && layer->GetPenThick() == state.PenThick &&
        layer->IsVisible() == state.Visible && layer->IsFrozen() == state.Frozen &&
        layer->IsPrintable() == state.Printable)
        return;
    auto* cmd = new CCmdSetLayer(layer, 0x33, "");
    // Named also when it is its own undo step: an unnamed step leaves the undo caption empty.
    static_cast<TCommandPerformer*>(cmd)->SetName(GetUndoName(3002));
    // This SetName carries the layer's new name, while the call through the base class above sets
    // the undo caption. Dropping the cast there would send the caption to the layer name instead.
    cmd->SetName(state.Name);
    cmd->SetColor(state.Color);
    cmd->SetPenThick(state.PenThick);
    cmd->SetVisible(state.Visible);
    cmd->SetFrozen(state.Frozen);
    cmd->SetPrintable(state.Printable);
    // With a group the command becomes part of the caller's undo step; without one it is handed to
    // AddCommand as a step of its own.
    if (group)
        group->Add(cmd);
    else
        AddCommand(cmd);
}

// Unlike AddSetLayerCommand, this needs a group: with a null group nothing is deleted and no step
// is made.
void CDocument::AddDeleteLayerCommand(TCommandPerformerGroup* group, CLayer* layer)
{
    if (group && GetCadManager() && layer)
        group->Add(new CUCmd_DelLayer(GetCadManager(), layer));
}

// Changes the name, face, style and reference scale of a font in one undo step. scaleRef is the
// stored reference scale, not the reciprocal shown in the fonts dialog.
void CDocument::SetFontParams(CFont* font, const QString& name, double scaleRef, bool italic, bool bold, bool underline,
                              const QString& face)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !font)
        return;
    QString oldFace;
    bool oldItalic = false, oldBold = false, oldUnderline = false;
    font->GetParams(oldFace, oldItalic, oldBold, oldUnderline);
    // Name and face are compared without regard to case, so a change of case alone is treated as
    // no change and makes no step. The scale must match exactly.
    if (font->GetName().compare(name, Qt::CaseInsensitive) == 0 && oldFace.compare(face, Qt::CaseInsensitive) == 0 &&
        oldItalic == italic && oldBold == bold && oldUnderline == underline && font->GetScalaRef() == scaleRef)
        return;
    auto* cmd = new CCmdSetFont(font, 0x33, u"");
    static_cast<TCommandPerformer*>(cmd)->SetName(GetUndoName(3003));
    cmd->SetName(name);
    cmd->SetFaceName(face);
    // The three flags are set by position: italic, bold, underline, the order in which GetParams
    // returns them. Swapping two of these calls would exchange the styles.
    cmd->SetFirstParamFlag(italic);
    cmd->SetSecondParamFlag(bold);
    cmd->SetThirdParamFlag(underline);
    cmd->SetScaleRef(scaleRef);
    AddCommand(cmd);
}

// Switches off the layers of the selected entities, either through commands or directly. It
// returns false when nothing is selected or the user declines the irreversible change, and true
// otherwise, even if the layers were already hidden.
bool CDocument::HideLayersOfSelection(bool undoable)
{
    CCadManager* m = GetCadManager();
    if (!m || m->GetSelEntityCount() == 0)
        return false;
    // The direct route leaves nothing to undo, so the user is asked before the first layer is
    // touched.
    if (!undoable && !OnIrreversibleChangeAsk(true))
        return false;
    std::unique_ptr<TCommandPerformerGroup> group;
    if (undoable)
        group = std::make_unique<TCommandPerformerGroup>(0x33, QString());
    CCadEntity* e = m->FirstSelectEntityObj();
    while (e) {
        CLayer* layer = e->GetLayer();
        // The following selected entities on the same layer are skipped.
        CCadEntity* next = m->NextSelectEntityObj(e);
        // Only neighbouring entities are skipped together: for a selection on layers A, A, B, A,
        // layer A comes up a second time at the end.
        while (next && next->GetLayer() == layer)
            next = m->NextSelectEntityObj(next);
        if (layer) {
            if (undoable) {
                // Everything except Visible is copied from the layer, so the command changes
                // visibility alone. For a layer that is already hidden AddSetLayerCommand finds no
                // difference and adds nothing.
                SLayerState st;
                st.Name = layer->GetName();
                st.Color = layer->GetColor();
                st.PenThick = layer->GetPenThick();
                st.Frozen = layer->IsFrozen();
                st.Printable = layer->IsPrintable();
                st.Visible = false;
                AddSetLayerCommand(group.get(), layer, st);
            } else {
                layer->SetVisible(false);
            }
        }
        e = next;
    }
    // An empty group is not handed over, which avoids an undo step that does nothing; the
    // unique_ptr then frees it.
    if (group && group->GetCount() > 0)
        AddCommand(group.release());
    if (!undoable)
        RepaintAllViews(m);
    return true;
}

// Passes the document, selection filter and combo to the main window's dialog and returns the
// result it leaves in params. Without a dialog hook a message is shown and the initial Result
// comes back.
int CDocument::ShowLayersDialog(QObject* combo, bool flag)
{
    if (!GetCadManager())
        return 0;
    TFormLayersParams params;
    params.Document = this;
    params.CadManager = GetCadManager();
    params.SelFilter = SelFilter();
    params.Combo = combo;
    params.Flag = flag;
    if (const auto& show = DocumentHooks().ShowLayersDialog)
        show(params);
    else
        brvMsgBox(nullptr, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
    return params.Result;
}

// Lets the user edit the document's fonts as a list of rows, then applies the rows if the dialog
// was accepted. Existing fonts change through undoable commands, one step for each changed font.
void CDocument::ShowFontsDialog(QObject* combo)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    const TDocumentHooks& hooks = DocumentHooks();
    // owned keeps the row objects alive while rows holds plain pointers to them for the dialog, so
    // it must outlast every use of rows.
    std::vector<std::unique_ptr<SFontDlgItem>> owned;
    std::vector<std::pair<QString, SFontDlgItem*>> rows;
    for (int i = 0; i < m->GetObjectCount(EObjectList::Fonts); ++i) {
        auto* f = static_cast<CFont*>(m->GetObjectPtr(EObjectList::Fonts, i));
        if (!f)
            continue;
        auto row = std::make_unique<SFontDlgItem>();
        row->Font = f;
        f->GetParams(row->Face, row->Italic, row->Bold, row->Underline);
        row->Scale = Reciprocal(f->GetScalaRef());
        // The plain pointer is taken before the unique_ptr is moved into owned; the move does not
        // relocate the row itself, so the pointer stays valid.
        rows.emplace_back(f->GetName(), row.get());
        owned.push_back(std::move(row));
    }
    int index = combo && hooks.ComboItemIndex ? hooks.ComboItemIndex(combo) : 0;
    if (!hooks.RunFontsDialog) {
        brvMsgBox(nullptr, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    // A row with a null Font is one the dialog added. Such rows are taken into owned before ok is
    // examined, so they are freed after a cancelled dialog as well.
    const bool ok = hooks.RunFontsDialog(rows, index);
    // Rows the dialog added are owned here from now on.
    for (const auto& [name, it] : rows)
        if (it && !it->Font)
            owned.emplace_back(it);
    if (ok) {
        bool added = false;
        // Only rows still in the list are applied; a font whose row is gone is left as it is.
        for (const auto& [name, it] : rows) {
            if (!it)
                continue;
            const double scaleRef = Reciprocal(it->Scale);
            if (it->Font) {
                SetFontParams(it->Font, name, scaleRef, it->Italic, it->Bold, it->Underline, it->Face);
            } else {
                auto* f = new CFont(m);
                f->AutoCreateEUID();
                f->SetName(name);
                f->SetParams(it->Face, it->Italic, it->Bold, it->Underline);
                f->SetScalaRef(scaleRef);
                added = true;
            }
        }
        // Added fonts stay outside undo, but the document must still be saved with them.
        if (added)
            SetModifiedFlag();
        // Sent after every accepted dialog, even when no font differs, so the windows refresh in
        // either case.
        NotifyWindows(DOCCHANGED_FONTS);
        m->InvalidateAllView();
        RepaintAllViews(m);
    }
    // The combo is refilled after a cancelled dialog too. The list is read afresh from the
    // manager, so it shows the names as they now stand.
    if (combo && hooks.RefillCombo) {
        std::vector<std::pair<QString, void*>> items;
        for (int i = 0; i < m->GetObjectCount(EObjectList::Fonts); ++i)
            if (auto* f = static_cast<CFont*>(m->GetObjectPtr(EObjectList::Fonts, i)))
                items.emplace_back(f->GetName(), f);
        hooks.RefillCombo(combo, items, index);
    }
}
