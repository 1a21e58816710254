/*
 * Lets the user edit a copy of the shortcut map and writes it to the file and the actions only on
 * OK. The filter text decides which commands FillCommands lists; the current row sets the shortcut
 * box, and a choice in the box goes into the map through SetShortcut. The rows hold only a command
 * number and a caption, and the delegate looks up the shortcut in the map each time it paints. The
 * m_filling flag separates changes made by the code from those made by the user, so handlers do
 * nothing while it is set.
 */
#include "mainwindow/KeyMapDialog.h"

#include "transform/reports/dmRprt_StringList.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/core/LangSupport.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

constexpr int CommandIdRole = Qt::UserRole;
constexpr int CaptionRole = Qt::UserRole + 1;

// Draws a command with its icon and caption at the left and its shortcut at the right.
class TCmdItemDelegate : public QStyledItemDelegate {
public:
    // The map is the dialog's own, not a copy, so a changed shortcut needs only a repaint.
    TCmdItemDelegate(TCommandMainForm* form, const TKeyMap* map, QObject* parent)
        : QStyledItemDelegate(parent), m_form(form), m_map(map)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const bool sel = o.state & QStyle::State_Selected;
        p->fillRect(o.rect, sel ? o.palette.highlight() : o.palette.base());
        p->setPen(sel ? o.palette.highlightedText().color() : o.palette.text().color());
        const int32_t id = index.data(CommandIdRole).toInt();
        int at = -1;
        // The search position is kept in at, and FindNextCommandAction goes on from there, so the
        // two calls must share it.
        QAction* action = m_form->FindCommandAction(id, at);
        if (!action) {
            p->drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("#Error#"));
            return;
        }
        QAction* withIcon = nullptr;
        for (QAction* a = action; a && !withIcon; a = m_form->FindNextCommandAction(id, at))
            if (!a->icon().isNull())
                withIcon = a;
        QRect r = o.rect;
        if (withIcon)
            withIcon->icon().paint(p, QRect(r.left() + 2, r.top() + (r.height() - 16) / 2, 16, 16));
        // The shortcut gets the width of a long sample plus 16. If the sample takes 80 in a row
        // 420 wide, 96 are reserved and the caption has 420 - 22 - 96 = 302 before it is cut with
        // an ellipsis.
        const int reserve = o.fontMetrics.horizontalAdvance(QStringLiteral("Ctrl+Shift+W")) + 16;
        const QRect text(r.left() + 16 + 6, r.top(), r.width() - 22 - reserve, r.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    o.fontMetrics.elidedText(index.data(CaptionRole).toString(), Qt::ElideRight, text.width()));
        const TShortCut code = m_map->ShortcutOf(m_form->GetCommandName(id));
        if (code)
            p->drawText(QRect(r.right() - reserve - 2, r.top(), reserve, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                        ShortCutToText(code));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Leaves one pixel above and below the 16 pixel icon.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16 + 2};
    }

private:
    TCommandMainForm* m_form;
    const TKeyMap* m_map;
};

} // namespace

const std::vector<TShortCut>& TKeyMapDialog::ShortcutChoices()
{
    // One entry for none, 3 x 26 letters, 11 plain function keys, 3 x 12 with modifiers and 8
    // written out make 134. The list is built once, at the first call.
    static const std::vector<TShortCut> list = [] {
        std::vector<TShortCut> l{0};
        for (TShortCut mods : {TShortCut(scCtrl), TShortCut(scCtrl | scShift), TShortCut(scCtrl | scAlt)})
            for (char c = 'A'; c <= 'Z'; ++c)
                l.push_back(TShortCut(mods | c));
        // Here f counts from 0, so 9 is F10. With a modifier, in the next loop, F10 is offered.
        for (int f = 0; f < 12; ++f)
            if (f != 9) // no F10: it opens the menu
                l.push_back(TShortCut(0x70 + f));
        for (TShortCut mods : {TShortCut(scCtrl), TShortCut(scShift), TShortCut(scCtrl | scShift)})
            for (int f = 0; f < 12; ++f)
                l.push_back(TShortCut(mods | (0x70 + f)));
        for (TShortCut c : {0x2D, scShift | 0x2D, scCtrl | 0x2D, 0x2E, scShift | 0x2E, scCtrl | 0x2E, scAlt | 0x08,
                            scShift | scAlt | 0x08})
            l.push_back(c);
        return l;
    }();
    return list;
}

TKeyMapDialog::TKeyMapDialog(TCommandMainForm* mainForm, const QString& path)
    : QDialog(mainForm), m_MainForm(mainForm), m_path(path)
{
    setObjectName(QStringLiteral("KeyMapDialog"));
    // The map is copied into the dialog, so edits stay here until OK and Cancel has nothing to
    // undo.
    if (std::unique_ptr<TKeyMap> loaded = TKeyMap::Load(path))
        m_map = *loaded;
    else
        m_map.FillFromActions(mainForm);

    setWindowTitle(LoadLangString(103000));
    auto* grid = new QGridLayout(this);
    auto* lblFilter = new QLabel(LoadLangString(103001), this);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setMaxLength(32);
    auto* lblCmdList = new QLabel(LoadLangString(103002), this);
    lbCmds = new QListWidget(this);
    lbCmds->setObjectName(QStringLiteral("lbCmds"));
    lbCmds->setItemDelegate(new TCmdItemDelegate(mainForm, &m_map, lbCmds));
    lbCmds->setMinimumSize(420, 320);
    lblShortCut = new QLabel(LoadLangString(103003), this);
    cbShortCuts = new QComboBox(this);
    cbShortCuts->setObjectName(QStringLiteral("cbShortCuts"));
    cbShortCuts->setMaxVisibleItems(20);
    btnOk = new QPushButton(LoadLangString(103004), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(103005), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(lblFilter, 0, 0);
    grid->addWidget(edFilter, 0, 1);
    grid->addWidget(lblCmdList, 1, 0, 1, 2);
    grid->addWidget(lbCmds, 2, 0, 1, 2);
    grid->addWidget(lblShortCut, 3, 0);
    grid->addWidget(cbShortCuts, 3, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    btnPrint = new QPushButton(LoadLangString(103007), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Otherwise Enter would print while this button has the focus.
    btnPrint->setAutoDefault(false);
    buttons->addButton(btnPrint, QDialogButtonBox::ActionRole);
    grid->addWidget(buttons, 4, 0, 1, 2);

    m_filling = true;
    // The code is kept as an int, the same type lbCmdsClick gives to findData; the text is only
    // for display.
    for (TShortCut code : ShortcutChoices())
        cbShortCuts->addItem(code ? ShortCutToText(code) : LoadLangString(103006), int(code));
    m_filling = false;
    FillCommands();

    connect(edFilter, &QLineEdit::textChanged, this, [this] { FillCommands(); });
    connect(lbCmds, &QListWidget::currentRowChanged, this, [this] { lbCmdsClick(); });
    connect(cbShortCuts, &QComboBox::currentIndexChanged, this, [this] { cbShortCutsChange(); });
    // Not tied straight to accept(), because btnOkClick keeps the dialog open when the map cannot
    // be saved.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
}

void TKeyMapDialog::FillCommands()
{
    // The flag silences lbCmdsClick while the list is emptied and filled. It is then called once,
    // for the finished list.
    m_filling = true;
    lbCmds->clear();
    for (const auto& entry : m_MainForm->GetCommandList(edFilter->text().trimmed(), false)) {
        auto* item = new QListWidgetItem(lbCmds);
        // Takes what follows the first bar: "a|b|c" gives "b|c", and a text without a bar gives an
        // empty caption.
        const QString caption = entry.Text.section(u'|', 1);
        item->setText(caption);
        item->setData(CommandIdRole, entry.Id);
        item->setData(CaptionRole, caption);
    }
    m_filling = false;
    lbCmdsClick();
}

void TKeyMapDialog::UpdateEnabling()
{
    const bool on = lbCmds->currentRow() >= 0;
    lblShortCut->setEnabled(on);
    cbShortCuts->setEnabled(on);
}

QString TKeyMapDialog::SelectedName() const
{
    const QListWidgetItem* item = lbCmds->currentItem();
    return item ? m_MainForm->GetCommandName(item->data(CommandIdRole).toInt()) : QString();
}

void TKeyMapDialog::lbCmdsClick()
{
    if (m_filling)
        return;
    // Setting the box must not run cbShortCutsChange, which writes to the map. A shortcut that is
    // not among the choices gives index -1, and without the flag the handler would then replace it
    // with 0 just because its row was visited.
    m_filling = true;
    const TShortCut code = lbCmds->currentRow() >= 0 ? m_map.ShortcutOf(SelectedName()) : 0;
    const int at = cbShortCuts->findData(int(code));
    cbShortCuts->setCurrentIndex(at);
    m_filling = false;
    UpdateEnabling();
}

void TKeyMapDialog::cbShortCutsChange()
{
    if (m_filling)
        return;
    const TShortCut code = cbShortCuts->currentIndex() >= 0 ? TShortCut(cbShortCuts->currentData().toInt()) : 0;
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    m_map.SetShortcut(name, code);
    // SetShortcut may have taken the code from another command, so all visible rows are repainted
    // and not just the current one.
    lbCmds->viewport()->update();
}

QStringList TKeyMapDialog::PrintLines() const
{
    QStringList lines{LoadLangString(103002)};
    for (int i = 0; i < lbCmds->count(); ++i) {
        const QListWidgetItem* item = lbCmds->item(i);
        const TShortCut code = m_map.ShortcutOf(m_MainForm->GetCommandName(item->data(CommandIdRole).toInt()));
        // The width of 16 pads at the left: "Ctrl+C" gets ten blanks before it, so the captions
        // line up in a fixed-width font.
        if (code)
            lines << QStringLiteral("%1  -  %2").arg(ShortCutToText(code), 16).arg(item->data(CaptionRole).toString());
    }
    return lines;
}

void TKeyMapDialog::btnPrintClick()
{
    // Print gets a pointer, so the lines stay in a local until it returns.
    const QStringList lines = PrintLines();
    TdmRprt_StringList report(this);
    report.Print(&lines);
}

void TKeyMapDialog::btnOkClick()
{
    // Saving comes first: when it fails, no action has been changed and the edited map is still
    // here for another try or for Cancel.
    if (!m_map.Save(m_path)) {
        brvMsgBox(this, LoadLangMessage(HInstance, 103008, m_path), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    m_map.ApplyToActions(m_MainForm);
    accept();
}
