/*
 * Shows the caller's fields as a checkable list that can be moved row by row or reversed, and
 * writes the result back on OK. The list items hold the working state: field id, name and check
 * mark move together in Exchange, on which the three reorder buttons rely. The caller's table is
 * changed only in btnOKClick, after at least one checked field has been found, so cancelling has
 * nothing to undo.
 */
#include "survey/sortbyprj/DlgSelAndOrderOutputFields.h"

#include "app/core/LangSupport.h"
#include "platform/ui/MessageBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// params is kept as a pointer and used again at OK, so it must not be null and has to outlive the
// dialog.
TDlgSelAndOrderOutputFields::TDlgSelAndOrderOutputFields(QWidget* owner, TSelAndOrderOutputFieldsParams* params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("DlgSelAndOrderOutputFields"));
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    clbFields = new QListWidget(this);
    clbFields->setObjectName(QStringLiteral("clbFields"));
    auto tool = [this](const char* name, Qt::ArrowType arrow, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        if (arrow != Qt::NoArrow)
            b->setArrowType(arrow);
        else
            b->setText(text);
        return b;
    };
    btnMoveFieldUp = tool("btnMoveFieldUp", Qt::UpArrow, {});
    btnMoveFieldDown = tool("btnMoveFieldDown", Qt::DownArrow, {});
    btnInvertFieldsOrder = tool("btnInvertFieldsOrder", Qt::NoArrow, QStringLiteral("\u21C5"));
    btnOK = new QPushButton(QStringLiteral("Conferma"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annulla"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(btnMoveFieldUp);
    arrows->addWidget(btnMoveFieldDown);
    arrows->addWidget(btnInvertFieldsOrder);
    arrows->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(clbFields, 1);
    middle->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lblDescription);
    all->addLayout(middle, 1);
    all->addLayout(buttons);
    resize(320, 400);

    connect(btnMoveFieldUp, &QToolButton::clicked, this, &TDlgSelAndOrderOutputFields::btnMoveFieldUpClick);
    connect(btnMoveFieldDown, &QToolButton::clicked, this, &TDlgSelAndOrderOutputFields::btnMoveFieldDownClick);
    connect(btnInvertFieldsOrder, &QToolButton::clicked, this, &TDlgSelAndOrderOutputFields::btnInvertFieldsOrderClick);
    connect(btnOK, &QPushButton::clicked, this, &TDlgSelAndOrderOutputFields::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetTexts();
    for (const SOutputFieldDef& f : m_Params->fieldDefs.Fields) {
        auto* item = new QListWidgetItem(f.Name, clbFields);
        item->setData(Qt::UserRole, f.FieldId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.Shown ? Qt::Checked : Qt::Unchecked);
    }
}

void TDlgSelAndOrderOutputFields::SetTexts()
{
    btnOK->setText(LoadLangString(207500));
    btnCancel->setText(LoadLangString(207501));
    btnMoveFieldUp->setToolTip(LoadLangString(207502));
    btnMoveFieldDown->setToolTip(LoadLangString(207503));
    btnInvertFieldsOrder->setToolTip(LoadLangString(207504));
    setWindowTitle(m_Params->Caption);
    lblDescription->setText(m_Params->Description);
}

void TDlgSelAndOrderOutputFields::Exchange(int a, int b)
{
    // the check marks and ids travel with their items
    const int lo = std::min(a, b), hi = std::max(a, b);
    // The higher row is taken first so that lo still names the right item, and the lower place is
    // filled first so that hi is valid again. With A, B, C, D and rows 0 and 3, D and A come out,
    // B, C remain, D goes in at 0 and A at 3, giving D, B, C, A. The two rows must differ, since
    // with equal ones the second take would remove a neighbour.
    QListWidgetItem* upper = clbFields->takeItem(hi);
    QListWidgetItem* lower = clbFields->takeItem(lo);
    clbFields->insertItem(lo, upper);
    clbFields->insertItem(hi, lower);
}

void TDlgSelAndOrderOutputFields::btnMoveFieldUpClick()
{
    const int i = clbFields->currentRow();
    // The button is not disabled at the top row or without a current row (-1), so the handler has
    // to check.
    if (clbFields->count() < 2 || i <= 0)
        return;
    Exchange(i, i - 1);
    // Exchange takes the current item out of the list, so the current row is set again to follow
    // the moved field.
    clbFields->setCurrentRow(i - 1);
}

void TDlgSelAndOrderOutputFields::btnMoveFieldDownClick()
{
    const int i = clbFields->currentRow();
    if (clbFields->count() < 2 || i < 0 || i >= clbFields->count() - 1)
        return;
    Exchange(i, i + 1);
    clbFields->setCurrentRow(i + 1);
}

void TDlgSelAndOrderOutputFields::btnInvertFieldsOrderClick()
{
    const int n = clbFields->count();
    const int current = clbFields->currentRow();
    // Stopping at n / 2 swaps each pair once. With 5 rows, 0 and 4 then 1 and 3 change places and
    // 2 stays; a current row of 1 becomes 5 - 1 - 1 = 3.
    for (int i = 0; i < n / 2; ++i)
        Exchange(i, n - 1 - i);
    if (current >= 0)
        clbFields->setCurrentRow(n - 1 - current);
}

void TDlgSelAndOrderOutputFields::btnOKClick()
{
    bool any = false;
    for (int i = 0; i < clbFields->count(); ++i)
        any = any || clbFields->item(i)->checkState() == Qt::Checked;
    if (!any) {
        brvMsgBox(this, LoadLangString(207505), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    auto& fields = m_Params->fieldDefs.Fields;
    // Row i of the list overwrites entry i of the table; the second bound keeps the writes inside
    // the caller's vector.
    for (int i = 0; i < clbFields->count() && i < int(fields.size()); ++i) {
        const QListWidgetItem* item = clbFields->item(i);
        fields[size_t(i)].FieldId = item->data(Qt::UserRole).toInt();
        fields[size_t(i)].Shown = item->checkState() == Qt::Checked;
        fields[size_t(i)].Name = item->text();
    }
    accept();
}

bool ShowOutputFieldChooser(QWidget* owner, TSelAndOrderOutputFieldsParams& params)
{
    // exec() blocks until the dialog closes, so the borrowed address of params stays valid for the
    // dialog's whole life.
    TDlgSelAndOrderOutputFields dlg(owner, &params);
    return dlg.exec() == QDialog::Accepted;
}
