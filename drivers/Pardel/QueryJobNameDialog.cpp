/*
 * Asks for a job name and, if the caller passes a memory, for one of two memories. Ask is the way
 * in: it tries the host's answer first and shows the dialog only without one. The dialog fills its
 * controls when shown, enables OK while the name is usable, and copies the controls into its
 * members on OK, where Ask reads them. One name check serves the button, the click and the host's
 * answer.
 */
#include "drivers/Pardel/QueryJobNameDialog.h"

#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kMemoryA = QStringLiteral("A:\\");
const QString kMemoryB = QStringLiteral("B:\\");

bool IsMemoryB(const QString& memory)
{
    const QString m = memory.trimmed();
    return m.compare(QLatin1String("B:"), Qt::CaseInsensitive) == 0 ||
           m.compare(QLatin1String("B:\\"), Qt::CaseInsensitive) == 0;
}

} // namespace

// m_memory starts as the text given, so it must be declared after m_memoryIn, as members are
// initialised in the order of their declaration.
TQueryJobNameDialog::TQueryJobNameDialog(QWidget* owner, const QString* memory, const QString& jobName)
    : QDialog(owner), m_hasMemory(memory != nullptr), m_memoryIn(memory ? *memory : QString()), m_jobName(jobName),
      m_memory(m_memoryIn)
{
    setObjectName(QStringLiteral("TQueryJobNameDialog"));
    QFont f = font();
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    f.setFamily(QString::fromLatin1("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    auto* pnlJobName = new QWidget(this);
    pnlJobName->setObjectName(QStringLiteral("pnlJobName"));
    lblJobName = new QLabel(pnlJobName);
    lblJobName->setObjectName(QStringLiteral("lblJobName"));
    lblJobName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edJobName = new QLineEdit(pnlJobName);
    edJobName->setObjectName(QStringLiteral("edJobName"));
    edJobName->setFixedWidth(216);
    auto* row1 = new QHBoxLayout(pnlJobName);
    row1->addWidget(lblJobName, 1);
    row1->addWidget(edJobName);
    row1->addStretch(1);
    pnlMemory = new QWidget(this);
    pnlMemory->setObjectName(QStringLiteral("pnlMemory"));
    lblMemory = new QLabel(pnlMemory);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both buttons share pnlMemory as parent, which is what makes Qt treat them as exclusive:
    // checking one unchecks the other.
    rbMemA = new QRadioButton(QStringLiteral("A:"), pnlMemory);
    rbMemA->setObjectName(QStringLiteral("rbMemA"));
    rbMemB = new QRadioButton(QStringLiteral("B:"), pnlMemory);
    rbMemB->setObjectName(QStringLiteral("rbMemB"));
    auto* row2 = new QHBoxLayout(pnlMemory);
    row2->addWidget(lblMemory, 1);
    row2->addWidget(rbMemA);
    row2->addWidget(rbMemB);
    row2->addStretch(1);
    auto* panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    btnOk = new QPushButton(QStringLiteral("Conferma"), panel3);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setFixedSize(120, 30);
    btnCancel = new QPushButton(QStringLiteral("Annulla"), panel3);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(120, 30);
    auto* row3 = new QHBoxLayout(panel3);
    row3->addStretch(1);
    row3->addWidget(btnOk);
    row3->addWidget(btnCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(pnlJobName);
    top->addWidget(pnlMemory);
    top->addWidget(panel3);
    // Holds the dialog at its layout's size hint, so it closes up when the memory panel is hidden
    // and the user cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);
    resize(511, 133);

    connect(edJobName, &QLineEdit::textChanged, this, &TQueryJobNameDialog::UpdateOkButton);
    connect(btnOk, &QPushButton::clicked, this, &TQueryJobNameDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Expects a name already trimmed, as a single blank would pass. "JOB 1" is usable, "JOB/1" is not.
bool TQueryJobNameDialog::IsUsableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

void TQueryJobNameDialog::showEvent(QShowEvent* event)
{
    setWindowTitle(DriverMessage(2026));
    lblJobName->setText(DriverMessage(2027));
    lblMemory->setText(DriverMessage(2075));
    rbMemA->setText(DriverMessage(2076));
    rbMemB->setText(DriverMessage(2077));
    edJobName->setText(m_jobName.trimmed());
    pnlMemory->setVisible(m_hasMemory);
    if (m_hasMemory) {
        // A is checked first so that one button is set whatever text came in.
        rbMemA->setChecked(true);
        if (IsMemoryB(m_memoryIn))
            rbMemB->setChecked(true);
    }
    // Needed besides the textChanged connection: setting an empty name into the empty field
    // changes nothing and sends no signal, and OK would stay enabled.
    UpdateOkButton();
    QDialog::showEvent(event);
    edJobName->setFocus();
}

void TQueryJobNameDialog::UpdateOkButton()
{
    btnOk->setEnabled(IsUsableName(edJobName->text().trimmed()));
}

void TQueryJobNameDialog::btnOKClick()
{
    // Checked again so that an unusable name is never stored, however this is reached.
    if (!IsUsableName(edJobName->text().trimmed()))
        return;
    m_jobName = edJobName->text().trimmed();
    if (m_hasMemory)
        m_memory = rbMemB->isChecked() ? kMemoryB : kMemoryA;
    accept();
}

bool TQueryJobNameDialog::Ask(QWidget* owner, QString& jobName, QString* memory)
{
    // The host is offered the present values in the form of its answer, such as "JOB1|A:\".
    QString answer = jobName + (memory ? QStringLiteral("|") + *memory : QString());
    if (DriverHostAnswer(QStringLiteral("TQueryJobNameDialog"), DriverMessage(2027), answer)) {
        if (answer.trimmed() == QLatin1String("<cancel>"))
            return false;
        // The last bar divides name and memory, so "P|1|B" gives the name "P|1" and memory B.
        const qsizetype bar = answer.lastIndexOf(u'|');
        const QString name = (bar < 0 ? answer : answer.left(bar)).trimmed();
        // An unusable name from the host counts as cancelled; the dialog is not shown in its
        // place.
        if (!IsUsableName(name))
            return false;
        jobName = name;
        // Only the first letter after the bar counts. An answer without a bar means memory A, even
        // if the caller passed B.
        if (memory)
            *memory =
                bar >= 0 && answer.mid(bar + 1).trimmed().startsWith(u'B', Qt::CaseInsensitive) ? kMemoryB : kMemoryA;
        return true;
    }
    if (!DriverHasDisplay())
        return false;
    TQueryJobNameDialog dialog(owner, memory, jobName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so a cancelled dialog leaves the caller's name and memory as they
    // were.
    jobName = dialog.JobName();
    if (memory)
        *memory = dialog.Memory();
    return true;
}
