#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {
TMsgBoxHook& Hook()
{
    static TMsgBoxHook hook;
    return hook;
}
QPointer<QWidget>& MainWnd()
{
    static QPointer<QWidget> w;
    return w;
}

std::vector<int> ButtonsOf(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

QMessageBox::StandardButton QtButton(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

bool HasDisplay()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}
} // namespace

int MsgBoxDefaultResult(unsigned flags)
{
    const std::vector<int> buttons = ButtonsOf(flags);
    const size_t def = (flags >> 8) & 0xF;
    return def < buttons.size() ? buttons[def] : buttons.front();
}

TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook)
{
    TMsgBoxHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void brvCustomMsgBoxSetMainWndHandle(QWidget* mainWindow)
{
    MainWnd() = mainWindow;
}

int brvMsgBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags)
{
    if (Hook())
        return Hook()(text, caption, flags);
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return MsgBoxDefaultResult(flags);
    }
    QMessageBox box(owner ? owner : MainWnd().data());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const std::vector<int> buttons = ButtonsOf(flags);
    for (int id : buttons)
        box.addButton(QtButton(id));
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
