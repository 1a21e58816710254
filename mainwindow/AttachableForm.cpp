/*
 * Takes a child window through activation, deactivation and destruction, and reports the changes
 * to its owner through the state callback. Pages are attachable forms found by name: selecting one
 * activates it and deactivates the former one, and deactivating a form also deactivates its
 * current page. Redraw locks are counted per form, and the first lock and last unlock go on to the
 * parent form, so BeginUpdate and EndUpdate must pair up. A modal run waits in a local event loop
 * until the modal result is not 0.
 */
#include "mainwindow/AttachableForm.h"

#include "CmdExecutors/CommandMainForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWindow>

namespace {
// The form whose redraw lock this one joins: the command main form or an attachable form among
// its parents (an MDI child's sub-window and area are passed over).
QWidget* ParentForm(QWidget* self)
{
    for (QWidget* w = self->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<TCommandMainForm*>(w) || qobject_cast<TAttachableForm*>(w))
            return w;
    }
    return nullptr;
}
} // namespace

TAttachableForm::TAttachableForm(QWidget* owner, const QString& pageName)
    : TCommandMDIChildForm(owner), m_PageName(pageName)
{
}

// Virtual calls made here stop at this class, so overrides in derived forms do not run.
// Deactivation needs the page list to find the current page, so the list is cleared after it.
TAttachableForm::~TAttachableForm()
{
    DeactivateForm();
    FireState(2);
    m_Pages.clear();
    m_Initialised = false;
}

void TAttachableForm::RunFirstActivateOnce()
{
    if (m_FirstActivateDone)
        return;
    // Set before the hook runs, so that a hook which activates the form does not start itself
    // again.
    m_FirstActivateDone = true;
    OnFirstActivate();
}

void TAttachableForm::FireState(int state)
{
    if (m_StateCallback)
        m_StateCallback(state, this, 0);
}

// Only the first lock goes further. With no form among the parents, painting is switched off on
// the direct parent, or on the form itself if it has none.
void TAttachableForm::BeginUpdate()
{
    if (m_RedrawDepth++ > 0)
        return;
    QWidget* parent = ParentForm(this);
    if (auto* main = qobject_cast<TCommandMainForm*>(parent))
        main->BeginUpdate();
    else if (auto* form = qobject_cast<TAttachableForm*>(parent))
        form->BeginUpdate();
    else
        (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->setUpdatesEnabled(false);
}

// An unmatched call does nothing. After two locks the depth goes 2, 1, 0 and just the last step
// unlocks the parent. The repaint is counted on the form that switched painting off.
void TAttachableForm::EndUpdate()
{
    if (m_RedrawDepth <= 0 || --m_RedrawDepth > 0)
        return;
    QWidget* parent = ParentForm(this);
    if (auto* main = qobject_cast<TCommandMainForm*>(parent)) {
        main->EndUpdate();
    } else if (auto* form = qobject_cast<TAttachableForm*>(parent)) {
        form->EndUpdate();
    } else {
        QWidget* target = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
        target->setUpdatesEnabled(true);
        target->update();
        ++m_RedrawCount;
    }
}

void TAttachableForm::MaximizeToWorkArea()
{
    QScreen* screen = this->screen();
    if (!screen)
        return;
    BeginUpdate();
    setGeometry(screen->availableGeometry());
    EndUpdate();
}

void TAttachableForm::ActivateForm()
{
    BeginUpdate();
    // In an MDI area the sub-window is what gets stacked and shown, so it stands for the form.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    if (isVisible()) {
        frame->raise();
    } else {
        FireState(0);
        show();
        if (frame != this)
            frame->show();
    }
    m_HiddenByDeactivation = false;
    RunFirstActivateOnce();
    FireState(0);
    OnActivated(true);
    InvalidateCommandStates(true);
    RefreshState();
    EndUpdate();
    if (focusPolicy() != Qt::NoFocus && isVisible())
        setFocus();
}

void TAttachableForm::DeactivateForm()
{
    bool hadFocus = false;
    const bool exists = testAttribute(Qt::WA_WState_Created);
    if (exists) {
        BeginUpdate();
        // Read before hiding, because hiding the form takes the focus away from it.
        hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
        const bool mdiChild = qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
        if (!mdiChild && isVisible()) {
            FireState(1);
            hide();
            m_HiddenByDeactivation = true;
        }
    }
    SelectPageForm(nullptr);
    FireState(1);
    if (exists) {
        InvalidateCommandStates(false);
        if (hadFocus && parentWidget() && parentWidget()->focusPolicy() != Qt::NoFocus)
            parentWidget()->setFocus();
        EndUpdate();
    }
}

int TAttachableForm::PageQuery(intptr_t a, intptr_t b)
{
    if (!isVisible() && !m_HiddenByDeactivation)
        return 1;
    RefreshState();
    TAttachableForm* page = GetCurrentPage();
    return page ? page->PageQuery(a, b) : 1;
}

// Passes the values down and does nothing else with them: a form without attachable children
// answers 0, and among several children the last one's answer counts.
int TAttachableForm::BroadcastToChildren(intptr_t a, intptr_t b, intptr_t c)
{
    int result = 0;
    for (QObject* child : children())
        if (auto* form = qobject_cast<TAttachableForm*>(child))
            result = form->BroadcastToChildren(a, b, c);
    return result;
}

void TAttachableForm::SetModalResult(int result)
{
    m_ModalResult = result;
    if (result != 0 && m_Loop)
        m_Loop->quit();
}

int TAttachableForm::RunModalLoop()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    m_InModalLoop = true;
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool overridden = QApplication::overrideCursor() != nullptr;
    if (overridden)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    activateWindow();

    QEventLoop loop;
    m_Loop = &loop;
    m_ModalResult = 0;
    // The application quitting ends the run with Cancel.
    const QMetaObject::Connection quit =
        connect(qApp, &QCoreApplication::aboutToQuit, &loop, [this] { SetModalResult(ModalResultCancel); });
    // Undoes the set-up on every way out. Declared after the loop, it is destroyed before it, so
    // m_Loop does not outlive what it points to.
    struct SRestore {
        TAttachableForm* f;
        QPointer<QWidget>& active;
        QPointer<QWidget>& focused;
        bool overridden;
        QMetaObject::Connection quit;
        ~SRestore()
        {
            QObject::disconnect(quit);
            f->m_Loop = nullptr;
            if (overridden)
                QApplication::restoreOverrideCursor();
            if (active && active != QApplication::activeWindow())
                active->activateWindow();
            if (focused)
                focused->setFocus();
            f->m_InModalLoop = false;
        }
    } restore{this, active, focused, overridden, quit};
    // exec can return with the result still 0, and then the loop starts again.
    while (m_ModalResult == 0) {
        if (QCoreApplication::closingDown()) {
            m_ModalResult = ModalResultCancel;
            break;
        }
        loop.exec();
    }
    return m_ModalResult;
}

int TAttachableForm::ShowModal()
{
    if (isVisible())
        hide();
    TCommandMainForm* main = TCommandMainForm::Instance();
    if (main)
        main->PushCommandForm(this);
    show();
    const int result = RunModalLoop();
    hide();
    if (main)
        main->PopCommandForm(this);
    return result;
}

bool TAttachableForm::GetOption(int index) const
{
    return index >= 0 && index < 3 && m_Options[index];
}

void TAttachableForm::SetOption(int index, bool value)
{
    if (index >= 0 && index < 3)
        m_Options[index] = value;
}

QString TAttachableForm::GetOptionText(int index) const
{
    return index >= 0 && index < 3 ? m_OptionTexts[index] : QString();
}

void TAttachableForm::SetOptionText(int index, const QString& text)
{
    if (index >= 0 && index < 3)
        m_OptionTexts[index] = text;
}

void TAttachableForm::SendText(const QString& text, intptr_t value)
{
    if (m_TextCallback)
        m_TextCallback(this, text, value);
}

void TAttachableForm::AddPage(TAttachableForm* form, const QString& name)
{
    m_Pages.append({name, QPointer<TAttachableForm>(form)});
}

TAttachableForm* TAttachableForm::FindPage(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Names compare without case and the first match wins; a page that was deleted gives null.
    for (const auto& p : m_Pages)
        if (QString::compare(p.first, name, Qt::CaseInsensitive) == 0)
            return p.second.data();
    return nullptr;
}

bool TAttachableForm::SelectPage(const QString& name)
{
    // Taken before the name changes, since the current page is looked up by name. An unknown name
    // still becomes current: the old page is deactivated and the answer is false.
    TAttachableForm* old = GetCurrentPage();
    m_CurrentPage = name;
    TAttachableForm* page = name.isEmpty() ? nullptr : FindPage(name);
    if (page)
        page->ActivateForm();
    if (old && old != page)
        old->DeactivateForm();
    return name.isEmpty() || page;
}

bool TAttachableForm::SelectPageForm(TAttachableForm* form)
{
    return SelectPage(form ? form->GetPageName() : QString());
}
