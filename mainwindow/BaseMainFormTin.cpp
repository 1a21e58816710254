// The main window's TIN dialog: triangulate the selection, make a new empty TIN, or show the
// properties of the active one.

#include "mainwindow/BaseMainForm.h"

#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/StripString.h"
#include "terrain/models/FormTRGOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>

namespace {
// Also the length the dialog first shows when no TIN supplies its own.
constexpr double kDefaultMaxEdge = 50.0;

// The typed maximum side, or the default when it is unusable.
double MaxEdgeFromText(const QString& text)
{
    const double v = _Str2DoubleW(text, NUM_KIND_EAST);
    // The finite test has to be there: a NaN fails both comparisons and would pass as usable.
    // Zero, negative and tiny values fall back too, so the result always exceeds 0.001: 0.001
    // gives 50, 0.002 stays 0.002.
    if (!std::isfinite(v) || std::fabs(v) > USABLE_LIMIT_DIALOG || v <= 0.001)
        return kDefaultMaxEdge;
    return v;
}
} // namespace

// Fills the dialog from the active TIN in mode 3 and from fixed defaults otherwise, then runs it.
// Only modes 1 and 2 act on acceptance; in mode 3 this method reads the TIN and writes nothing
// back to it.
void TBaseMainForm::EditTin(CDocument* document, int mode)
{
    if (!document)
        document = GetActiveDocument();
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    CEntityTriangles* active = m->GetActiveTriangles();
    // From here on mode 3 implies a non-null active TIN, which the branch below dereferences
    // unchecked.
    if (mode == 3 && !active)
        return;

    TFormTRGOptions dialog(this, document);
    dialog.cbTRGName->clear();
    bool removeLong = false;
    double maxEdge = kDefaultMaxEdge;
    bool onlyOuter = true;
    if (mode == 3) {
        dialog.cbTRGName->addItem(active->GetName());
        dialog.ckOmbreggiatura->setChecked(active->GetShade());
        // The box says "show" while the TIN stores "hide", so the value is inverted here and again
        // when it is written back.
        dialog.ckLatiTrg->setChecked(!active->GetHideEdges());
        dialog.ckProfiliOB->setChecked(active->GetHiliteConstraints());
        dialog.ckSelect->setChecked(active->IsCopyToCBEnabled());
        dialog.ckFastDraw->setChecked(active->GetFastDraw());
        // Without a manager object the long-side settings keep the defaults above: off, 50.
        if (TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(active->GetTRGManagerObject())) {
            removeLong = mgr->GetIntOption(4) != 0;
            maxEdge = mgr->GetRealOption(0);
        }
    } else {
        QStringList names;
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Triangles); e;
             e = m->NextEntityObjByType(e, EWalkClass::Triangles))
            names << e->GetName();
        names.sort(Qt::CaseInsensitive);
        dialog.cbTRGName->addItems(names);
        dialog.ckOmbreggiatura->setChecked(false);
        dialog.ckLatiTrg->setChecked(true);
        dialog.ckProfiliOB->setChecked(true);
        dialog.ckSelect->setChecked(false);
        dialog.ckFastDraw->setChecked(false);
    }
    if (dialog.cbTRGName->count() > 0) {
        // The active TIN's name is preselected; with no active TIN or no exact match, -1 turns
        // into row 0.
        const int i = active ? dialog.cbTRGName->findText(active->GetName(), Qt::MatchExactly) : -1;
        dialog.cbTRGName->setCurrentIndex(i >= 0 ? i : 0);
    }
    dialog.cbLayer->clear();
    for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
        if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i))) {
            dialog.cbLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
            // Null layers are skipped, so a row can lag behind i: if object 1 is null, object 2
            // sits in row 1. Hence the row just added is selected, not i.
            if (l == m->GetLayerSelected())
                dialog.cbLayer->setCurrentIndex(dialog.cbLayer->count() - 1);
        }
    dialog.ckPoints->setChecked(true);
    dialog.ckVertex->setChecked(true);
    dialog.ckText->setChecked(false);
    dialog.ckConstrain->setChecked(true);
    dialog.ckCDL->setChecked(true);
    dialog.FrameSelColor->SetColor(m->GetDefaultColor());
    // The thickness is given in metres: 0.00025 is a quarter of a millimetre, or 250 microns.
    dialog.LineThick->setCurrentText(_Double2StrW(0.00025, NUM_KIND_THICK));
    dialog.m_PropertiesMode = mode == 3;
    dialog.m_NewMode = mode == 2;
    dialog.ckEliminaTriangoliLunghi->setChecked(removeLong);
    dialog.edMaxEdgeLength->setText(_Double2StrW(maxEdge, NUM_KIND_EAST));
    dialog.ckRemoveOnlyOuterLongTrgs->setChecked(onlyOuter);

    // exec() stands first, so the dialog is shown in every mode; the mode only decides whether
    // acceptance does anything here.
    if (dialog.exec() == QDialog::Accepted && (mode == 1 || mode == 2)) {
        // Stays 0 when the removal box is off or disabled. MaxEdgeFromText never returns 0, so a
        // requested removal cannot be mistaken for none.
        double maxLen = 0;
        if (dialog.ckEliminaTriangoliLunghi->isEnabled() && dialog.ckEliminaTriangoliLunghi->isChecked())
            maxLen = MaxEdgeFromText(dialog.edMaxEdgeLength->text());
        // One bit per kind of input. The boxes as preset above give 1 + 2 + 4 + 0x10 = 0x17;
        // ticking text as well adds 8.
        uint32_t flags = 0;
        if (dialog.ckPoints->isChecked())
            flags |= 1;
        if (dialog.ckVertex->isChecked())
            flags |= 2;
        if (dialog.ckConstrain->isChecked())
            flags |= 4;
        if (dialog.ckText->isChecked())
            flags |= 8;
        if (dialog.ckCDL->isChecked())
            flags |= 0x10;
        tagCOLORSTRUCT color;
        dialog.FrameSelColor->GetColor(color);
        // As the dialog accepted it (by layer and unreadable text are 0), in metres.
        double microns = 0;
        dialog.PenThickMicrons(microns);
        const double thick = microns / 1000000.0;
        const QString name = brvStripStringW(dialog.cbTRGName->currentText(), 99, false, QStringLiteral("_.()"));
        const QString layer = brvStripStringW(dialog.cbLayer->currentText(), 99, false, QStringLiteral("<>_.-"));
        // Only the triangulation takes the maximum side; a new empty TIN ignores the long-side
        // boxes.
        if (mode == 1)
            document->Triangola(this, name, layer, color, thick, flags, maxLen,
                                dialog.ckRemoveOnlyOuterLongTrgs->isChecked());
        else
            document->GetOrCreateTin(name, layer, color, thick, flags);
        // Asked for again because the calls above may have changed which TIN is active; the
        // pointer read before the dialog may be null or another TIN.
        if (CEntityTriangles* tin = m->GetActiveTriangles()) {
            tin->SetShade(dialog.ckOmbreggiatura->isChecked());
            tin->SetHideEdges(!dialog.ckLatiTrg->isChecked());
            tin->SetHiliteConstraints(dialog.ckProfiliOB->isChecked());
            tin->EnableCopyToCB(dialog.ckSelect->isChecked());
            tin->SetFastDraw(dialog.ckFastDraw->isChecked());
            tin->Invalidate();
        }
        // Reached in both modes, even when no TIN is active, so Undo cannot step back past this
        // point.
        document->ClearUndo();
    }
    // Runs after a cancelled dialog too.
    RefreshModelList();
}
