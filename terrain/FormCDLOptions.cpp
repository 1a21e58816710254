#include "terrain/FormCDLOptions.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* Field(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFormCDLOptions::TFormCDLOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCDLOptions"));
    setWindowTitle(LoadLangString(71400));
    edMinElevation = Field(this, "edMinElevation");
    edMaxElevation = Field(this, "edMaxElevation");
    edStep = Field(this, "edStep");
    edIndexStep = Field(this, "edIndexStep");
    edMinLength = Field(this, "edMinLength");
    edMinArea = Field(this, "edMinArea");
    cbDeleteOld = new QCheckBox(LoadLangString(71405), this);
    cbDeleteOld->setObjectName(QStringLiteral("cbDeleteOld"));
    cbAutoPtCloudFillGaps = new QCheckBox(LoadLangString(71408), this);
    cbAutoPtCloudFillGaps->setObjectName(QStringLiteral("cbAutoPtCloudFillGaps"));
    btnConferma = new QPushButton(LoadLangString(71409), this);
    btnConferma->setObjectName(QStringLiteral("btnConferma"));
    btnConferma->setDefault(true);
    btnAnnulla = new QPushButton(LoadLangString(71410), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    connect(btnConferma, &QPushButton::clicked, this, &TFormCDLOptions::accept);
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(LoadLangString(71401), edMinElevation);
    form->addRow(LoadLangString(71402), edMaxElevation);
    form->addRow(LoadLangString(71403), edStep);
    form->addRow(LoadLangString(71404), edIndexStep);
    form->addRow(QString(), cbDeleteOld);
    form->addRow(LoadLangString(71406), edMinLength);
    form->addRow(LoadLangString(71407), edMinArea);
    form->addRow(QString(), cbAutoPtCloudFillGaps);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConferma);
    buttons->addWidget(btnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    SetValues(m_Values);
}

void TFormCDLOptions::Setup(CDocument* document, SContourStyle* normal, SContourStyle* index)
{
    m_Document = document;
    m_Normal = normal;
    m_Index = index;
}

void TFormCDLOptions::SetValues(const SCDLOptionValues& v)
{
    m_Values = v;
    edMinElevation->setText(_Double2StrW(v.MinElevation, NUM_KIND_ELEVATION));
    edMaxElevation->setText(_Double2StrW(v.MaxElevation, NUM_KIND_ELEVATION));
    edStep->setText(_Double2StrW(v.OrdinaryStep, NUM_KIND_DISTANCE));
    edIndexStep->setText(_Double2StrW(v.IndexStep, NUM_KIND_DISTANCE));
    edMinLength->setText(_Double2StrW(v.MinLength, NUM_KIND_DISTANCE));
    edMinArea->setText(_Double2StrW(v.MinArea, NUM_KIND_PLAIN));
    cbDeleteOld->setChecked(v.DeleteOld);
    cbAutoPtCloudFillGaps->setChecked(v.FillGaps);
}

void TFormCDLOptions::accept()
{
    SCDLOptionValues v = m_Values;
    struct Field {
        QLineEdit* edit;
        int kind;
        double* value;
        bool positive;
    };
    const Field fields[] = {
        {edMinElevation, NUM_KIND_ELEVATION, &v.MinElevation, false},
        {edMaxElevation, NUM_KIND_ELEVATION, &v.MaxElevation, false},
        {edStep, NUM_KIND_DISTANCE, &v.OrdinaryStep, true},
        {edIndexStep, NUM_KIND_DISTANCE, &v.IndexStep, true},
        {edMinLength, NUM_KIND_DISTANCE, &v.MinLength, false},
        {edMinArea, NUM_KIND_PLAIN, &v.MinArea, false},
    };
    for (const Field& f : fields) {
        // A blank field is not a zero: the user has left out a value the lines depend on.
        const bool blank = f.edit->text().trimmed().isEmpty();
        const double d = blank ? 0.0 : _Str2DoubleW(f.edit->text(), f.kind);
        if (blank || !IsUsableReal(d, USABLE_LIMIT_DIALOG) || (f.positive && d <= 0)) {
            brvMsgBox(this, LoadLangString(71411), windowTitle(), MB_OK | MB_ICONWARNING);
            f.edit->setFocus();
            f.edit->selectAll();
            return;
        }
        *f.value = d;
    }
    if (v.MinElevation > v.MaxElevation) {
        brvMsgBox(this, LoadLangString(71412), windowTitle(), MB_OK | MB_ICONWARNING);
        edMaxElevation->setFocus();
        return;
    }
    v.DeleteOld = cbDeleteOld->isChecked();
    v.FillGaps = cbAutoPtCloudFillGaps->isChecked();
    m_Values = v;
    QDialog::accept();
}

bool TFormCDLOptions::Ask(QWidget* owner, CDocument* document, SContourStyle* normal, SContourStyle* index,
                          SCDLOptionValues& values)
{
    TFormCDLOptions dlg(owner);
    dlg.SetValues(values);
    dlg.Setup(document, normal, index);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    values = dlg.GetValues();
    return true;
}
