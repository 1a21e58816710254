/*
 * Lets the user choose which closed figures to build and, for one of the choices, pick a point.
 * The radio buttons drive UpdateControls, which opens the point boxes and decides whether OK can
 * be pressed; PickPoint stores the coordinates and calls it again. The input manager and the
 * document must be set before a pick can work. Afterwards GetMode, the point and the two check
 * boxes give the answer.
 */
#include "dialogs/FormContorno.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/HiddenForPick.h"
#include "document/IInOutManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The point starts undefined, which keeps OK disabled in point mode until a pick succeeds.
TFormContorno::TFormContorno(QWidget* owner) : QDialog(owner), m_X(UNDEFINED_REAL), m_Y(UNDEFINED_REAL)
{
    setObjectName(QStringLiteral("FormContorno"));
    setWindowTitle(LoadLangString(36000));
    auto radio = [this](int id, const char* name) {
        auto* r = new QRadioButton(LoadLangString(id), this);
        r->setObjectName(QString::fromLatin1(name));
        connect(r, &QRadioButton::toggled, this, [this] { UpdateControls(); });
        return r;
    };
    rbGeneraTutto = radio(36010, "rbGeneraTutto");
    rbDaPuntoInterno = radio(36009, "rbDaPuntoInterno");
    rbBounding = radio(36008, "rbBounding");
    PuntoEst = new QLineEdit(this);
    PuntoEst->setObjectName(QStringLiteral("PuntoEst"));
    PuntoNord = new QLineEdit(this);
    PuntoNord->setObjectName(QStringLiteral("PuntoNord"));
    // The point is taken from the pick only.
    PuntoEst->setReadOnly(true);
    PuntoNord->setReadOnly(true);
    lblEst = new QLabel(LoadLangString(36006), this);
    lblNord = new QLabel(LoadLangString(36007), this);
    btnPick = new QPushButton(QStringLiteral("..."), this);
    btnPick->setObjectName(QStringLiteral("btnPick"));
    connect(btnPick, &QPushButton::clicked, this, [this] { PickPoint(); });
    ckDefColor = new QCheckBox(LoadLangString(36003), this);
    ckDefColor->setObjectName(QStringLiteral("ckDefColor"));
    ckDefThick = new QCheckBox(LoadLangString(36004), this);
    ckDefThick->setObjectName(QStringLiteral("ckDefThick"));

    auto* options = new QGroupBox(LoadLangString(36005), this);
    auto* grid = new QGridLayout(options);
    grid->addWidget(rbGeneraTutto, 0, 0, 1, 3);
    grid->addWidget(rbDaPuntoInterno, 1, 0, 1, 3);
    grid->addWidget(lblEst, 2, 0);
    grid->addWidget(PuntoEst, 2, 1);
    grid->addWidget(btnPick, 2, 2, 2, 1);
    grid->addWidget(lblNord, 3, 0);
    grid->addWidget(PuntoNord, 3, 1);
    grid->addWidget(rbBounding, 4, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(ckDefColor);
    layout->addWidget(ckDefThick);
    layout->addLayout(MakeOkCancelRow(this, 36002, 36001, btnOk, btnCancel, true));
    // The first choice is set last: its toggled signal runs UpdateControls, which uses btnOk and
    // the point boxes, so they must exist by then.
    rbGeneraTutto->setChecked(true);
    UpdateControls();
}

int TFormContorno::GetMode() const
{
    return rbGeneraTutto->isChecked() ? 1 : rbDaPuntoInterno->isChecked() ? 2 : rbBounding->isChecked() ? 3 : 0;
}

// Works from the present state of the buttons, since one change of choice sends toggled twice, for
// the button going off and for the one going on. A point picked earlier is kept, so returning to
// point mode enables OK at once.
void TFormContorno::UpdateControls()
{
    const bool point = rbDaPuntoInterno->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(PuntoEst), static_cast<QWidget*>(PuntoNord),
                       static_cast<QWidget*>(lblEst), static_cast<QWidget*>(lblNord), static_cast<QWidget*>(btnPick)})
        w->setEnabled(point);
    btnOk->setEnabled(rbGeneraTutto->isChecked() || rbBounding->isChecked() ||
                      (point && IsUsableReal(m_X) && IsUsableReal(m_Y)));
}

void TFormContorno::PickPoint()
{
    if (!m_InOut || !m_Document)
        return;
    {
        THiddenForPick hidden(this);
        // The temporary string lives until the end of this statement, so the pointer is valid just
        // during the call.
        m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(LoadLangString(561).utf16()));
        uint32_t euid = 0;
        // Left unset: the test below reads them only after GetPoint has returned 1.
        double x, y, z;
        if (m_InOut->GetPoint(&euid, &x, &y, &z) == 1 && IsUsableReal(x) && IsUsableReal(y)) {
            // The full doubles are kept for the caller; the boxes show formatted text that is not
            // read back.
            m_X = x;
            m_Y = y;
            PuntoEst->setText(_Double2StrW(x, NUM_KIND_EAST));
            PuntoNord->setText(_Double2StrW(y, NUM_KIND_NORTH));
        }
    }
    UpdateControls();
}
