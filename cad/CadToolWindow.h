#pragma once
// The frame of the small tool windows that live inside a CAD window (options, tracking
// information, overview): a caption with a close box over the window's own content. Closing by
// the box hides the window and tells its CAD window with a private message.

#include <QFrame>

class QLabel;
class QToolButton;

class TCadToolWindow : public QFrame {
public:
    // closeMessage: the message posted (wParam 1) to the CAD window when the box closes it;
    // `sent` sends it at once instead.
    TCadToolWindow(QWidget* cadWindow, QWidget* parent, unsigned closeMessage, bool sent = false);

    void SetCaption(const QString& text);
    QString Caption() const;
    QWidget* Client() const { return m_Client; }
    int CaptionHeight() const;
    QWidget* CadWindow() const { return m_CadWindow; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QWidget* m_CadWindow;
    unsigned m_CloseMessage;
    bool m_Sent;
    QLabel* m_Caption;
    QToolButton* m_Close;
    QWidget* m_Client;
    QPoint m_DragFrom;
    bool m_Dragging = false;
};
