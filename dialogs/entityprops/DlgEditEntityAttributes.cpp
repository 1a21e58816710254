/*
 * Presents the attribute records of the working copy as rows of number, name, type and value, and
 * turns finished cell edits into changes of those records. Texts are read through CellText at each
 * paint, so no cell keeps a copy of its own. Name and value edits arrive in NewText, which hands
 * the outcome to AfterEdit for the record's flags; a type is picked in the list made by
 * CreateEditor and goes through NewType. The edits stay in the working copy until ApplyChanges
 * writes them to the entities.
 */
#include "dialogs/entityprops/DlgEditEntityAttributes.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/VTEditors.h"
#include "platform/ui/VirtualTreeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {
// Shared by every attribute list of the run, widths and all.
std::vector<SGridHeaderDef>& Headers()
{
    // The order has to match EColumn, because cells are addressed by their position in this table.
    static std::vector<SGridHeaderDef> headers = {MakeGridHeader(0, 209801, 22, 'L'), MakeGridHeader(100, 209802, 144, 'L'),
                                                  MakeGridHeader(200, 209803, 104, 'L'),
                                                  MakeGridHeader(201, 209804, 318, 'L')};
    return headers;
}

// NaN and infinities fail, and so does a finite value beyond the bounds: 1e39 is refused although
// a double can hold it.
bool InRange(double v)
{
    return std::isfinite(v) && v >= -1e38 && v <= 1e38;
}
} // namespace

TDlgEditEntityAttributes::TDlgEditEntityAttributes(QWidget* owner)
    : TDlgEditAttributesBase(owner, Headers(), QStringLiteral("AttribListGrid.ini"), QStringLiteral("AttribList"),
                             "DlgEditEntityAttributes", gcEAC_ATTRIBUTES, 209809, 209811)
{
    // Index 0 puts the caption above the grid, which the list base has already added to the panel.
    PanelLayout->insertWidget(0, new QLabel(LoadLangString(209812), BottomPanel));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    PanelLayout->addLayout(buttons);
    auto* note = new QLabel(LoadLangString(209815), BottomPanel);
    note->setWordWrap(true);
    PanelLayout->addWidget(note);
    btnNew->setToolTip(LoadLangString(209813));
    btnDelete->setToolTip(LoadLangString(209814));
    ApplyFormTexts(209800, 209816, 209817, 209818, 209819, 209820, 209821);
}

QString TDlgEditEntityAttributes::TypeName(int type)
{
    // The four names have consecutive message ids, so type 2 loads 209807; the range test keeps
    // other types from loading an unrelated text.
    return type >= 0 && type <= 3 ? LoadLangString(209805 + type) : QStringLiteral("?");
}

QString TDlgEditEntityAttributes::CellText(int row, int column) const
{
    const gcENTITYATTRIBUTE* a = Record(row);
    if (!a)
        return {};
    switch (column) {
    case colRow:
        return QString::number(row + 1);
    case colName:
        return a->Name;
    case colType:
        return TypeName(a->Type);
    case colValue:
        // Values that differ between the entities show message 209810 instead of the record's own
        // value. While the grid is editing, the stored value is returned, so the marker text is
        // not taken for the value.
        if ((a->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS) && !(Grid && Grid->IsEditing()))
            return LoadLangString(209810);
        switch (a->Type) {
        case gcEAT_TEXT:
            return a->Text;
        case gcEAT_INT32:
            return QString::number(a->Int);
        case gcEAT_DOUBLE:
            return _Double2StrW(a->Double, NUM_KIND_PLAIN);
        case gcEAT_EXTDOCREF:
            return QStringLiteral("%1|%2|%3").arg(a->Text, a->Text2, a->Text3);
        default:
            return QStringLiteral("?");
        }
    default:
        return {};
    }
}

bool TDlgEditEntityAttributes::CanEdit(int row, int column) const
{
    // The range covers name, type and value; the row number in column 0 stays read-only.
    return Record(row) && column >= colName && column <= colValue;
}

IVTEditLink* TDlgEditEntityAttributes::CreateEditor(int row, int column)
{
    const gcENTITYATTRIBUTE* a = Record(row);
    // A null link leaves the name and value cells to the plain text editor.
    if (!a || column != colType)
        return nullptr;
    QStringList names;
    // The list is filled in type order, so the picked index is itself the type number that NewType
    // expects.
    for (int t = 0; t < 4; ++t)
        names << TypeName(t);
    return new TVTDropDownListEditor(names, a->Type,
                                     [this, row](TVirtualTreeView*, VTEditorEndEdit_DropDownList_Params& p) {
                                         // The record is looked up by row when the pick arrives,
                                         // not held as a pointer since the list was opened.
                                         if (gcENTITYATTRIBUTE* r = Record(row))
                                             NewType(r, p.ItemIndex);
                                         RepaintRows();
                                     });
}

void TDlgEditEntityAttributes::NewType(gcENTITYATTRIBUTE* a, int type)
{
    // Picking the current type again, or an index outside 0 to 3 such as -1, leaves the record and
    // its flags untouched.
    if (type == a->Type || type < 0 || type > 3)
        return;
    // A new record keeps its flags. One the entities already have is marked modified and loses the
    // differs mark, so CellText shows its value again.
    if (!(a->runtimeFlags & gcENTATTRRUNTIMEFLG_NEW)) {
        a->runtimeFlags &= ~gcENTATTRRUNTIMEFLG_DIFFERS;
        a->runtimeFlags |= gcENTATTRRUNTIMEFLG_MODIFIED;
    }
    m_DB->ChangeAttributeType(m_Class, a->Name, gcENTITYATTRIBUTETYPE(type));
}

bool TDlgEditEntityAttributes::NewValue(gcENTITYATTRIBUTE* a, const QString& text)
{
    switch (a->Type) {
    case gcEAT_TEXT:
        // The exact comparison decides: two texts that merely sort as equal in the locale still
        // count as a change.
        if (QString::localeAwareCompare(a->Text, text) == 0 && a->Text == text)
            return false;
        a->Text = text;
        return true;
    case gcEAT_INT32: {
        bool ok = false;
        // Text such as "12.5", an empty cell or a number beyond 32 bits fails to convert, and the
        // stored integer stays.
        const int v = text.trimmed().toInt(&ok);
        if (!ok || v == a->Int)
            return false;
        a->Int = v;
        return true;
    }
    case gcEAT_DOUBLE: {
        // An emptied cell keeps this start value and so stores "undefined". Typed text whose
        // result is out of range or undefined falls back to the stored value: with 5 stored, a
        // result of 1e39 turns v into 5 and the edit counts as no change.
        double v = UNDEFINED_REAL;
        if (!text.trimmed().isEmpty()) {
            v = _Str2DoubleW(text.trimmed(), NUM_KIND_PLAIN);
            if (!InRange(v) || v == UNDEFINED_REAL)
                v = a->Double;
        }
        // Clearing a cell whose stored number is already undefined or out of range keeps that
        // number instead of replacing it.
        if ((!InRange(v) || v == UNDEFINED_REAL) && (!InRange(a->Double) || a->Double == UNDEFINED_REAL))
            v = a->Double;
        if (v == a->Double)
            return false;
        a->Double = v;
        return true;
    }
    case gcEAT_EXTDOCREF:
        return NewReference(a, text);
    default:
        return false;
    }
}

void TDlgEditEntityAttributes::NewText(int row, int column, const QString& text)
{
    gcENTITYATTRIBUTE* a = Record(row);
    if (!a)
        return;
    if (column == colName)
        AfterEdit(a, NewName(a, text), false);
    else if (column == colValue)
        AfterEdit(a, NewValue(a, text), true);
    // Runs after a refused edit too, so the cell is read from the record again.
    RepaintRows();
}

gcENTITYATTRIBUTE* TDlgEditEntityAttributes::AddNewRecord(const QString& name)
{
    // A new attribute starts as text; its type can be changed afterwards in the type column.
    return m_DB->AddTextAttribute(m_Class, name, QStringLiteral("?"));
}

void TDlgEditEntityAttributes::UpdateButtons()
{
    btnDelete->setEnabled(!SelectedRecords().empty());
    btnNew->setEnabled(true);
}
