// The widget side of the box routine: a QMessageBox owned by the given window or the main
// window. It installs itself when the program starts, in every binary that links this part
// (the build keeps this file linked there, see CMakeLists.txt).

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<QWidget>& MainWnd()
{
    static QPointer<QWidget> w;
    return w;
}

QMessageBox::StandardButton QtButton(int id)
{
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

bool HasDisplay()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

int ShowMsgBoxDialog(QObject* owner, const QString& text, const QString& caption, unsigned flags)
{
    if (!HasDisplay())
        return MsgBoxAnswerWithoutDisplay(text, caption, flags);
    QMessageBox box(MsgBoxParentFor(owner));
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    const std::vector<int> buttons = MsgBoxButtons(flags);
    for (int id : buttons) {
        QPushButton* b = box.addButton(QtButton(id));
        if (const QString text = MsgBoxButtonText(id); b && !text.isEmpty())
            b->setText(text);
    }
    box.setDefaultButton(QtButton(MsgBoxDefaultResult(flags)));
    if (flags & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (int id : buttons)
        if (QtButton(id) == pressed)
            return id;
    // closed with Escape or the title bar: Cancel where there is one, else the default
    for (int id : buttons)
        if (id == IDCANCEL)
            return id;
    return MsgBoxDefaultResult(flags);
}

const bool g_installed = (SetMsgBoxDialog(&ShowMsgBoxDialog), true);
} // namespace

// Referred to by the link options of the widget part, so that this file is always linked in.
extern "C" const bool gemraMsgBoxDialogInstalled = g_installed;

QWidget* MsgBoxParentFor(QObject* owner)
{
    auto* ownerWidget = qobject_cast<QWidget*>(owner);
    if (!owner || (ownerWidget && ownerWidget->window()->isVisible()))
        return ownerWidget ? ownerWidget : MainWnd().data();
    // A box centres on its parent's window; a window that is not shown has no place on the
    // screen (an embedded page's host dialog), and a box over it lands in a corner, away from
    // where the user is looking.
    for (QObject* o = owner->parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window()->isVisible())
            return w->window();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return MainWnd().data();
}

void brvCustomMsgBoxSetMainWndHandle(QWidget* mainWindow)
{
    MainWnd() = mainWindow;
}
