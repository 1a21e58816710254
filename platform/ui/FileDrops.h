#pragma once
// Files dropped on a window: the window accepts drags that carry local files and hands the
// dropped paths, in their order, to a callback.

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

class TFileDropTarget : public QObject {
public:
    using TCallback = std::function<void(const QStringList& paths)>;
    // Owned by the window.
    TFileDropTarget(QWidget* window, TCallback callback);
    // The local files of a drag's data; empty when it carries none.
    static QStringList LocalFiles(const class QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCallback m_callback;
};
