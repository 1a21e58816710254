/*
 * Collects the options for parallel lines: distance, side, repetitions and an elevation shift. One
 * settings record, shared by the whole program, links the parts: the constructor fills the boxes
 * from it and Validate writes it back once every input in use has been read. The dialog makes no
 * parallels itself; after OK the result is in ParalleleSettings. The two pick buttons hide the
 * dialog, take a side or a distance from the drawing and show it again.
 */
#include "survey/pointdialogs/FormParallele.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumFmt.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

SParalleleSettings& ParalleleSettings()
{
    // Created on the first call and kept until the program ends, so the next dialog opens with the
    // last accepted values. Callers get a reference, and what they write is seen by everyone.
    static SParalleleSettings settings;
    return settings;
}

// Reads a length in the user's current distance unit. Without a number manager both the unit
// system and the unit fall back to 0. The output is written only on success, so a value the caller
// set beforehand survives a failed read.
bool ScanUserDistance(const QString& text, double& metres)
{
    const CBrvNoManager* nm = GetBrvNoManager();
    const int system = nm ? nm->GetUnitSystem() : 0;
    const int unit = nm ? nm->GetDistValue(system, NUM_KIND_DISTANCE) : 0;
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    // utf16() gives a zero-terminated buffer that belongs to the string, so it is valid for this
    // call without a copy.
    distRealScanW(reinterpret_cast<const char16_t*>(text.utf16()), &v, nullptr, int16_t(system), int16_t(unit), &error);
    // A scan without an error is not enough: infinities, NaN and sizes above 1e38 are refused too,
    // so 1e39 fails.
    if (error != NUMSCAN_OK || !std::isfinite(v) || std::abs(v) > 1e38)
        return false;
    metres = v;
    return true;
}

// Works like ScanUserDistance but applies no unit: 2.5 stays 2.5 whatever unit the user has set.
// Validate needs this for the slope percentages.
bool ScanPlainReal(const QString& text, double& value)
{
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    numRealScanW(reinterpret_cast<const char16_t*>(text.utf16()), &v, &error);
    if (error != NUMSCAN_OK || !std::isfinite(v) || std::abs(v) > 1e38)
        return false;
    value = v;
    return true;
}

namespace {
// The parent decides which buttons exclude each other. The two side buttons share the group box
// and the three elevation buttons share their own widget, so a choice in one group leaves the
// other alone.
QRadioButton* Radio(QWidget* parent, const char* name, int id)
{
    auto* r = new QRadioButton(LoadLangString(id), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}
QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFormParallele::TFormParallele(QWidget* owner, SParalleleParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormParallele"));
    setWindowTitle(LoadLangString(68000));
    const SParalleleSettings& s = ParalleleSettings();

    PanelObjSel = new QLabel(this);
    PanelObjSel->setObjectName(QStringLiteral("PanelObjSel"));
    PanelObjSel->setFrameShape(QFrame::Panel);
    PanelObjSel->setAlignment(Qt::AlignCenter);
    // Without parameters or a CAD manager the panel shows a count of 0.
    const int selected = m_Params && m_Params->CadManager ? m_Params->CadManager->GetSelEntityCount() : 0;
    PanelObjSel->setText(FormatLangString(5202, selected));

    auto* distLabel = new QLabel(LoadLangString(68004), this);
    Dist = Edit(this, "Dist");
    DistBtn = new QPushButton(QStringLiteral("..."), this);
    DistBtn->setObjectName(QStringLiteral("DistBtn"));

    auto* side = new QGroupBox(LoadLangString(68003), this);
    side->setObjectName(QStringLiteral("gbLato"));
    rbDestra = Radio(side, "rbDestra", 68006);
    rbSinistra = Radio(side, "rbSinistra", 68007);
    btnPikLato = new QPushButton(QStringLiteral("..."), side);
    btnPikLato->setObjectName(QStringLiteral("btnPikLato"));
    auto* sl = new QHBoxLayout(side);
    sl->addWidget(rbDestra);
    sl->addWidget(rbSinistra);
    sl->addWidget(btnPikLato);

    RipetizioniEnabled = new QCheckBox(LoadLangString(68008), this);
    RipetizioniEnabled->setObjectName(QStringLiteral("RipetizioniEnabled"));
    NumRipetizioni = Edit(this, "NumRipetizioni");

    TraslaQEnabled = new QCheckBox(LoadLangString(68009), this);
    TraslaQEnabled->setObjectName(QStringLiteral("TraslaQEnabled"));
    auto* elev = new QWidget(this);
    rbFixedDeltaZ = Radio(elev, "rbFixedDeltaZ", 68010);
    rbPendXY = Radio(elev, "rbPendXY", 68011);
    rbPendYX = Radio(elev, "rbPendYX", 68012);
    DeltaQuota = Edit(elev, "DeltaQuota");
    edPendXY = Edit(elev, "edPendXY");
    edPendYX = Edit(elev, "edPendYX");
    lblSlopeXYPercent = new QLabel(QStringLiteral("%"), elev);
    lblSlopeXYPercent->setObjectName(QStringLiteral("lblSlopeXYPercent"));
    lblSlopeYXPercent = new QLabel(QStringLiteral("%"), elev);
    lblSlopeYXPercent->setObjectName(QStringLiteral("lblSlopeYXPercent"));
    auto* eg = new QGridLayout(elev);
    eg->setContentsMargins(16, 0, 0, 0);
    eg->addWidget(rbFixedDeltaZ, 0, 0);
    eg->addWidget(DeltaQuota, 0, 1);
    eg->addWidget(rbPendXY, 1, 0);
    eg->addWidget(edPendXY, 1, 1);
    eg->addWidget(lblSlopeXYPercent, 1, 2);
    eg->addWidget(rbPendYX, 2, 0);
    eg->addWidget(edPendYX, 2, 1);
    eg->addWidget(lblSlopeYXPercent, 2, 2);

    auto* top = new QGridLayout;
    top->addWidget(distLabel, 0, 0);
    top->addWidget(Dist, 0, 1);
    top->addWidget(DistBtn, 0, 2);
    top->addWidget(RipetizioniEnabled, 1, 0);
    top->addWidget(NumRipetizioni, 1, 1);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 68001, 68002, btnOk, btnCancel, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelObjSel);
    layout->addLayout(top);
    layout->addWidget(side);
    layout->addWidget(TraslaQEnabled);
    layout->addWidget(elev);
    layout->addLayout(buttons);

    // the remembered values
    Dist->setText(_Double2StrW(s.Distance, NUM_KIND_DISTANCE));
    // Side is 1 for rbDestra and 0 for rbSinistra, the same coding that Validate stores.
    rbDestra->setChecked(s.Side != 0);
    rbSinistra->setChecked(s.Side == 0);
    RipetizioniEnabled->setChecked(s.Repetitions != 0);
    NumRipetizioni->setText(QString::number(uint32_t(s.RepetitionCount)));
    TraslaQEnabled->setChecked(s.ShiftElevation != 0);
    // ElevationValue has two meanings: a length in mode 0 and a percentage in modes 1 and 2, hence
    // the two ways of formatting it. As a slope, 2.5 shows as "2.50". Only the box of the
    // remembered mode is filled; the other two start empty.
    const QString slope = QString::asprintf("%0.2lf", s.ElevationValue);
    switch (s.ElevationMode) {
    case 1:
        rbPendXY->setChecked(true);
        edPendXY->setText(slope);
        break;
    case 2:
        rbPendYX->setChecked(true);
        edPendYX->setText(slope);
        break;
    default:
        rbFixedDeltaZ->setChecked(true);
        DeltaQuota->setText(_Double2StrW(s.ElevationValue, NUM_KIND_DISTANCE));
        break;
    }

    // Connected after the boxes are filled, so restoring the values does not trigger updates. The
    // first one comes from showEvent.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{RipetizioniEnabled, TraslaQEnabled, rbFixedDeltaZ, rbPendXY, rbPendYX})
        connect(b, &QAbstractButton::toggled, this, [this] { EnableInputs(); });
    connect(btnPikLato, &QPushButton::clicked, this, [this] { btnPikLatoClick(); });
    connect(DistBtn, &QPushButton::clicked, this, [this] { DistBtnClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Validate sets the message id whenever it returns false, so the box has a text for each
        // failure.
        int message = 0;
        if (Validate(message))
            accept();
        else
            brvMsgBox(nullptr, LoadLangString(message), windowTitle(), MB_OK | MB_ICONERROR);
    });
}

void TFormParallele::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs whenever the dialog is shown, which includes its return after a pick.
    EnableInputs();
}

void TFormParallele::EnableInputs()
{
    NumRipetizioni->setEnabled(RipetizioniEnabled->isChecked());
    // The shift check box rules over the three modes: an elevation box is open only when the shift
    // is on and its own radio button is checked. Disabling does not uncheck the radio buttons, so
    // the chosen mode is still there when the shift is turned on again.
    const bool shift = TraslaQEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{rbFixedDeltaZ, rbPendXY, rbPendYX})
        w->setEnabled(shift);
    DeltaQuota->setEnabled(shift && rbFixedDeltaZ->isChecked());
    edPendXY->setEnabled(shift && rbPendXY->isChecked());
    lblSlopeXYPercent->setEnabled(shift && rbPendXY->isChecked());
    edPendYX->setEnabled(shift && rbPendYX->isChecked());
    lblSlopeYXPercent->setEnabled(shift && rbPendYX->isChecked());
}

bool TFormParallele::Validate(int& message)
{
    // Everything is read into local variables first, and the shared record is written only at the
    // end. A failure on the way therefore leaves the remembered settings as they were.
    message = 0;
    double distance = UNDEFINED_REAL;
    if (!ScanUserDistance(Dist->text(), distance)) {
        message = 68013;
        return false;
    }
    const uint8_t side = rbDestra->isChecked() ? 1 : 0;
    // With repetitions off the box is not read, and the remembered count is kept for the next
    // time.
    int count = ParalleleSettings().RepetitionCount;
    if (RipetizioniEnabled->isChecked()) {
        bool ok = false;
        count = NumRipetizioni->text().trimmed().toInt(&ok);
        // toInt returns 0 for text that is not a number, and 0 is a permitted count. Setting -1
        // makes the range check below refuse such text.
        if (!ok)
            count = -1;
        // Both ends are permitted: 0 and 200 pass, 201 does not.
        if (count < 0 || count > 200) {
            message = 68014;
            return false;
        }
    }
    int mode = rbPendXY->isChecked() ? 1 : rbPendYX->isChecked() ? 2 : 0;
    double value = ParalleleSettings().ElevationValue;
    // Stays undefined when the shift is off; ElevationStep has a usable value only together with
    // ShiftElevation.
    double step = UNDEFINED_REAL;
    if (TraslaQEnabled->isChecked()) {
        QLineEdit* box = mode == 1 ? edPendXY : mode == 2 ? edPendYX : DeltaQuota;
        // a slope is a percentage, not a length: it is not converted from the distance unit
        const bool ok = mode == 0 ? ScanUserDistance(box->text(), value) : ScanPlainReal(box->text(), value);
        if (!ok) {
            message = mode == 1 ? 68016 : mode == 2 ? 68017 : 68015;
            return false;
        }
        // Turns the input into the elevation change for one parallel. Mode 0 takes the length as
        // it is. Mode 1 divides by the percentage: distance 5 and value 50 give 5 * 100 / 50 = 10.
        // A value closer to zero than 0.0001 would make that division blow up, so it gives 9999,
        // or -9999 if negative. Mode 2 multiplies: distance 5 and value 2 give 5 * 2 * 0.01 = 0.1.
        if (mode == 0)
            step = value;
        else if (mode == 1)
            step = std::abs(value) < 0.0001 ? (value < 0 ? -9999.0 : 9999.0) : distance * 100.0 / value;
        else
            step = distance * value * 0.01;
    }
    // From here on nothing can fail, so the record is always updated as a whole.
    SParalleleSettings& s = ParalleleSettings();
    s.Distance = distance;
    s.Side = side;
    s.Repetitions = RipetizioniEnabled->isChecked() ? 1 : 0;
    s.RepetitionCount = count;
    s.ShiftElevation = TraslaQEnabled->isChecked() ? 1 : 0;
    s.ElevationMode = mode;
    s.ElevationValue = value;
    s.ElevationStep = step;
    return true;
}

void TFormParallele::btnPikLatoClick()
{
    // Checked before hiding, so the dialog never disappears when no pick is possible.
    if (!m_Params || !m_Params->CadManager || !m_Params->InOut)
        return;
    HideForPick(this);
    uint32_t euid = 0;
    if (PickEntity(m_Params->InOut, LoadLangString(21300), euid)) {
        CBaseEntity* e = m_Params->CadManager->FindEntityByEUID(euid);
        // Only polylines and arcs go on to the second pick. The cast to CCadEntity below relies on
        // this test.
        if (e && (e->GetObjectID() == ECadObjType::PLine || e->GetObjectID() == ECadObjType::Arc)) {
            double x, y, z;
            uint32_t pointEuid = 0;
            double prog, offset;
            // The order matters: x and y have no value until the point has been picked, and
            // AbsToStr uses them to find the offset from the entity.
            if (PickPoint(m_Params->InOut, QString(), x, y, z, pointEuid) &&
                static_cast<CCadEntity*>(e)->AbsToStr(x, y, prog, offset)) {
                // The sign of the offset gives the side: -1.2 selects rbSinistra, while 0 and
                // positive values select rbDestra.
                rbSinistra->setChecked(offset < 0);
                rbDestra->setChecked(!(offset < 0));
            }
        }
    }
    // Every path after hiding ends here, so a cancelled pick or an unsuitable entity brings the
    // dialog back with the side unchanged.
    show();
}

void TFormParallele::DistBtnClick()
{
    // Needs only the input object, since no entity has to be looked up.
    if (!m_Params || !m_Params->InOut)
        return;
    HideForPick(this);
    double d = UNDEFINED_REAL;
    // After a failed pick the distance is undefined again, and the box shows the text for that
    // instead of its earlier content.
    if (!PickDistance(m_Params->InOut, LoadLangString(21301), d))
        d = UNDEFINED_REAL;
    // Written with the distance kind because Validate reads this box back in the user's distance
    // unit.
    Dist->setText(_Double2StrW(d, NUM_KIND_DISTANCE));
    show();
}
