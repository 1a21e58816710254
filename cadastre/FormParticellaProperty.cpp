/*
 * Lets the user edit the code and register data of one selected parcel and writes the confirmed
 * values back to its polyline. RunParcelProperties copies the stored data into a local record,
 * SetData shows it, and GetData reads the fields back into the same record once the dialog is
 * accepted. Until then only the local record changes, so cancelling leaves the drawing as it was.
 * Reals cross between record and fields as text, through RealText and TextReal.
 */
#include "cadastre/FormParticellaProperty.h"

#include "app/core/LangSupport.h"
#include "cadastre/CmdSetDatiParticella.h"
#include "cadastre/ParcelData.h"
#include "dialogs/DialogButtons.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "mainwindow/BaseMainForm.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/NumConvert.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Both directions pass this same format argument, so that a number is read back by the rule it was
// written with.
constexpr int kPlainReal = -100;

QString RealText(double v)
{
    // fromUtf16 gets no length and reads up to a zero. The buffer is zero-filled and the library
    // is told of 127 of its 128 places, which leaves the last one as terminator.
    char16_t buffer[128] = {};
    _Double2StrW(v, buffer, 127, kPlainReal);
    return QString::fromUtf16(buffer);
}

double TextReal(const QLineEdit* e)
{
    // The string needs a name of its own because the parser works on a pointer into it.
    const std::u16string t = e->text().toStdU16String();
    const double v = _Str2DoubleW(t.c_str(), kPlainReal);
    // An unreadable field stores 0, as an empty one does, rather than an undefined area.
    return IsUndefinedReal(v) || !std::isfinite(v) ? 0.0 : v;
}

} // namespace

TFormParticellaProperty::TFormParticellaProperty(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormParticellaProperty"));
    setWindowTitle(LoadLangString(94000));
    auto* form = new QFormLayout;
    // The pointer comes in by reference, so the call sets the dialog's own member. Rows appear in
    // the order of the calls below.
    auto field = [&](QLineEdit*& edit, const char* name, int labelId) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(LoadLangString(labelId), edit);
    };
    field(Classe, "Classe", 94005);
    field(Qualita, "Qualita", 94006);
    field(SupCensuaria, "SupCensuaria", 94007);
    field(SupCarto, "SupCarto", 94008);
    field(RAgrario, "RAgrario", 94009);
    field(RDominicale, "RDominicale", 94010);
    field(Area, "Area", 94011);
    field(CodicePMadre, "CodicePMadre", 94012);
    field(Codice, "Codice", 94013);
    ckFabbricato = new QCheckBox(LoadLangString(94004), this);
    ckFabbricato->setObjectName(QStringLiteral("ckFabbricato"));
    ckElaboraFabbricato = new QCheckBox(LoadLangString(94003), this);
    ckElaboraFabbricato->setObjectName(QStringLiteral("ckElaboraFabbricato"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ckFabbricato);
    layout->addWidget(ckElaboraFabbricato);
    layout->addLayout(MakeOkCancelRow(this, 94001, 94002, btnOk, btnCancel, true));
}

void TFormParticellaProperty::SetData(const QString& code, const SDatiParticellaCatasto& d)
{
    Codice->setText(code);
    Classe->setText(QString::number(d.CLASSE));
    Qualita->setText(d.QUALITA);
    SupCensuaria->setText(RealText(d.SUP_CENS));
    SupCarto->setText(RealText(d.SUP_CARTO));
    RAgrario->setText(RealText(d.REDDITO_A));
    RDominicale->setText(RealText(d.REDDITO_D));
    Area->setText(RealText(d.AREA));
    CodicePMadre->setText(d.COD_P_MADRE);
    ckFabbricato->setChecked(d.FABBRICATO);
    ckElaboraFabbricato->setChecked(d.ELABORA_FABB);
}

// Members of `d` that have no field here keep what the caller put in them. A real is taken from
// its text even when nobody edited it.
void TFormParticellaProperty::GetData(QString& code, SDatiParticellaCatasto& d) const
{
    code = Codice->text();
    d.CLASSE = ParseParcelClass(Classe->text());
    d.QUALITA = Qualita->text();
    d.SUP_CENS = TextReal(SupCensuaria);
    d.SUP_CARTO = TextReal(SupCarto);
    d.REDDITO_A = TextReal(RAgrario);
    d.REDDITO_D = TextReal(RDominicale);
    d.AREA = TextReal(Area);
    d.COD_P_MADRE = CodicePMadre->text();
    d.FABBRICATO = ckFabbricato->isChecked();
    d.ELABORA_FABB = ckElaboraFabbricato->isChecked();
}

void RunParcelProperties(QWidget* owner, CDocument* document, const std::function<int(TFormParticellaProperty&)>& exec)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    // With several parcels selected it would be unclear whose data is shown, so anything but one
    // polyline ends the command silently.
    if (!m || m->GetSelPLineCount() != 1)
        return;
    auto* parcel = dynamic_cast<CEntityPLine*>(m->FirstSelectEntityObjByType(EWalkClass::PLine));
    if (!parcel)
        return;
    SDatiParticellaCatasto data;
    GetDatiParticellaCatasto(parcel, &data);
    // A stored 0 counts as "not set": with a polyline of 350 the field shows 350, and OK stores
    // that figure, which later changes of the outline no longer alter. A stored 340 stays 340.
    // Emptying the field stores 0, so the next opening fills it in again.
    if (data.AREA == 0)
        data.AREA = parcel->GetArea();
    if (data.SUP_CARTO == 0)
        data.SUP_CARTO = parcel->GetArea();

    TFormParticellaProperty form(owner);
    form.SetData(parcel->GetCode(), data);
    const int result = exec ? exec(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    QString code;
    // `data` still holds the record read from the parcel, now overwritten by the fields.
    form.GetData(code, data);
    // The code, the data and the building step are one undo step, so that one undo gives the
    // parcel back as it was.
    TUpdateLock lock(m);
    auto* group = new TCommandPerformerGroup(cpfDefault | cpfExecuteOnAdd, LoadLangString(3061));
    group->Add(MakeUndoPropertyString(m, 2, parcel, code));
    group->Add(new CCmdSetDatiParticella(parcel, data));
    // Uses the flag just read from the form, not the one the parcel had before.
    TBaseMainForm::AddBuildingCommands(document, data.FABBRICATO ? 1 : 0, group);
    document->AddCommand(group);
}
