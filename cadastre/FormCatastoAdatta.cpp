/*
 * Asks for a distance in a small modal dialog, then uses it to adapt the proposal held by a
 * cadastre object to the map extract. RunAdaptProposal drives everything: it checks the
 * orientation, runs the dialog, reads the distance through GetDistance and hands it to the object.
 * The object reports back a count of markers, and that count decides whether a follow-up question
 * is put. The dialog itself changes nothing in the document.
 */
#include "cadastre/FormCatastoAdatta.h"

#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "cadastre/CatastoObject.h"
#include "dialogs/DialogButtons.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used both to write the starting text and to parse what is typed, so the two conversions must
// keep sharing it.
constexpr int kKindDistance = 1;
constexpr int kMsgNotOriented = 1330;
constexpr int kMsgMarkers = 905;
constexpr int kMsgBadDistance = 33023;

} // namespace

TFormCatastoAdatta::TFormCatastoAdatta(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCatastoAdatta"));
    BrvLabel1 = new QLabel(this);
    BrvLabel2 = new QLabel(this);
    BrvLabel2->setWordWrap(true);
    BrvLabel3 = new QLabel(this);
    DistMax = new QLineEdit(this);
    DistMax->setObjectName(QStringLiteral("DistMax"));
    LabelErrore = new QLabel(this);
    LabelErrore->setObjectName(QStringLiteral("LabelErrore"));
    auto* form = new QFormLayout;
    form->addRow(BrvLabel3, DistMax);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BrvLabel1);
    layout->addWidget(BrvLabel2);
    layout->addLayout(form);
    layout->addWidget(LabelErrore);
    layout->addLayout(MakeOkCancelRow(this, 32002, 32001, btnOK, btnCancel, true, "btnOK", "btnCancel"));
    ApplyLanguage();
    char16_t buffer[127];
    // The field starts at 1.0, so OK works without typing. QString::fromUtf16 copies the
    // characters, so the local buffer may go away afterwards.
    DistMax->setText(QString::fromUtf16(_Double2StrW(1.0, buffer, 127, kKindDistance)));
}

void TFormCatastoAdatta::ApplyLanguage()
{
    setWindowTitle(LoadLangString(32000));
    BrvLabel1->setText(LoadLangString(32003));
    BrvLabel2->setText(LoadLangString(32004));
    BrvLabel3->setText(LoadLangString(32005));
}

bool TFormCatastoAdatta::GetDistance(double& distance) const
{
    // Kept in a named local because c_str() must stay valid during the conversion.
    const std::u16string text = DistMax->text().toStdU16String();
    // Written even when the result is false, so a caller must test the result before using the
    // distance.
    distance = _Str2DoubleW(text.c_str(), kKindDistance);
    return !IsUndefinedReal(distance) && std::isfinite(distance);
}

void TFormCatastoAdatta::accept()
{
    double d = 0;
    if (!GetDistance(d)) {
        LabelErrore->setText(LoadLangMessage(HInstance, kMsgBadDistance, DistMax->text()));
        DistMax->setFocus();
        return;
    }
    QDialog::accept();
}

void RunAdaptProposal(QWidget* owner, CCatastoObject* object, TGCadForm* window,
                      const std::function<int(TFormCatastoAdatta&)>& exec)
{
    if (!object || !window)
        return;
    if (!object->m_bOriented) {
        brvMsgBox(owner, LoadLangString(kMsgNotOriented), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        return;
    }
    TFormCatastoAdatta form(owner);
    if ((exec ? exec(form) : form.exec()) != QDialog::Accepted)
        return;
    double distance = 0;
    // Read again here because an exec callback can answer Accepted without having gone through
    // accept().
    if (!form.GetDistance(distance))
        return;
    TGCADPanel* panel = window->GetMainCADPanel();
    int markers = 0;
    object->AdaptProposalToMapExtract(panel, distance, markers);
    // Zero markers means nothing is left to settle, so the command ends without a question.
    if (markers <= 0)
        return;
    if (brvMsgBox(owner, LoadLangMessage(HInstance, kMsgMarkers, markers), QCoreApplication::applicationName(),
                  MB_YESNO | MB_ICONQUESTION) == IDYES)
        window->AdaptParcelsManually(object);
    else if (panel)
        panel->ClearPositionMarkers();
}
