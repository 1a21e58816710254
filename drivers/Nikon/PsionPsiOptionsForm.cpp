/*
 * Lets the user or the host choose how stations and points are renumbered, carrying the choice as
 * a single options word. ShowPsionPsiOptions tries the host's answer first, then falls back to a
 * modal form. On that path SetOptions turns the word into button states and, after confirmation,
 * Options turns them back into a word. The caller's word is written only once a choice is
 * accepted.
 */
#include "drivers/Nikon/PsionPsiOptionsForm.h"

#include "drivers/framework/AppHandleFixer.h"
#include "drivers/framework/DriverQuestions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// No radio button starts checked, so Options would give 0 until SetOptions has run. Every widget
// ends up owned by the form through its Qt parent and must not be deleted separately.
TPsionPsiOptionsForm::TPsionPsiOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PsionPsiOptionsForm"));
    setWindowTitle(QStringLiteral("Opzioni"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(439, 211);

    GroupBox1 = new QGroupBox(QStringLiteral(" Rinumerazione stazioni "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // Sharing GroupBox1 as parent makes the three radio buttons mutually exclusive; no
    // QButtonGroup is needed.
    rbStzRenNone = new QRadioButton(QStringLiteral("Nessuna"), GroupBox1);
    rbStzRenNone->setObjectName(QStringLiteral("rbStzRenNone"));
    rbStzRenMul100 = new QRadioButton(QStringLiteral("Moltiplica il numero stazione per 100"), GroupBox1);
    rbStzRenMul100->setObjectName(QStringLiteral("rbStzRenMul100"));
    rbStzRenMul1000 = new QRadioButton(QStringLiteral("Moltiplica il numero stazione per 1000"), GroupBox1);
    rbStzRenMul1000->setObjectName(QStringLiteral("rbStzRenMul1000"));
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(rbStzRenNone);
    group->addWidget(rbStzRenMul100);
    group->addWidget(rbStzRenMul1000);

    cbPntRename = new QCheckBox(QStringLiteral("Rinumera anche i punti"), this);
    cbPntRename->setObjectName(QStringLiteral("cbPntRename"));

    Label1 = new QLabel(QStringLiteral("Attenzione!!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label2 = new QLabel(QStringLiteral("La rinumerazione dei punti avviene sommando il codice della stazione da cui "
                                       "sono battuti al loro codice originario"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The window width is fixed, so this long sentence has to wrap.
    Label2->setWordWrap(true);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annulla"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    // Both results are nonzero, so a caller must compare with 1 rather than test for true.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cbPntRename);
    layout->addWidget(Label1);
    layout->addWidget(Label2);

    setTabOrder(rbStzRenNone, rbStzRenMul100);
    setTabOrder(rbStzRenMul100, rbStzRenMul1000);
    setTabOrder(rbStzRenMul1000, cbPntRename);
    setTabOrder(cbPntRename, btnOk);
    setTabOrder(btnOk, btnCancel);
}

void TPsionPsiOptionsForm::SetOptions(uint32_t options)
{
    // For 0x12 the mask leaves 2, which selects times 1000, and bit 4 ticks the points box. A
    // station value of 3 falls through to no renumbering.
    const uint32_t stations = options & PSN_STATIONS_MASK;
    if (stations == PSN_STATIONS_TIMES_1000)
        rbStzRenMul1000->setChecked(true);
    else if (stations == PSN_STATIONS_TIMES_100)
        rbStzRenMul100->setChecked(true);
    else
        rbStzRenNone->setChecked(true);
    cbPntRename->setChecked(options & PSN_RENUMBER_POINTS);
}

uint32_t TPsionPsiOptionsForm::Options() const
{
    // Gives 0, 1 or 2, plus 16 when points are included; other bits passed to SetOptions are not
    // kept.
    uint32_t options = rbStzRenMul1000->isChecked()  ? PSN_STATIONS_TIMES_1000
                       : rbStzRenMul100->isChecked() ? PSN_STATIONS_TIMES_100
                                                     : 0;
    if (cbPntRename->isChecked())
        options |= PSN_RENUMBER_POINTS;
    return options;
}

bool ShowPsionPsiOptions(uint32_t& options)
{
    QString answer = QString::number(options);
    if (DriverHostAnswer(QStringLiteral("PsionPsiOptionsForm"), QStringLiteral("Opzioni"), answer)) {
        bool ok = false;
        // Parsed as decimal: 18 is 0x12 and passes, 19 is 0x13 with both station bits set and is
        // refused, and 32 is refused for an unknown bit.
        const uint32_t word = answer.trimmed().toUInt(&ok);
        // Cancel, or anything that is not a word the form could give, confirms nothing
        if (!ok || (word & ~(PSN_STATIONS_MASK | PSN_RENUMBER_POINTS)) ||
            (word & PSN_STATIONS_MASK) == PSN_STATIONS_MASK)
            return false;
        options = word;
        return true;
    }
    // Tested before the form is built, so no widget is created without a display.
    if (!DriverHasDisplay())
        return true; // nobody to ask: the preset stands
    TPsionPsiOptionsForm form(TAppHandleFixer::MainWindow());
    form.SetOptions(options);
    // Closing the window or pressing Escape gives 0 and Annulla gives 2, so both count as
    // cancelling.
    if (form.exec() != 1)
        return false;
    options = form.Options();
    return true;
}
