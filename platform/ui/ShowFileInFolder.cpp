/*
 * Asks the desktop's file manager over D-Bus to select a file and falls back to opening its
 * folder. A hook, if set, replaces both steps and its result is returned as it is.
 */
#include "platform/ui/ShowFileInFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
// A function-local static is built on first use, so the hook can be set even during static
// initialisation.
TShowFileInFolderHook& Hook()
{
    static TShowFileInFolderHook hook;
    return hook;
}
} // namespace

TShowFileInFolderHook SetShowFileInFolderHook(TShowFileInFolderHook hook)
{
    TShowFileInFolderHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

bool ShowFileInFolder(const QString& path)
{
    if (Hook())
        return Hook()(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        // Blocks the caller for up to 3000 ms; an error or a timeout is not a reply message and
        // leads to the folder instead.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // No file manager answers: the folder at least.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}
