/*
 * Filters a window's drag and drop events so that local files reach a callback. eventFilter
 * applies LocalFiles to each drag step and to the drop, so one test decides both what is accepted
 * and what is delivered.
 */
#include "platform/ui/FileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDropTarget::TFileDropTarget(QWidget* window, TCallback callback) : QObject(window), m_callback(std::move(callback))
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QStringList TFileDropTarget::LocalFiles(const QMimeData* data)
{
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            out << url.toLocalFile();
    return out;
}

bool TFileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Returning false lets the window handle a drag without local files itself.
        if (LocalFiles(e->mimeData()).isEmpty())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(e->mimeData());
        if (files.isEmpty())
            return false;
        e->acceptProposedAction();
        if (m_callback)
            m_callback(files);
        return true;
    }
    default:
        return false;
    }
}
