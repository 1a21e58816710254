/*
 * Fills a checkable list from the header table it is given, one row per entry, and lets the arrow
 * buttons reorder the rows. Each row carries the index of its entry as item data, which ties a
 * moved row back to the table. On confirmation the row numbers and check marks go into Position
 * and Visible, but the entries stay where they are in the array, so a caller that needs index and
 * Position to agree has to sort afterwards.
 */
#include "survey/pointlist/FormModificaElencoPunti.h"

#include "app/core/LangSupport.h"
#include "survey/pointlist/PtListHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The language bytes are read as Latin-1, the fallback literals as UTF-8; the fallback is used
// when the lookup gives an empty result.
QString TextA(int id, const char* fallback)
{
    const QByteArray t = LoadLangStringA(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : QString::fromLatin1(t);
}
} // namespace

TFormModificaElencoPunti::TFormModificaElencoPunti(QWidget* owner, SPtListHeader* entries, int count)
    : QDialog(owner), m_Entries(entries), m_Count(count)
{
    setObjectName(QStringLiteral("FormModificaElencoPunti"));
    setWindowTitle(TextA(63000, "Personalizza elenco punti"));
    Label1 = new QLabel(TextA(63003, "Colonne visibili:"), this);
    ckLIST = new QListWidget(this);
    ckLIST->setObjectName(QStringLiteral("ckLIST"));
    sbUP = new QToolButton(this);
    sbUP->setObjectName(QStringLiteral("sbUP"));
    sbUP->setArrowType(Qt::UpArrow);
    sbDOWN = new QToolButton(this);
    sbDOWN->setObjectName(QStringLiteral("sbDOWN"));
    sbDOWN->setArrowType(Qt::DownArrow);
    Button1 = new QPushButton(TextA(63001, "&Conferma"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(TextA(63002, "&Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(sbUP);
    arrows->addWidget(sbDOWN);
    arrows->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(ckLIST, 1);
    middle->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Label1);
    main->addLayout(middle, 1);
    main->addLayout(buttons);

    for (int i = 0; i < m_Count; ++i) {
        auto* item = new QListWidgetItem(QString::fromLatin1(LoadLangStringA(m_Entries[i].CaptionId)), ckLIST);
        // A column without a caption shows its id instead, for example 300 for pcX, so the row can
        // still be told apart.
        if (item->text().isEmpty())
            item->setText(QString::number(m_Entries[i].Id));
        // The index into m_Entries moves with the item, so accept() finds the right entry whatever
        // row it ends on.
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_Entries[i].Visible ? Qt::Checked : Qt::Unchecked);
    }
    connect(sbUP, &QToolButton::clicked, this, &TFormModificaElencoPunti::MoveUp);
    connect(sbDOWN, &QToolButton::clicked, this, &TFormModificaElencoPunti::MoveDown);
    connect(ckLIST, &QListWidget::currentRowChanged, this, &TFormModificaElencoPunti::UpdateButtons);
    connect(ckLIST, &QListWidget::itemClicked, this, &TFormModificaElencoPunti::UpdateButtons);
    connect(Button1, &QPushButton::clicked, this, &TFormModificaElencoPunti::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(280, 380)));
    UpdateButtons();
}

void TFormModificaElencoPunti::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    UpdateButtons();
}

void TFormModificaElencoPunti::MoveUp()
{
    const int row = ckLIST->currentRow();
    if (row < 1)
        return;
    // takeItem hands ownership to this method until insertItem gives it back. Removing the item
    // changes the current row, so it is set again and a further click moves the same item.
    QListWidgetItem* item = ckLIST->takeItem(row);
    ckLIST->insertItem(row - 1, item);
    ckLIST->setCurrentRow(row - 1);
    UpdateButtons();
}

void TFormModificaElencoPunti::MoveDown()
{
    const int row = ckLIST->currentRow();
    if (row < 0 || row + 1 >= ckLIST->count())
        return;
    // Taking the item out moves the later rows up by one: in A, B, C, moving A leaves B, C, and
    // inserting at row 1 gives B, A, C.
    QListWidgetItem* item = ckLIST->takeItem(row);
    ckLIST->insertItem(row + 1, item);
    ckLIST->setCurrentRow(row + 1);
    UpdateButtons();
}

void TFormModificaElencoPunti::UpdateButtons()
{
    // Current and selected are separate states in the list; without a selected current item, row
    // is -1 and both arrows are disabled.
    const int row = ckLIST->currentItem() && ckLIST->currentItem()->isSelected() ? ckLIST->currentRow() : -1;
    sbUP->setEnabled(row > 0);
    sbDOWN->setEnabled(row >= 0 && row + 1 < ckLIST->count());
}

void TFormModificaElencoPunti::accept()
{
    for (int i = 0; i < ckLIST->count(); ++i) {
        const QListWidgetItem* item = ckLIST->item(i);
        const int entry = item->data(Qt::UserRole).toInt();
        if (entry < 0 || entry >= m_Count)
            continue;
        // If the entry with index 4 is shown in row 2, m_Entries[4].Position becomes 2.
        m_Entries[entry].Position = i;
        m_Entries[entry].Visible = item->checkState() == Qt::Checked ? 1 : 0;
    }
    QDialog::accept();
}
