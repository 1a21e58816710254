// Confirmation of the property dialog: the OK checks, the property commands of each selected
// entity, and the point annotations.

#include "dialogs/entityprops/FormProperty.h"

#include "app/core/LangSupport.h"
#include "dialogs/CadObjectCombo.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "dialogs/NumericFieldCheck.h"
#include "dialogs/entityprops/DlgEditEntityAttributes.h"
#include "dialogs/entityprops/DlgEditEntityImages.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "document/CmdEntity/CUCmd_EntAttribute_AddDelete.h"
#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cmath>
#include <numbers>

namespace {
// The index into this table is also the index of the edAnnotation box and of the m_AnnotationRec
// entry, so the order here ties a box to its attribute.
const char* const kAnnotationNames[4] = {"$annotation.1$", "$annotation.2$", "$annotation.3$", "$annotation.4$"};

QString AnnotationName(int i)
{
    return QString::fromLatin1(kAnnotationNames[i]);
}

// The user changed the box (typed, pasted, undid).
bool Edited(const QLineEdit* e)
{
    // QLineEdit::setText clears both the modified flag and the undo history, so a box filled by
    // code counts as untouched. The undo history still shows typing after setModified(false) has
    // cleared the flag.
    return e->isModified() || e->isUndoAvailable();
}

// Gives the number stored as data on the current row. With no current row the result is 0, which
// adds no bits to the packed values in ReadControls.
int32_t ObjectOf(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}

// The leading decimal integer of a text; 0 when it does not start with one.
int32_t LeadingInt(const QString& text)
{
    const QString t = text.trimmed();
    // Counts the digits at the front and converts just those: "12 - x" gives 12. A sign is not a
    // digit, so "-3" gives 0, and so does a number too large for int, because toInt returns 0 on
    // overflow.
    int n = 0;
    while (n < t.size() && t[n].isDigit())
        ++n;
    return n ? t.left(n).toInt() : 0;
}

// Strips spaces and control characters, that is code units up to 32. QString::trimmed would also
// take a non-breaking space (160); here it stays and counts as text.
QString Trimmed(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= 32)
        ++a;
    while (b > a && s[b - 1].unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

QString AppTitle()
{
    return QGuiApplication::applicationDisplayName();
}
} // namespace

// ---- OK checks ----

bool TFormProperty::ThicknessOf(const QComboBox* box, float& micrometres) const
{
    const QString text = box->currentText().trimmed();
    // The loaded text is compared first, so an untouched box returns the exact loaded number
    // instead of one read back from its text. ApplyGlobal compares floats with !=, and a value
    // that lost digits on the way through the text would be written as a change.
    if (text == box->property("loadedText").toString()) {
        micrometres = box->property("loadedValue").toFloat();
        return true;
    }
    if (box->count() > 0 && text == box->itemText(0)) {
        micrometres = 0; // by layer
        return true;
    }
    // The parsed number is in metres and the result in micrometres: 0.00025 becomes 250. Zero
    // passes; a negative or unusable number returns false and leaves the output argument as the
    // caller set it.
    const double v = _Str2DoubleW(text, NUM_KIND_THICK);
    if (!IsUsableReal(v) || v < 0)
        return false;
    micrometres = float(v * 1000000.0);
    return true;
}

// Static with a void* argument so that it fits TOkCheck; self is the dialog. It stops at the first
// bad value, shows the page, focuses the box and returns false, on which ConfirmOk leaves without
// calling EndEdit.
bool TFormProperty::CheckValues(void* self)
{
    auto* d = static_cast<TFormProperty*>(self);
    for (QComboBox* box : {d->prPenThick, d->prBrushThick}) {
        float v = 0;
        if (!d->ThicknessOf(box, v)) {
            d->PageControlProperty->setCurrentWidget(d->TSGlobal);
            box->setFocus();
            brvMsgBox(d, FormatLangString(70145, box->currentText()), AppTitle(), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // Every numeric box: one that does not read is named on its page, and nothing is written.
    const auto reveal = [d](QLineEdit* box) {
        // Climbs from the box through its parents until one of them is a page of the tab widget;
        // indexOf gives -1 for the containers in between. A box that lies on no page leaves the
        // current page as it is.
        for (QWidget* w = box; w; w = w->parentWidget())
            if (d->PageControlProperty->indexOf(w) >= 0) {
                d->PageControlProperty->setCurrentWidget(w);
                return;
            }
    };
    // This comes before the placement test because that test looks at the numbers in PlacementW,
    // not at the text of the boxes.
    if (d->m_Fields && !ReadNumericFieldsOrComplain(*d->m_Fields, d, reveal))
        return false;
    // The image placement: its scales become reciprocals, so 0 and the undefined value stay out.
    if (d->m_Data.Images > 0 && d->m_Fields) {
        QLineEdit* boxes[] = {d->imOriginX, d->imOriginY, d->imScalaX, d->imScalaY, d->imAngle};
        for (int i = 0; i < 5; ++i) {
            // Indices 0 and 1 are the origin, 2 and 3 the scales, 4 the angle. Zero is refused for
            // a scale only, so an origin of 0 passes. A bad value blocks only if its box was
            // edited; otherwise a selection with no usable common placement could not be confirmed
            // at all.
            const double v = d->m_Data.PlacementW[i];
            const bool bad = !IsUsableReal(v) || (i == 2 || i == 3 ? v == 0 : false);
            if (Edited(boxes[i]) && bad) {
                d->PageControlProperty->setCurrentWidget(d->TSImmagine);
                boxes[i]->setFocus();
                brvMsgBox(d, LoadLangString(70146), AppTitle(), MB_OK | MB_ICONWARNING);
                return false;
            }
        }
    }
    return true;
}

bool TFormProperty::ConfirmOk()
{
    CDocument* doc = m_Params.Document;
    // A cell of a list page still open takes its text before anything is checked.
    for (TEntityListDlgBase* page : {static_cast<TEntityListDlgBase*>(m_Vertex.get()),
                                     static_cast<TEntityListDlgBase*>(m_Attributes.get()),
                                     static_cast<TEntityListDlgBase*>(m_Images.get())})
        if (page)
            page->EndCellEdit();
    // The hatch page's step and ours make one undo step; a refusal leaves none.
    const bool own = doc && !doc->HasCommandGroup();
    // If a group is already open on the document, our commands join it, and closing or abandoning
    // it is left to whoever opened it.
    if (own)
        doc->BeginCommandGroup(true, doc->GetUndoName(3064));
    // The first refusal ends the loop: later checks do not run, and the dialog stays open because
    // accept is not reached.
    for (const SOkCheck& c : m_OkChecks) {
        if (!c.Check(c.Data)) {
            if (own)
                doc->AbandonCommandGroup();
            return false;
        }
    }
    // Has to run while the group is open, since it adds the commands of the pages and of the
    // entities. Closing the group first would split the confirmation into several undo steps.
    EndEdit(true);
    if (own)
        doc->EndCommandGroupIfNotEmpty();
    accept();
    return true;
}

bool TFormProperty::CancelEdit()
{
    // With false nothing is written, but the numeric fields and the annotation database are still
    // let go.
    EndEdit(false);
    reject();
    return true;
}

// ---- apply ----

void TFormProperty::ReadControls()
{
    SNew& n = m_New;
    // Starts from defaults, so CodeWarned and PlacementChanged from an earlier confirmation do not
    // carry over.
    n = SNew();
    ThicknessOf(prPenThick, n.PenThick);
    ThicknessOf(prBrushThick, n.BrushThick);
    n.PenSymbol = SelPenSymbol->GetSymbol();
    n.BrushSymbol = SelBrushSymbol->GetSymbol();
    n.PointSymbol = ptSelPointSymbol->GetSymbol();
    n.Layer = ComboObject<CLayer>(cbLayer);
    n.Font = ComboObject<CFont>(ttFontOBJ);
    n.Name = prName->text();
    n.Code = prCode->text();
    n.Typology = libTipologia->text();
    // An untouched editor hands back the loaded string itself. toPlainText can alter characters,
    // for instance turning non-breaking spaces into plain ones, and ApplyText would then see a
    // change nobody made.
    n.Text = ttTEXT->document()->isModified() ? ttTEXT->toPlainText() : m_Data.Text;
    FrameSelColor->GetColor(n.Color);

    // The smoothing is one signed number: its size is the level, held to 0..4, and its sign is the
    // type. A typed level of 6 becomes -4 with row 1 and 4 with row 2; any other row gives 0
    // whatever the level.
    const int level = std::min(std::abs(m_Data.SmoothLevelW), 4);
    switch (plSmoothType->currentIndex()) {
    case 1:
        n.Smooth = -level;
        break;
    case 2:
        n.Smooth = level;
        break;
    default:
        n.Smooth = 0;
        break;
    }
    n.ExtrusionType = plTipoEstrusione->currentIndex();
    // One byte per symbol, from the top: first, other, middle, last. Rows holding 1, 4, 2 and 3 in
    // that order give 0x01040203. The shifts are unsigned so that a first symbol of 128 or more
    // does not overflow a signed int. An id must fit in 8 bits, or it would run into its
    // neighbour.
    n.EndSymbols = int32_t(uint32_t(ObjectOf(plSymFirst)) << 24 | uint32_t(ObjectOf(plSymOther)) << 16 |
                           uint32_t(ObjectOf(plSymMiddle)) << 8 | uint32_t(ObjectOf(plSymLast)));

    // The parts are joined with OR, so the row data of the three boxes must use separate bits, and
    // none of them may use 0x1000, the single-line bit.
    n.Align = ObjectOf(ttAlignOriz) | ObjectOf(ttAlignVert) | ObjectOf(ttJiustify) | (ttSingleLine->isChecked() ? 0x1000 : 0);
    n.TextFlags = (cbAutoLblPos->isChecked() ? CEntityText::kFlagsDynamicPlacementSet : 0) |
                  (cbOpaqueText->isChecked() ? CEntityText::kFlagOpaque : 0);
    // Bit 0x40 is inverted: it is set when clipping is off. With the borders option chosen, forced
    // borders off and clipping unchecked the result is 8 | 0x40 = 0x48.
    n.ImageFlags = (imDQNormal->isChecked() ? 0 : imDQBordi->isChecked() ? 8 : 0) |
                   (imDQForceDrawBorders->isChecked() ? 0x80 : 0) | (imClipping->isChecked() ? 0 : 0x40);
    // A box counts only if its number differs and the user touched it, so digits lost in the
    // display do not move an image. One such box is enough to have the whole placement written.
    QLineEdit* placement[] = {imOriginX, imOriginY, imScalaX, imScalaY, imAngle};
    for (int i = 0; i < 5; ++i)
        if (m_Data.PlacementW[i] != m_Data.Placement[i] && Edited(placement[i]))
            n.PlacementChanged = true;

    // Survey book.
    n.Quality = libQualita->currentText() == LoadLangString(21810) ? 3 : 0;
    // Bits 0x10, 0x08 and 0x04 stand for the user point, plan and height boxes. The two lowest
    // bits hold the isolated point: 2 when active or set to vertex, 3 when set to direction.
    int32_t flags = 0;
    if (prePuntoUtenteAttiva->isChecked())
        flags |= 0x10;
    if (preFidicialiPlnAttiva->isChecked())
        flags |= 0x08;
    if (preFidicialiAltAttiva->isChecked())
        flags |= 0x04;
    if (prePuntoIsolatoAttiva->isChecked()) {
        flags |= 0x02;
        if (prePuntoIsolatoVertice->isChecked())
            flags |= 0x02;
        if (prePuntoIsolatoDirezione->isChecked())
            flags |= 0x03;
    }
    // The kinds of user point are values of one field and not separate bits: 0x300 contains 0x200.
    // An active user point of the second kind gives 0x10 | 0x300 = 0x310. With the main box off
    // the radio buttons are ignored.
    if (prePuntoUtenteAttiva->isChecked()) {
        if (prePuntoUtenteTipoSenzaMisure->isChecked())
            flags |= 0x200;
        else if (prePuntoUtenteModestaEntita->isChecked())
            flags |= 0x300;
        else if (prePuntoUtenteAusiliario->isChecked())
            flags |= 0x400;
    }
    n.BookFlags = flags;
    n.PlaniRel = LeadingInt(preFidicialiPlnAttendibilita->currentText());
    n.AltiRel = LeadingInt(preFidicialiAltAttendibilita->currentText());
    n.Comment = preCommentoR8->text();
}

void TFormProperty::ApplyGlobal(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    SNew& n = m_New;
    // Here and in the other Apply methods the new value is compared with the one loaded for the
    // whole selection, not with the value of this entity. An untouched property therefore yields
    // no command, even on entities that differ from each other.
    if (n.Name != D.Name)
        g->Add(MakeUndoPropertyString(m, gcPROP_NAME, e, n.Name));
    // With at most one point selected, a free code is written and a taken one is refused with a
    // message. With two or more points no code is written, since they would all get the same one.
    // CodeWarned lives in m_New, so the message appears once per confirmation and not once per
    // entity.
    if (n.Code != D.Code) {
        auto* point = dynamic_cast<CEntityPoint*>(e);
        if (D.Points <= 1 && point && !m->IsPointCodeFree(point, n.Code)) {
            // Codes name points uniquely: the other changes go on, the code stays.
            if (!n.CodeWarned) {
                n.CodeWarned = true;
                brvMsgBox(this,
                          n.Code.trimmed().isEmpty() ? LoadLangString(98026) : LoadLangMessage(HInstance, 98025, n.Code),
                          AppTitle(), MB_OK | MB_ICONWARNING | MB_TOPMOST);
            }
        } else if (D.Points <= 1) {
            g->Add(MakeUndoPropertyString(m, gcPROP_CODE, e, n.Code));
        } else if (!n.CodeWarned) {
            n.CodeWarned = true;
            brvMsgBox(this, LoadLangString(1304), AppTitle(), MB_OK | MB_ICONWARNING | MB_TOPMOST);
        }
    }
    if (!CMP_GC_COLOR(n.Color, D.Color))
        g->Add(MakeUndoPropertyColor(m, gcPROP_COLOR, e, n.Color));
    if (n.PenThick != D.PenThick)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_PENTHICK, e, n.PenThick));
    if (n.BrushThick != D.BrushThick)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_BRUSHTHICK, e, n.BrushThick));
    // The field holds metres and the loaded value is a float in micrometres. The comparison is
    // made after converting to that float, so it tests exactly what would be written: 0.002 gives
    // 2000.
    if (float(D.PenSymSizeM * 1000000.0) != D.PenSymSize)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_PENSYMBOLSIZE, e, float(D.PenSymSizeM * 1000000.0)));
    if (float(D.BrushSymSizeM * 1000000.0) != D.BrushSymSize)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_BRUSHSYMBOLSIZE, e, float(D.BrushSymSizeM * 1000000.0)));
    if (D.BrushRotationW != D.BrushRotation)
        g->Add(MakeUndoPropertyDouble(m, gcPROP_BRUSHROTATION, e, D.BrushRotationW));
    if (D.BrushScaleW != D.BrushScale)
        g->Add(MakeUndoPropertyDouble(m, gcPROP_BRUSHSCALE, e, D.BrushScaleW));
    // A null layer means the box has no object chosen, and the entities keep their own layers; the
    // same goes for the symbols below. Objects are compared by pointer, while the command carries
    // the EUID.
    if (n.Layer && n.Layer != D.Layer)
        g->Add(MakeUndoPropertyEUID(m, gcPROP_LAYER, e, n.Layer->GetEUID()));
    if (n.PenSymbol && n.PenSymbol != D.PenSymbol)
        g->Add(MakeUndoPropertyEUID(m, gcPROP_PENSYMBOL, e, n.PenSymbol->GetEUID()));
    if (n.BrushSymbol && n.BrushSymbol != D.BrushSymbol)
        g->Add(MakeUndoPropertyEUID(m, gcPROP_BRUSHSYMBOL, e, n.BrushSymbol->GetEUID()));
}

void TFormProperty::ApplySurveyBook(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    const SNew& n = m_New;
    if (n.Quality != D.Quality) {
        SPropertyValue cur;
        // Reads the quality of this entity, because the selection may be mixed. One that does not
        // have the property as an integer gets no command.
        if (e->GetProperty(gcPROP_FB_QUALITY, cur) && cur.Kind == gcPVK_INT) {
            // The coordinate commands go into the group ahead of the quality command and carry the
            // values the entity reports now, before its quality changes.
            if (n.Quality == 0 && cur.Int == 3) {
                // A known point becoming surveyed keeps its coordinates as they are now.
                for (int32_t id : {gcPROP_POINT_X, gcPROP_POINT_Y, gcPROP_POINT_Z}) {
                    SPropertyValue c;
                    if (e->GetProperty(id, c) && c.Kind == gcPVK_DOUBLE)
                        g->Add(MakeUndoPropertyDouble(m, id, e, c.Double));
                }
            }
            g->Add(MakeUndoPropertyLong(m, gcPROP_FB_QUALITY, e, n.Quality));
        }
    }
    if (n.BookFlags != D.BookFlags)
        g->Add(MakeUndoPropertyLong(m, gcPROP_FB_FLAGS, e, n.BookFlags));
    // East comes before north here, matching FidW and the ids counted up from gcPROP_FB_PLANI_E.
    // Reordering the boxes alone would test the wrong one.
    QLineEdit* boxes[] = {preFidicialiPlnEst, preFidicialiPlnNord, preFidicialiAltQuota};
    for (int i = 0; i < 3; ++i)
        if (D.FidW[i] != D.Fid[i] && Edited(boxes[i]))
            g->Add(MakeUndoPropertyDouble(m, gcPROP_FB_PLANI_E + i, e, D.FidW[i]));
    if (n.PlaniRel != D.PlaniRel)
        g->Add(MakeUndoPropertyLong(m, gcPROP_FB_PLANI_REL, e, n.PlaniRel));
    if (n.AltiRel != D.AltiRel)
        g->Add(MakeUndoPropertyLong(m, gcPROP_FB_ALTI_REL, e, n.AltiRel));
    if (n.Comment != D.Comment)
        g->Add(MakeUndoPropertyString(m, gcPROP_FB_COMMENT, e, n.Comment));
}

void TFormProperty::ApplyPoint(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    const SNew& n = m_New;
    // Points without a field book UID skip the survey-book values. The cast relies on EndEdit
    // calling this method for entities of type Point only.
    if (D.SurveyPoints > 0 && static_cast<CEntityPoint*>(e)->GetFieldBookUID() != 0)
        ApplySurveyBook(e, g);
    if (n.Typology != D.Typology)
        g->Add(MakeUndoPropertyString(m, gcPROP_FB_TYPOLOGY, e, n.Typology));
    const double* loaded[] = {&D.X, &D.Y, &D.Z};
    const double* field[] = {&D.XW, &D.YW, &D.ZW};
    QLineEdit* boxes[] = {ptEST, ptNORD, ptQUOTA};
    // Both tests are needed: a number read back from its text can differ slightly from the loaded
    // one, and without the edited test that difference would move the point. The ids must run on
    // from gcPROP_POINT_X in the order X, Y, Z.
    for (int i = 0; i < 3; ++i)
        if (*field[i] != *loaded[i] && Edited(boxes[i]))
            g->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_X + i, e, *field[i]));
    if (D.PtSymRotationW != D.PtSymRotation)
        g->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_SYMBOLROTATION, e, D.PtSymRotationW));
    if (n.PointSymbol && n.PointSymbol != D.PointSymbol)
        g->Add(MakeUndoPropertyEUID(m, gcPROP_POINT_SYMBOL, e, n.PointSymbol->GetEUID()));
    if (float(D.PtSymSizeM * 1000000.0) != D.PtSymSize)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_POINT_SYMBOLSIZE, e, float(D.PtSymSizeM * 1000000.0)));
    if (ptTRGEnable->isChecked() != D.PtUseInTin)
        g->Add(MakeUndoPropertyBool(m, gcPROP_POINT_USEINTIN, e, ptTRGEnable->isChecked()));
}

void TFormProperty::ApplyPLine(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    const SNew& n = m_New;
    if (n.ExtrusionType != D.ExtrusionType)
        g->Add(MakeUndoPropertyLong(m, gcPROP_PLINE_EXTRUSIONTYPE, e, n.ExtrusionType));
    if (D.ExtrusionValueW != D.ExtrusionValue)
        g->Add(MakeUndoPropertyDouble(m, gcPROP_PLINE_EXTRUSIONVALUE, e, D.ExtrusionValueW));
    // Each row holds the property id, its check box and the loaded state. A new yes/no property of
    // polylines needs only another row.
    const std::pair<int32_t, std::pair<QCheckBox*, bool>> flags[] = {
        {gcPROP_PLINE_CLOSED, {plClosed, D.Closed}},       {gcPROP_PLINE_CONSTRAINT, {plConstraint, D.Constraint}},
        {gcPROP_PLINE_USEINTIN, {plTrgEnable, D.PlUseInTin}}, {gcPROP_PLINE_HOLE, {plHole, D.Hole}},
        {gcPROP_PLINE_PERIMETER, {plPerimeter, D.Perimeter}}, {gcPROP_PLINE_CONTOUR, {plCDL, D.Contour}}};
    for (const auto& [id, box] : flags)
        if (box.first->isChecked() != box.second)
            g->Add(MakeUndoPropertyBool(m, id, e, box.first->isChecked()));
    if (n.Smooth != D.Smooth)
        g->Add(MakeUndoPropertyLong(m, gcPROP_PLINE_SMOOTH, e, n.Smooth));
    if (float(D.EndSymSizeM * 1000000.0) != D.EndSymSize)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_PLINE_ENDSYMBOLSIZE, e, float(D.EndSymSizeM * 1000000.0)));
    if (n.EndSymbols != D.EndSymbols)
        g->Add(MakeUndoPropertyLong(m, gcPROP_PLINE_ENDSYMBOLS, e, n.EndSymbols));
}

void TFormProperty::ApplyText(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    const SNew& n = m_New;
    if (n.Align != D.Align)
        g->Add(MakeUndoPropertyLong(m, gcPROP_TEXT_ALIGN, e, n.Align));
    if (n.TextFlags != D.TextFlags)
        g->Add(MakeUndoPropertyLong(m, gcPROP_TEXT_FLAGS, e, n.TextFlags));
    if (n.Text != D.Text)
        g->Add(MakeUndoPropertyString(m, gcPROP_TEXT_TEXT, e, n.Text));
    if (n.Font && n.Font != D.Font)
        g->Add(MakeUndoPropertyEUID(m, gcPROP_TEXT_FONT, e, n.Font->GetEUID()));
    const double loaded[] = {D.TX, D.TY, D.TZ};
    const double field[] = {D.TXW, D.TYW, D.TZW};
    for (int i = 0; i < 3; ++i)
        if (field[i] != loaded[i])
            g->Add(MakeUndoPropertyDouble(m, gcPROP_TEXT_X + i, e, field[i]));
    // Rounded to the nearest tenth: an untouched rotation comes back as it was.
    const double tenths = D.RotationW * 1800.0 / std::numbers::pi;
    // The field is in radians and the property in tenths of a degree: pi/2 gives 900. A value that
    // is not finite, or too large to fit in 32 bits, keeps the loaded rotation.
    const int32_t rotation = std::isfinite(tenths) && std::abs(tenths) < 2e9 ? int32_t(std::lround(tenths)) : D.Rotation;
    if (rotation != D.Rotation)
        g->Add(MakeUndoPropertyLong(m, gcPROP_TEXT_ROTATION, e, rotation));
    if (float(D.TextHeightM * 1000000.0) != D.TextHeight)
        g->Add(MakeUndoPropertyFloat(m, gcPROP_TEXT_HEIGHT, e, float(D.TextHeightM * 1000000.0)));
    if (ttTRGEnable->isChecked() != D.TxUseInTin)
        g->Add(MakeUndoPropertyBool(m, gcPROP_TEXT_USEINTIN, e, ttTRGEnable->isChecked()));
}

void TFormProperty::ApplyArc(CCadEntity* e, TCommandPerformerGroup* g)
{
    CCadManager* m = m_Params.Manager;
    if (arcInvert->isChecked() != m_Data.ArcInverted)
        g->Add(MakeUndoPropertyBool(m, gcPROP_ARC_INVERTED, e, arcInvert->isChecked()));
    if (arcCircle->isChecked() != m_Data.ArcCircle)
        g->Add(MakeUndoPropertyBool(m, gcPROP_ARC_FULLCIRCLE, e, arcCircle->isChecked()));
}

void TFormProperty::ApplyImage(CCadEntity* e, TCommandPerformerGroup* g)
{
    // m_NewPlacement is null when the selection has no common placement; the images then keep
    // their own. Otherwise each image gets the same edited placement.
    if (m_New.PlacementChanged && m_NewPlacement)
        g->Add(new CUCmd_Image_ChangeGeoRef(e, *m_NewPlacement));
    if (m_New.ImageFlags != m_Data.ImageFlags)
        g->Add(MakeUndoPropertyLong(m_Params.Manager, gcPROP_IMAGE_DRAWFLAGS, e, m_New.ImageFlags));
}

void TFormProperty::ApplyReference(CCadEntity* e, TCommandPerformerGroup* g)
{
    // The distance from gcPROP_REF_X is the index into Ref and RefW, so the ids must be
    // consecutive and in the order listed here.
    for (int32_t id : {gcPROP_REF_X, gcPROP_REF_Y, gcPROP_REF_Z, gcPROP_REF_SCALEX, gcPROP_REF_SCALEY, gcPROP_REF_ROTATION}) {
        const int i = id - gcPROP_REF_X;
        if (m_Data.RefW[i] != m_Data.Ref[i])
            g->Add(MakeUndoPropertyDouble(m_Params.Manager, id, e, m_Data.RefW[i]));
    }
}

void TFormProperty::EndEdit(bool apply)
{
    CCadManager* m = m_Params.Manager;
    CDocument* doc = m_Params.Document;
    // m_Released is set at the end of this method, so a second call without a new load writes
    // nothing. The release steps below can be repeated, as each one tests or resets its pointer.
    if (apply && m && doc && !m_Released) {
        // The embedded list pages, each its own group inside the confirmation's step.
        if (m_Vertex && m_Vertex->Changed())
            m_Vertex->ApplyChanges();
        if (m_Attributes)
            m_Attributes->ApplyChanges();
        if (m_Images)
            m_Images->ApplyChanges();
        // Must come before ReadControls, which takes SmoothLevelW and PlacementW from m_Data, and
        // before the Apply methods, which compare the other edited numbers there.
        if (m_Fields)
            m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
        ReadControls();
        m_NewPlacement.reset();
        if (m_New.PlacementChanged) {
            // Read once: every selected image sharing the placement gets the edited one.
            SPropertyValue v;
            if (doc->GetSelCommonProperty(gcPROP_IMAGE_PLACEMENT, v) && v.Kind == gcPVK_IMAGEPARAMS) {
                // Works on a copy of the common placement, so the members that the page does not
                // edit keep their values.
                m_NewPlacement = std::make_unique<gcIMAGEPARAMS2>(v.ImageParams);
                m_NewPlacement->Size = 140;
                if (m_NewPlacement->Mode == 0) {
                    m_NewPlacement->OriginX = m_Data.PlacementW[0];
                    m_NewPlacement->OriginY = m_Data.PlacementW[1];
                    // The boxes show scales, while the placement stores reciprocals and the
                    // negated angle: a scale of 4 is stored as 0.25. This is why CheckValues turns
                    // away a scale typed as 0.
                    m_NewPlacement->InvScaleX = 1.0 / m_Data.PlacementW[2];
                    m_NewPlacement->InvScaleY = 1.0 / m_Data.PlacementW[3];
                    m_NewPlacement->NegRotation = -m_Data.PlacementW[4];
                }
            }
        }
        auto group = std::make_unique<TCommandPerformerGroup>(0x133, doc->GetUndoName(3064));
        if (m_Annotations)
            ApplyAnnotations(group.get());
        const SPropertyDlgData& D = m_Data;
        for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
            ApplyGlobal(e, group.get());
            // The global properties have gone to every entity by now; the rest depends on the kind
            // and runs only where m_Data counted entities of that kind.
            switch (e->GetObjectID()) {
            case ECadObjType::Point:
                if (D.Points > 0)
                    ApplyPoint(e, group.get());
                break;
            case ECadObjType::PLine:
                if (D.PLines > 0)
                    ApplyPLine(e, group.get());
                break;
            case ECadObjType::Text:
                if (D.Texts > 0)
                    ApplyText(e, group.get());
                break;
            case ECadObjType::Arc:
                if (D.Arcs > 0)
                    ApplyArc(e, group.get());
                break;
            case ECadObjType::Image:
                if (D.Images > 0)
                    ApplyImage(e, group.get());
                break;
            case ECadObjType::Reference:
                if (D.References > 0)
                    ApplyReference(e, group.get());
                break;
            default:
                break;
            }
        }
        // An empty group is destroyed with its unique_ptr, so a confirmation without differences
        // adds no command here. Otherwise release hands the group to the document, and display
        // updates are held back until the command has been added.
        if (group->GetCount() > 0) {
            m->LockUpdate();
            doc->AddCommand(group.release());
            m->UnlockUpdate();
            m->DoRepaint();
            m->DoRemakeDispList();
            m->DoRemakeDispListSel();
            m->TestAndRepaint();
        }
    }
    if (m_Fields) {
        m_Fields->UnselectForm();
        m_Fields.reset();
    }
    // The records in m_AnnotationRec belong to this database, so they are cleared together with
    // it. Focus events can still reach the boxes afterwards, and AnnotationFocus does nothing for
    // a null record.
    if (m_Annotations) {
        m_Annotations->__Release();
        m_Annotations = nullptr;
    }
    for (auto*& r : m_AnnotationRec)
        r = nullptr;
    m_Released = true;
}

// ---- annotations ----

void TFormProperty::LoadAnnotations(CAttributesDB* db)
{
    // The dialog holds on to this database until EndEdit releases it. With a null database the
    // records become null and the boxes are left as they are.
    m_Annotations = db;
    for (int i = 0; i < 4; ++i) {
        gcENTITYATTRIBUTE* rec = db ? db->Find(gcEAC_ANNOTATIONS, AnnotationName(i)) : nullptr;
        if (rec && rec->Type != gcEAT_TEXT)
            rec = nullptr; // annotations are texts; another kind is not ours to show
        m_AnnotationRec[i] = rec;
        if (!db)
            continue;
        if (!rec)
            edAnnotation[i]->clear();
        else if (rec->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS)
            edAnnotation[i]->setText(LoadLangString(70144));
        else
            edAnnotation[i]->setText(rec->Text);
        // ApplyAnnotations goes by the modified flag alone, so it must be off after filling; a box
        // still marked as modified would produce commands without any typing.
        edAnnotation[i]->setModified(false);
    }
}

void TFormProperty::AnnotationFocus(int i, bool entering)
{
    gcENTITYATTRIBUTE* rec = m_AnnotationRec[i];
    QLineEdit* box = edAnnotation[i];
    // Only for untouched boxes whose points differ: entering swaps the placeholder for the text of
    // the record, leaving puts the placeholder back. Once the user has typed, the box is left
    // alone, or the typing would be lost.
    if (box->isModified() || !rec || !(rec->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS))
        return;
    box->setText(entering ? rec->Text : LoadLangString(70144));
    box->setModified(false);
}

bool TFormProperty::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        for (int i = 0; i < 4; ++i)
            if (o == edAnnotation[i])
                AnnotationFocus(i, e->type() == QEvent::FocusIn);
    // The event is passed on, so the box still does its own focus handling after the text has been
    // swapped.
    return QDialog::eventFilter(o, e);
}

void TFormProperty::ApplyAnnotations(TCommandPerformerGroup* group)
{
    CCadManager* m = m_Params.Manager;
    if (!m || !m_Annotations)
        return;
    enum { None, Delete, Replace, Add } what[4] = {None, None, None, None};
    QString text[4];
    for (int i = 0; i < 4; ++i) {
        if (!edAnnotation[i]->isModified())
            continue;
        text[i] = Trimmed(edAnnotation[i]->text());
        // An emptied box deletes if a record was loaded and otherwise does nothing. A filled box
        // replaces a loaded record, or adds a new one if there was none. Text made only of blanks
        // counts as empty.
        if (text[i].isEmpty())
            what[i] = m_AnnotationRec[i] ? Delete : None;
        else
            what[i] = m_AnnotationRec[i] ? Replace : Add;
    }
    // Calls back once per selected point and releases its database afterwards. The database is
    // requested with false and may be null, so each callback tests it before searching.
    auto points = [m](auto&& each) {
        for (CCadEntity* p = m->FirstSelectEntityObjByType(EWalkClass::Point); p;
             p = m->NextSelectEntityObjByType(p, EWalkClass::Point)) {
            CAttributesDB* db = p->GetAttributesDB(false);
            each(p, db);
            if (db)
                db->__Release();
        }
    };
    // Deletions.
    for (int i = 0; i < 4; ++i) {
        if (what[i] != Delete)
            continue;
        // Looks up the attribute in each point's own database, because a selected point may lack
        // it; such a point gets no command.
        points([&](CCadEntity* p, CAttributesDB* db) {
            if (const gcENTITYATTRIBUTE* a = db ? db->Find(gcEAC_ANNOTATIONS, AnnotationName(i)) : nullptr)
                group->Add(new CUCmd_EntAttribute_AddDelete(false, m, p, a, -1));
        });
    }
    // Replacements and additions: a point holding one of that name gets it replaced in place, so
    // no point ever holds two annotations of one name.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4; ++i) {
            if (what[i] != (pass == 0 ? Replace : Add))
                continue;
            gcENTITYATTRIBUTE* rec = nullptr;
            if (what[i] == Replace) {
                rec = m_AnnotationRec[i];
                // The edited text goes into the loaded record, which then serves as the source for
                // every point. Clearing the flags removes the mark for differing texts, since all
                // points that hold the annotation now get the same one.
                rec->Text = text[i];
                rec->runtimeFlags = 0;
            } else {
                rec = m_Annotations->AddTextAttribute(gcEAC_ANNOTATIONS, AnnotationName(i), text[i]);
                m_AnnotationRec[i] = rec;
            }
            // Replace touches only points that already hold the name, while Add reaches every
            // selected point. Add can still meet an existing attribute, because LoadAnnotations
            // drops records that are not text; that one is replaced too.
            const bool addToAll = what[i] == Add;
            points([&](CCadEntity* p, CAttributesDB* db) {
                const gcENTITYATTRIBUTE* a = db ? db->Find(gcEAC_ANNOTATIONS, AnnotationName(i)) : nullptr;
                if (a) {
                    // The position is read before the delete command is made and given to the add
                    // command, so the new attribute takes the place of the old one. A point
                    // without the attribute gets -1 instead of a position.
                    const int pos = db->GetAttributePosition(a, gcEAC_ANY);
                    group->Add(new CUCmd_EntAttribute_AddDelete(false, m, p, a, -1));
                    group->Add(new CUCmd_EntAttribute_AddDelete(true, m, p, rec, pos));
                } else if (addToAll) {
                    group->Add(new CUCmd_EntAttribute_AddDelete(true, m, p, rec, -1));
                }
            });
        }
    }
}
