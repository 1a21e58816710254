/*
 * Looks the help document up on disk at each request and passes it to the desktop as a local file
 * URL.
 */
#include "app/AppHelp.h"

#include "app/core/AppFolders.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString GetHelpFilePath()
{
    const QString folder = GetAppFolder(700);
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                : QString();
    // The program's own name goes first: for a program file "Foo", Foo.pdf still wins over
    // BrevantSuite.html.
    for (const QString& base : {program, QStringLiteral("BrevantSuite")}) {
        if (base.isEmpty())
            continue;
        for (const char* ext : {".html", ".pdf"}) {
            const QString path = folder + base + QLatin1String(ext);
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return {};
}

bool ShowHelp(QWidget*, int topic)
{
    const QString path = GetHelpFilePath();
    if (path.isEmpty())
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    // Topic 12 gives a URL ending in "#12"; a PDF or a negative topic gets no fragment.
    if (topic >= 0 && path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        url.setFragment(QString::number(topic));
    return QDesktopServices::openUrl(url);
}
