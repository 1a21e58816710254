// What leaves the sort-by-projection dialog: the grid column chooser, the CSV export and the
// three actions that change the drawing.
#include "survey/sortbyprj/DlgSortPointsByProjection.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "survey/sortbyprj/DlgSelAndOrderOutputFields.h"
#include "survey/sortbyprj/DlgSortPointsByProjection_ReplRemOpt.h"
#include "survey/sortbyprj/SortPtsByPrjCsv.h"
#include "survey/sortbyprj/SortPtsByPrjLayers.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>

namespace {
// The hourglass for the length of a scope.
struct TWaitCursor {
    // Qt stacks override cursors, so each construction must be matched by exactly one restore. The
    // destructor gives that on early returns too, and copying is deleted because a copy would
    // restore twice.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The comment of a point is its gcPROP_NAME property. A row may have no point, and then nothing is
// written.
void SetComment(CEntityPoint* point, const QString& text)
{
    if (point)
        point->SetProperty(gcPROP_NAME, SPropertyValue::FromString(text));
}

// The point and its labels to a layer, coloured by layer.
void MoveToLayer(CEntityPoint* point, CLayer* layer)
{
    // The layer is null when that side of the threshold rule is off, so the point stays where it
    // is.
    if (!point || !layer)
        return;
    point->SetLayer(layer);
    // With the colour set by layer, the point shows the colour of its new layer instead of one of
    // its own.
    point->SetColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
    for (CEntityText* label = point->GetFirstLabel(); label; label = point->GetNextLabel(label)) {
        label->SetLayer(layer);
        label->SetColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
    }
}
} // namespace

bool TDlgSortPointsByProjection::AskManualZero()
{
    // The edit counts as zero below 1e-6 in absolute value: 0.0000005 asks the question, while
    // 0.001 or -0.001 goes on without it.
    if (std::fabs(ManualZOfs()) >= 1e-6)
        return true;
    const QString text = LoadLangString(206539) + QStringLiteral("\r\n") + LoadLangString(206540);
    return brvMsgBox(this, text, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

bool TDlgSortPointsByProjection::AskIrreversible()
{
    // The tests run left to right, so without parameters or a CAD manager the answer is false and
    // the calling action stops before it changes anything.
    return m_Params && m_Params->pCadManager && m_Params->pCadManager->OnIrreversibleChange(true);
}

void TDlgSortPointsByProjection::miOptColumnsClick()
{
    TSelAndOrderOutputFieldsParams p;
    p.fieldDefs = LoadSortPtsFieldsOrDefault(SortPtsByPrjGrdIniPath(), true);
    p.Caption = LoadLangString(206553);
    p.Description = LoadLangString(206560);
    if (!ShowOutputFieldChooser(this, p))
        return;
    // A field that is already a grid column takes its width from the screen, raised to at least
    // 20, so a hidden column with width 0 is stored as 20. A field not yet in the grid has no
    // column index and keeps the width of the table.
    for (SOutputFieldDef& f : p.fieldDefs.Fields) {
        const int c = FindColumnByField(f.FieldId);
        if (c >= 0)
            f.Width = std::max(grdPoints->columnWidth(c), 20);
    }
    SaveOutputFieldTable(SortPtsByPrjGrdIniPath(), p.fieldDefs, true);
    BuildGridColumns();
}

void TDlgSortPointsByProjection::ExportCsv()
{
    // The zero question, the file name and the field choice come in this order, and refusing one
    // of them ends the export before a file is written. The rows go out as they stand, with no
    // recompute here.
    if (!AskManualZero())
        return;
    TFileDialogParams fd;
    fd.Save = true;
    fd.Title = LoadLangString(206526);
    fd.Filter = LoadLangString(206528);
    fd.DefaultExt = LoadLangString(206527);
    fd.FilterIndex = 1;
    fd.OverwritePrompt = true;
    const TFileDialogResult chosen = brvFileDialog(this, fd);
    if (!chosen.Accepted || chosen.FileName.isEmpty())
        return;
    TSelAndOrderOutputFieldsParams p;
    p.fieldDefs = LoadSortPtsFieldsOrDefault(SortPtsByPrjIniPath(), false);
    p.Caption = LoadLangString(206553);
    p.Description = LoadLangString(206554);
    if (!ShowOutputFieldChooser(this, p))
        return;
    // The choice is stored before the write, so it is kept for the next export even when the file
    // cannot be written.
    SaveOutputFieldTable(SortPtsByPrjIniPath(), p.fieldDefs, false);
    QString why;
    if (!WriteSortPtsCsv(chosen.FileName, Rows(), p.fieldDefs, ValueContext(), &why))
        brvMsgBox(this, FormatLangString(206564, chosen.FileName, why), windowTitle(), MB_OK | MB_ICONERROR);
}

void TDlgSortPointsByProjection::SortPointsInCad()
{
    if (!m_Params || !m_Params->pCadManager || !AskIrreversible())
        return;
    TWaitCursor wait;
    CCadManager* m = m_Params->pCadManager;
    {
        TUpdateLock lock(m);
        if (m_Params->pDoc)
            m_Params->pDoc->UnselectAll();
        else
            m->UnselectAllEntity();
        // The handles are gathered in row order, skipping rows without a point, so the relinking
        // and the selection below follow the same sequence.
        std::vector<CCadEntity*> handles;
        for (SSortPtsByPrjRow* r : Rows())
            if (r->point)
                handles.push_back(r->point);
        m->UnlinkThenRelinkEntitiesInOrder(int32_t(handles.size()), handles.data());
        // the selection lists the polyline first, then the points in chainage order
        if (m_Params->pPLine)
            m->SelectOneEntity(m_Params->pPLine);
        for (CCadEntity* e : handles)
            m->SelectOneEntity(e);
        Recompute();
    }
}

void TDlgSortPointsByProjection::CleanCommentsKeepZDeltas()
{
    if (!m_Params || !m_Params->pCadManager || !AskIrreversible())
        return;
    TWaitCursor wait;
    // Recomputing first makes the ZVar values match the present edits and comments, since the loop
    // below overwrites the comments they are read from.
    Recompute();
    {
        TUpdateLock lock(m_Params->pCadManager);
        // A usable ZVar becomes the whole comment and the other points get an empty one, so the
        // rest of the text is lost.
        for (SSortPtsByPrjRow* r : Rows())
            SetComment(r->point, IsUsableReal(r->ZVar, USABLE_LIMIT_DIALOG) ? _Double2StrW(r->ZVar, NUM_KIND_ELEVATION)
                                                                            : QString());
    }
    // The comments now hold nothing but the number, so the origin is set to ZOFS_WHOLE before the
    // second recompute reads them again.
    cbZOfsOrigin->setCurrentIndex(ZOFS_WHOLE);
    Recompute();
}

void TDlgSortPointsByProjection::ReplaceCommentsWithZDiff()
{
    if (!m_Params || !m_Params->pCadManager)
        return;
    if (!AskManualZero() || !AskIrreversible())
        return;
    TDlgSortPointsByProjection_ReplRemOpt_Op op;
    op.pDoc = m_Params->pDoc;
    op.pCadManager = m_Params->pCadManager;
    {
        // The dialog fills op through the pointer. Leaving it by Cancel ends the action before
        // layers or comments are touched.
        TDlgSortPointsByProjection_ReplRemOpt dlg(this, &op);
        if (dlg.exec() != QDialog::Accepted)
            return;
    }
    CCadManager* m = m_Params->pCadManager;
    CLayer* below = nullptr;
    CLayer* above = nullptr;
    // A layer is looked up or created only when the rule and its own side are both on, so unused
    // names add no layer to the drawing.
    if (op.MoveByThreshold && op.MoveBelow)
        below = GetOrCreateColouredLayer(m, op.BelowLayer, qRgb(255, 0, 0));
    if (op.MoveByThreshold && op.MoveAbove)
        above = GetOrCreateColouredLayer(m, op.AboveLayer, qRgb(0, 255, 0));
    TWaitCursor wait;
    Recompute();
    {
        TUpdateLock lock(m);
        // Both edits are read once, so the same variation and sign apply to the whole run.
        const double manual = ManualZOfs(), s = Sign();
        for (SSortPtsByPrjRow* r : Rows()) {
            // An undefined ZVar counts as zero, so the point still gets the manual variation. With
            // ZVar 0.25, manual 0.10 and sign -1, n is (0.25 + 0.10) * -1 = -0.35.
            const double n = ((IsUsableReal(r->ZVar, USABLE_LIMIT_DIALOG) ? r->ZVar : 0.0) + manual) * s;
            const bool defined = IsUsableReal(n, USABLE_LIMIT_DIALOG);
            SetComment(r->point, defined ? _Double2StrW(n, NUM_KIND_ELEVATION) : QStringLiteral("???"));
            if (!op.MoveByThreshold || !defined)
                continue;
            // With M at 0.90, an n of 0.50 goes to the lower layer and 1.20 to the upper one. When
            // n is below M and MoveBelow is off, the point stays put and does not fall through to
            // the upper branch.
            if (ZDiffBelowThreshold(n, op.M)) {
                if (op.MoveBelow)
                    MoveToLayer(r->point, below);
            } else if (op.MoveAbove)
                MoveToLayer(r->point, above);
        }
    }
    if (m_Params->pDoc)
        m_Params->pDoc->NotifyWindows(1);
    FillGrid(); // the values of step 5 until the next recompute
}
