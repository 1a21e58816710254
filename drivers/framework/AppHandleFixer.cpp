/*
 * The first TAppHandleFixer given a window keeps that window's topmost parent in one shared
 * guarded pointer and passes it to the message boxes; nested ones leave it alone, and only the one
 * that set it clears it.
 */
#include "drivers/framework/AppHandleFixer.h"

#include "platform/ui/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& AppMainWindow()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

TAppHandleFixer::TAppHandleFixer(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window;
    while (top->parentWidget())
        top = top->parentWidget();
    if (!AppMainWindow()) {
        AppMainWindow() = top;
        brvCustomMsgBoxSetMainWndHandle(top);
        m_set = true;
    }
}

TAppHandleFixer::~TAppHandleFixer()
{
    if (m_set) {
        AppMainWindow() = nullptr;
        brvCustomMsgBoxSetMainWndHandle(nullptr);
    }
}

QWidget* TAppHandleFixer::MainWindow()
{
    return AppMainWindow().data();
}
