#include "mainwindow/CmdLookUpBox.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/core/LangSupport.h"
#include "platform/ui/ActionHook.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QAction>
#include <QHash>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int CommandIdRole = Qt::UserRole;

// An item: the command's icon, its caption and, when there is room, its shortcut at the right.
class TLookUpDelegate : public QStyledItemDelegate {
public:
    TLookUpDelegate(TCommandMainForm* form, QComboBox* box) : QStyledItemDelegate(box), m_form(form), m_box(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const bool sel = o.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        p->fillRect(o.rect, sel ? o.palette.highlight() : o.palette.base());
        p->setPen(sel ? o.palette.highlightedText().color() : o.palette.text().color());
        const int32_t id = index.data(CommandIdRole).toInt();
        int at = -1;
        QAction* first = m_form->FindCommandAction(id, at);
        if (!first) {
            p->drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("#Error#"));
            return;
        }
        QAction* action = nullptr;
        for (QAction* a = first; a && !action; a = m_form->FindNextCommandAction(id, at))
            if (!a->icon().isNull())
                action = a;
        const QRect r = o.rect;
        const bool room = r.width() > m_box->width() + 6;
        const int reserve = room ? o.fontMetrics.horizontalAdvance(QStringLiteral("Ctrl+Shift+W")) + 16 : 0;
        if (action)
            action->icon().paint(p, QRect(r.left() + 2, r.top() + (r.height() - 16) / 2, 16, 16));
        const QRect text(r.left() + 16 + 6, r.top(), r.width() - 22 - reserve, r.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    o.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        const QKeySequence keys = (action ? action : first)->shortcut();
        if (room && !keys.isEmpty())
            p->drawText(QRect(r.right() - reserve, r.top(), reserve - 2, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                        keys.toString(QKeySequence::NativeText));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16 + 2};
    }

private:
    TCommandMainForm* m_form;
    QComboBox* m_box;
};

// The box takes its look-up box's filter off its parts as it goes: they still send focus events
// while QWidget takes them down, and the look-up box would ask the half-destroyed box about its
// list.
class TLookUpCombo final : public QComboBox {
public:
    TLookUpCombo(QObject* filter, QWidget* parent) : QComboBox(parent), m_filter(filter) {}
    ~TLookUpCombo() override
    {
        removeEventFilter(m_filter);
        if (QLineEdit* edit = lineEdit())
            edit->removeEventFilter(m_filter);
        view()->removeEventFilter(m_filter);
    }

private:
    QObject* m_filter; // only compared, never called: it may be gone already
};

} // namespace

TCmdLookUpBox::TCmdLookUpBox(TCommandMainForm* mainForm, QToolBar* bar) : QObject(mainForm), m_MainForm(mainForm)
{
    setObjectName(QStringLiteral("CmdLookUpBox"));
    cmdLookUpCombo = new TLookUpCombo(this, bar);
    cmdLookUpCombo->setObjectName(QStringLiteral("cmdLookUpCombo"));
    cmdLookUpCombo->setEditable(true);
    cmdLookUpCombo->setInsertPolicy(QComboBox::NoInsert);
    cmdLookUpCombo->setCompleter(nullptr);
    cmdLookUpCombo->setFixedWidth(200);
    cmdLookUpCombo->lineEdit()->setMaxLength(32);
    cmdLookUpCombo->setMaxVisibleItems(32);
    cmdLookUpCombo->view()->setMinimumWidth(400);
    cmdLookUpCombo->setItemDelegate(new TLookUpDelegate(mainForm, cmdLookUpCombo));
    cmdLookUpCombo->setProperty("tag", 0);
    // First on the bar: the bar's text buttons would push it out of sight.
    QAction* first = bar->actions().value(0);
    dxBarButtonExecCmd = new QAction(QStringLiteral("Avvia comando"), bar);
    dxBarButtonExecCmd->setObjectName(QStringLiteral("dxBarButtonExecCmd"));
    bar->insertWidget(first, cmdLookUpCombo);
    bar->insertAction(first, dxBarButtonExecCmd);
    connect(dxBarButtonExecCmd, &QAction::triggered, this, [this] { dxBarButtonExecCmdClick(); });
    connect(cmdLookUpCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { cmdLookUpComboCurChange(); });
    cmdLookUpCombo->installEventFilter(this);
    cmdLookUpCombo->lineEdit()->installEventFilter(this);
    cmdLookUpCombo->view()->installEventFilter(this);
    ApplyLanguageTexts();
}

TCmdLookUpBox* TCmdLookUpBox::Of(QObject* mainForm)
{
    return mainForm ? mainForm->findChild<TCmdLookUpBox*>(QStringLiteral("CmdLookUpBox"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

QString TCmdLookUpBox::Placeholder() const
{
    return QStringLiteral("<") + LoadLangString(22640) + QStringLiteral(">");
}

void TCmdLookUpBox::ApplyLanguageTexts()
{
    cmdLookUpCombo->setToolTip(LoadLangString(22640));
    cmdLookUpCombo->setEditText(Placeholder());
    dxBarButtonExecCmd->setText(LoadLangString(22646));
}

bool TCmdLookUpBox::IsActiveWithFocus() const
{
    if (cmdLookUpCombo->property("tag").toInt() == 0)
        return false;
    return cmdLookUpCombo->hasFocus() || cmdLookUpCombo->lineEdit()->hasFocus() || cmdLookUpCombo->view()->isVisible();
}

void TCmdLookUpBox::Fill(const QString& filter)
{
    m_filling = true;
    const QString text = cmdLookUpCombo->lineEdit()->text();
    const int cursor = cmdLookUpCombo->lineEdit()->cursorPosition();
    cmdLookUpCombo->clear();
    // Typed as a button shows it, trailing dots and all: the list's captions have none.
    QString wanted = filter;
    wanted.remove(QStringLiteral("..."));
    wanted = wanted.trimmed();
    // By id, so that two commands of one caption ("Taglia" of the clipboard and of the polylines)
    // can both be run; they are told apart by their hint where it says more than the caption,
    // else by their icon and shortcut in the list.
    std::vector<TCommandMainForm::TCommandListEntry> entries = m_MainForm->GetCommandList(wanted, false);
    QHash<QString, int> uses;
    for (auto& e : entries) {
        e.Text = e.Text.section(u'|', 1);
        ++uses[e.Text];
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.Text < b.Text; });
    for (auto& e : entries) {
        if (uses.value(e.Text) < 2)
            continue;
        int at = -1;
        const QString more = Qualifier(m_MainForm->FindCommandAction(e.Id, at), e.Text);
        if (!more.isEmpty())
            e.Text += QStringLiteral(" (%1)").arg(more);
    }
    for (const auto& entry : RankedByMatch(std::move(entries), wanted))
        cmdLookUpCombo->addItem(entry.Text, entry.Id);
    cmdLookUpCombo->setCurrentIndex(-1);
    // The best match is the one Enter runs until the user picks another.
    if (!filter.isEmpty() && cmdLookUpCombo->count() > 0)
        cmdLookUpCombo->view()->setCurrentIndex(cmdLookUpCombo->model()->index(0, 0));
    cmdLookUpCombo->setEditText(text);
    cmdLookUpCombo->lineEdit()->setCursorPosition(cursor);
    m_filling = false;
}

QString TCmdLookUpBox::Qualifier(const QAction* action, const QString& caption)
{
    if (!action)
        return {};
    const QString hint = action->toolTip().trimmed();
    if (!hint.isEmpty() && hint != caption)
        return hint;
    // A hint that only repeats the caption: the menu the command sits in says what it is for
    // ("Distanza" of the measures and of the new points).
    for (const QObject* o : action->associatedObjects())
        if (const auto* menu = qobject_cast<const QMenu*>(o)) {
            QString title = menu->title().trimmed();
            title.remove(u'&');
            title.remove(QStringLiteral("..."));
            if (!title.isEmpty() && title != caption)
                return title;
        }
    return {};
}

std::vector<TCommandMainForm::TCommandListEntry>
TCmdLookUpBox::RankedByMatch(std::vector<TCommandMainForm::TCommandListEntry> entries, const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return entries;
    auto rank = [&t](const QString& caption) {
        if (caption.compare(t, Qt::CaseInsensitive) == 0)
            return 0;
        return caption.startsWith(t, Qt::CaseInsensitive) ? 1 : 2;
    };
    // Stable: each rank keeps the list's alphabetical order.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return rank(a.Text) < rank(b.Text); });
    return entries;
}

void TCmdLookUpBox::cmdLookUpComboEnter()
{
    cmdLookUpCombo->setProperty("tag", 1);
    if (cmdLookUpCombo->currentText() == Placeholder())
        cmdLookUpCombo->setEditText(QString());
    Fill(QString());
}

void TCmdLookUpBox::cmdLookUpComboExit()
{
    cmdLookUpCombo->setProperty("tag", 0);
}

void TCmdLookUpBox::cmdLookUpComboCurChange()
{
    if (m_filling)
        return;
    QString filter = cmdLookUpCombo->lineEdit()->text().trimmed();
    if (filter == Placeholder())
        filter.clear();
    const bool open = cmdLookUpCombo->view()->isVisible();
    Fill(filter);
    if (cmdLookUpCombo->count() > 0 && (open || !filter.isEmpty()))
        cmdLookUpCombo->showPopup();
    // The popup takes the focus; typing goes on in the box.
    cmdLookUpCombo->lineEdit()->setFocus();
}

void TCmdLookUpBox::dxBarButtonExecCmdClick()
{
    // The item chosen, else the one highlighted in the open list.
    int row = cmdLookUpCombo->currentIndex();
    if (row < 0 && cmdLookUpCombo->view()->isVisible())
        row = cmdLookUpCombo->view()->currentIndex().row();
    // Otherwise the best match of the typed text: the list holds it first.
    const QString typed = cmdLookUpCombo->lineEdit()->text().trimmed();
    if (row < 0 && !typed.isEmpty() && typed != Placeholder() && cmdLookUpCombo->count() > 0)
        row = 0;
    if (row < 0 || row >= cmdLookUpCombo->count())
        return;
    const int32_t id = cmdLookUpCombo->itemData(row).toInt();
    cmdLookUpCombo->hidePopup();
    // The ribbon's rule: while a pick runs, the main window's hook refuses the command or hands
    // it over to run once the pick has ended.
    int at = -1;
    if (ApplicationActionHandled(m_MainForm->FindCommandAction(id, at)))
        return;
    m_MainForm->InvalidateCommandStates(true);
    QString text;
    if (!m_MainForm->IsCommandEnabled(id))
        text = LoadLangMessage(HInstance, 22641, typed);
    else if (!m_MainForm->ExecuteCommand(nullptr, id, 0))
        text = LoadLangMessage(HInstance, 22642, typed);
    if (!text.isEmpty())
        brvMsgBox(nullptr, text, LoadLangString(22643), MB_OK | MB_ICONINFORMATION);
}

void TCmdLookUpBox::ClearAndClose()
{
    m_filling = true;
    cmdLookUpCombo->setCurrentIndex(-1);
    cmdLookUpCombo->setEditText(QString());
    m_filling = false;
    cmdLookUpCombo->hidePopup();
}

bool TCmdLookUpBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (cmdLookUpCombo->property("tag").toInt() == 0)
            cmdLookUpComboEnter();
        break;
    case QEvent::FocusOut: {
        // The list opening takes the focus without leaving the box.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !cmdLookUpCombo->view()->isVisible())
            cmdLookUpComboExit();
        break;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        // The open list holds the keyboard: typing still edits the filter.
        if (watched == cmdLookUpCombo->view() &&
            ((!k->text().isEmpty() && k->text().at(0).isPrint()) || k->key() == Qt::Key_Backspace ||
             k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Home ||
             k->key() == Qt::Key_End || k->key() == Qt::Key_Delete)) {
            QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
            QCoreApplication::sendEvent(cmdLookUpCombo->lineEdit(), &copy);
            return true;
        }
        if (k->key() == Qt::Key_Down && !cmdLookUpCombo->view()->isVisible()) {
            cmdLookUpCombo->showPopup();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
