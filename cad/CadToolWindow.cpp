/*
 * Builds a framed panel with its own caption bar and close box above a client area, lets the user
 * drag it by the caption, and tells the CAD window when it closes. The close box goes through
 * QWidget::close, so its click reaches closeEvent and the notice like any other close. Dragging is
 * split between the press, which stores the grab offset, and the moves, which apply it.
 */
#include "cad/CadToolWindow.h"

#include "platform/ui/WindowMessages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

TCadToolWindow::TCadToolWindow(QWidget* cadWindow, QWidget* parent, unsigned closeMessage, bool sent)
    : QFrame(parent), m_CadWindow(cadWindow), m_CloseMessage(closeMessage), m_Sent(sent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CaptionBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    // The label inherits this palette from the bar, so its text takes the highlighted text colour;
    // the bar itself shows the colour because it fills its own background.
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    bar->setPalette(pal);
    m_Caption = new QLabel(bar);
    m_Close = new QToolButton(bar);
    m_Close->setObjectName(QStringLiteral("CloseBox"));
    m_Close->setText(QStringLiteral("×"));
    m_Close->setAutoRaise(true);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 0, 0);
    barLayout->addWidget(m_Caption, 1);
    barLayout->addWidget(m_Close);
    m_Client = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_Client, 1);
    connect(m_Close, &QToolButton::clicked, this, &QWidget::close);
}

void TCadToolWindow::SetCaption(const QString& text)
{
    m_Caption->setText(text);
    setWindowTitle(text);
}

QString TCadToolWindow::Caption() const
{
    return m_Caption->text();
}

// Includes the layout's 1 pixel top margin, and holds only once the layout has placed the client.
int TCadToolWindow::CaptionHeight() const
{
    return m_Client->geometry().top();
}

void TCadToolWindow::closeEvent(QCloseEvent* e)
{
    QFrame::closeEvent(e);
    // A null window or a message number of 0 means closing without notice.
    if (!m_CadWindow || !m_CloseMessage)
        return;
    if (m_Sent)
        SendMessage(m_CadWindow, m_CloseMessage, 1, 0);
    else
        PostMessage(m_CadWindow, m_CloseMessage, 1, 0);
}

void TCadToolWindow::mousePressEvent(QMouseEvent* e)
{
    // The caption moves the window inside its CAD window.
    if (e->button() == Qt::LeftButton && e->position().y() < CaptionHeight()) {
        m_Dragging = true;
        // The offset mixes global and parent coordinates on purpose: the parent's origin cancels
        // out in move(). Grabbed at (500, 300) with the panel at (100, 50) it is (400, 250), so a
        // cursor at (510, 305) puts the panel at (110, 55).
        m_DragFrom = e->globalPosition().toPoint() - pos();
    }
    QFrame::mousePressEvent(e);
}

void TCadToolWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (m_Dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_DragFrom);
    else
        m_Dragging = false;
    QFrame::mouseMoveEvent(e);
}
