/*
 * Keeps the side count, side length and radius of a regular polygon in agreement while the user
 * types. The side is a chord of the circle through the corners, so editing the count or radius
 * recalculates the side, and editing the side recalculates the radius. GetValues returns only the
 * count and radius, as the side follows from them. The installer at the end connects this dialog
 * and two others to the document's question hooks.
 */
#include "dialogs/FormRayRPoligon.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FormEditPLineAttribute.h"
#include "dialogs/FormNewSymbol.h"
#include "document/DocumentAsk.h"
#include "platform/numbers/NumConvert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFormRayRPoligon::TFormRayRPoligon(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormRayRPoligon"));
    setWindowTitle(LoadLangString(72000));
    NumLati = Edit(this, "NumLati");
    DimLato = Edit(this, "DimLato");
    Raggio = Edit(this, "Raggio");
    Raggio->setMaxLength(128);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadLangString(72003), this), 0, 0);
    grid->addWidget(NumLati, 0, 1);
    grid->addWidget(new QLabel(LoadLangString(72004), this), 1, 0);
    grid->addWidget(DimLato, 1, 1);
    grid->addWidget(new QLabel(LoadLangString(72005), this), 2, 0);
    grid->addWidget(Raggio, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeOkCancelRow(this, 72001, 72002, btnOk, btnCancel, true));
    // textEdited reports only the user's typing, not setText, so one field can fill another
    // without setting off its handler in turn.
    connect(NumLati, &QLineEdit::textEdited, this, [this] { SidesOrRadiusEdited(); });
    connect(Raggio, &QLineEdit::textEdited, this, [this] { SidesOrRadiusEdited(); });
    connect(DimLato, &QLineEdit::textEdited, this, [this] { SideEdited(); });
}

void TFormRayRPoligon::SetValues(int sides, double radius)
{
    m_Updating = true;
    NumLati->setText(QString::number(sides));
    Raggio->setText(_Double2StrW(radius, NUM_KIND_DEFAULT));
    // A count of zero or less would break the division, so the side is then undefined. With radius
    // 10, six sides give 2 x 10 x sin(30°) = 10.
    const double side = sides > 0 ? 2 * radius * std::sin(kPi / sides) : UNDEFINED_REAL;
    DimLato->setText(_Double2StrW(side, NUM_KIND_DEFAULT));
    m_Updating = false;
}

// Also repairs the field, so the count shown matches the one calculated with: an empty field,
// "abc" or "2" all become 3. Callers can rely on at least 3, which keeps sin(pi / n) above zero.
int TFormRayRPoligon::Sides()
{
    // fewer than 3 sides (or no number) is replaced by 3 in its field first
    bool ok = false;
    int n = NumLati->text().trimmed().toInt(&ok);
    if (!ok || n < 3) {
        n = 3;
        m_Updating = true;
        NumLati->setText(QStringLiteral("3"));
        m_Updating = false;
    }
    return n;
}

// The radius is held and the side follows: 3 sides and radius 5 give about 8.66. An unreadable
// radius makes the side undefined.
void TFormRayRPoligon::SidesOrRadiusEdited()
{
    if (m_Updating)
        return;
    const int n = Sides();
    const double r = _Str2DoubleW(Raggio->text(), NUM_KIND_DEFAULT);
    m_Updating = true;
    DimLato->setText(_Double2StrW(IsUsableReal(r) ? 2 * r * std::sin(kPi / n) : UNDEFINED_REAL, NUM_KIND_DEFAULT));
    m_Updating = false;
}

// The inverse calculation, with the count held: a side of 10 on a square gives a radius of 10 / (2
// x 0.7071), about 7.07.
void TFormRayRPoligon::SideEdited()
{
    if (m_Updating)
        return;
    const int n = Sides();
    const double s = _Str2DoubleW(DimLato->text(), NUM_KIND_DEFAULT);
    m_Updating = true;
    Raggio->setText(_Double2StrW(IsUsableReal(s) ? s / (2 * std::sin(kPi / n)) : UNDEFINED_REAL, NUM_KIND_DEFAULT));
    m_Updating = false;
}

// Leaves the fields alone, unlike Sides: a bad count is returned as 3 without being rewritten.
// Both outputs stay untouched when the radius cannot be used.
bool TFormRayRPoligon::GetValues(int& sides, double& radius) const
{
    bool ok = false;
    const int n = NumLati->text().trimmed().toInt(&ok);
    const double r = _Str2DoubleW(Raggio->text(), NUM_KIND_DEFAULT);
    if (!IsUsableReal(r))
        return false;
    sides = ok && n >= 3 ? n : 3;
    radius = r;
    return true;
}

void InstallPolygonAndPLineAttributeDialogs()
{
    TDocumentAskHooks& hooks = DocumentAskHooks();
    hooks.EditRegularPolygon = [](int& sides, double& radius) {
        // One dialog object serves all the rounds, so the user's text is still there when an
        // unusable radius brings the dialog up again. Cancelling returns false with the caller's
        // values unchanged.
        TFormRayRPoligon dlg;
        dlg.SetValues(sides, radius);
        // a radius that does not read keeps the dialog open
        while (dlg.exec() == QDialog::Accepted)
            if (dlg.GetValues(sides, radius))
                return true;
        return false;
    };
    hooks.EditPLineAttributes = [](CCadManager* manager, tagCOLORSTRUCT& colour, double& thickness) {
        return TFormEditPLineAttribute::Ask(manager, colour, thickness);
    };
    TFormNewSymbol::Install();
}
