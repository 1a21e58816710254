/*
 * Asks for a step or a number of parts, then draws short lines across an entity at equal distances
 * along it. Execute drives the run: it binds a local struct of values to the dialog and, after OK,
 * turns them into a start, an end and a step measured along the entity. BindValues has to come
 * before the dialog is shown, because accept writes the boxes back through the links made there.
 * The numbers are checked before the undo group opens, so a refused run adds nothing to the
 * document.
 */
#include "dialogs/FormGLineStep.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/GCadView.h"
#include "platform/ui/MessageBox.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/numbers/CBrvLineThick.h"
#include "platform/numbers/CBrvNoBaseObj.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFormGLineStep::TFormGLineStep(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormGLineStep"));
    setWindowTitle(LoadLangString(55000));

    // The mode buttons sit on a panel of their own so that they exclude only each other.
    auto* modePanel = new QWidget(this);
    auto* mode = new QGridLayout(modePanel);
    mode->setContentsMargins(0, 0, 0, 0);
    rbPasso = new QRadioButton(LoadLangString(55006), modePanel);
    rbPasso->setObjectName(QStringLiteral("rbPasso"));
    rbParti = new QRadioButton(LoadLangString(55005), modePanel);
    rbParti->setObjectName(QStringLiteral("rbParti"));
    Passo = new QLineEdit(modePanel);
    Passo->setObjectName(QStringLiteral("Passo"));
    Parti = new QLineEdit(modePanel);
    Parti->setObjectName(QStringLiteral("Parti"));
    mode->addWidget(rbPasso, 0, 0);
    mode->addWidget(Passo, 0, 1);
    mode->addWidget(rbParti, 1, 0);
    mode->addWidget(Parti, 1, 1);

    LabelTick = new QLabel(LoadLangString(55004), this);
    Tacca = new QLineEdit(this);
    Tacca->setObjectName(QStringLiteral("Tacca"));
    auto* tick = new QHBoxLayout;
    tick->addWidget(LabelTick);
    tick->addWidget(Tacca, 1);

    ScopeGroup = new QGroupBox(QLatin1Char(' ') + LoadLangString(55003) + QLatin1Char(' '), this);
    ScopeGroup->setObjectName(QStringLiteral("ScopeGroup"));
    rbPLine = new QRadioButton(LoadLangString(55007), ScopeGroup);
    rbPLine->setObjectName(QStringLiteral("rbPLine"));
    rbSegmento = new QRadioButton(LoadLangString(55008), ScopeGroup);
    rbSegmento->setObjectName(QStringLiteral("rbSegmento"));
    auto* scope = new QVBoxLayout(ScopeGroup);
    scope->addWidget(rbPLine);
    scope->addWidget(rbSegmento);

    auto* buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(LoadLangString(55001), QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = buttons->addButton(LoadLangString(55002), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // The slot is virtual, so naming QDialog::accept still runs the override below, which reads
    // the boxes first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modePanel);
    layout->addLayout(tick);
    layout->addWidget(ScopeGroup);
    layout->addWidget(buttons);
}

TFormGLineStep::~TFormGLineStep()
{
    delete m_Fields;
}

// The pointer is kept, so the struct must outlive the dialog's use of it. A second call drops the
// earlier links before making new ones.
void TFormGLineStep::BindValues(SGLineStepValues* values, bool polyline)
{
    m_Values = values;
    delete m_Fields;
    m_Fields = new CBrvNoBaseObj();
    m_Fields->Add(new CBrvDist(Passo, &values->Passo));
    m_Fields->Add(new CBrvInteger(Parti, &values->Parti));
    m_Fields->Add(new CBrvLineThick(Tacca, &values->Tacca));
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    (values->ByParts ? rbParti : rbPasso)->setChecked(true);
    for (QRadioButton* rb : {rbPLine, rbSegmento}) {
        // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted
        // while both are cleared.
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setEnabled(polyline);
        rb->setAutoExclusive(true);
    }
    if (polyline)
        (values->WholePolyline ? rbPLine : rbSegmento)->setChecked(true);
}

// If a box fails to transfer, the dialog stays open and the radio buttons are not read. With no
// scope button checked, WholePolyline comes back false, which is why Execute tests polyline as
// well.
void TFormGLineStep::accept()
{
    if (m_Fields && !m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return;
    if (m_Values) {
        m_Values->ByParts = rbParti->isChecked();
        m_Values->WholePolyline = rbPLine->isChecked();
    }
    QDialog::accept();
}

int TFormGLineStep::Execute(QWidget* owner, CDocument* doc, CGCadView* view, CCadEntity* entity,
                            const T_POINT2D* segStart, const T_POINT2D* segEnd)
{
    if (!doc || !view || !entity)
        return 0;
    const bool polyline = entity->GetObjectID() == ECadObjType::PLine;
    SGLineStepValues v;
    TFormGLineStep dlg(owner);
    dlg.BindValues(&v, polyline);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // The reach to one side of the entity: a line runs from t to -t, so it is twice this long.
    const double t = std::fabs(view->LogicToRealSz(v.Tacca));
    double start = 0, end = 0;
    // Without both segment ends the whole entity is used, whatever scope was chosen.
    const bool segment = polyline && !v.WholePolyline && segStart && segEnd;
    if (segment) {
        double a, b, off;
        if (!entity->AbsToStr(segStart->X, segStart->Y, a, off) || !entity->AbsToStr(segEnd->X, segEnd->Y, b, off))
            return 0;
        start = std::min(a, b);
        end = std::max(a, b);
    } else {
        start = entity->GetProgStart();
        end = start + entity->GetLength();
    }
    // Zero parts divides a double by zero; the infinity or NaN that results is rejected below.
    const double step = v.ByParts ? std::fabs((end - start) / v.Parti) : std::fabs(v.Passo);
    // A step of nothing would never reach the end.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(t))
        return 0;
    // A segment gets no tick on its own start. From 0 to 100 at step 25, a segment is ticked at
    // 25, 50 and 75, a whole entity at 0, 25, 50 and 75.
    if (segment)
        start += step;
    if ((end - start) / step > kMaxTicks) {
        brvMsgBox(owner, FormatLangString(206640, kMaxTicks), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONWARNING);
        return 0;
    }
    int count = 0;
    doc->BeginCommandGroup(true, doc->GetUndoName(55000));
    for (int i = 0;; ++i) {
        // Multiplying instead of adding the step repeatedly keeps rounding errors from piling up
        // over many ticks.
        const double c = start + i * step;
        if (!(c < end))
            break;
        T_POINT2D a, b;
        // Both ends must be found; otherwise this position is skipped and not counted.
        if (entity->StrToAbs(c, t, a.X, a.Y) && entity->StrToAbs(c, -t, b.X, b.Y)) {
            doc->AddLineThroughPoints(false, a, b);
            ++count;
        }
    }
    doc->EndCommandGroupIfNotEmpty();
    return count;
}
