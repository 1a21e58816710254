/*
 * Gives each paint a fixed order: the first hook, DoPaint, then the second hook on the same
 * painter.
 */
#include "platform/ui/BrvDrawPanel.h"

#include <QPainter>

TBrvDrawPanel::TBrvDrawPanel(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted each time: no background erase first, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TBrvDrawPanel::DoPaint(QPainter& p)
{
    p.fillRect(rect(), palette().window());
}

void TBrvDrawPanel::paintEvent(QPaintEvent*)
{
    // Runs before the painter is opened on the panel, so this hook has none to draw with.
    SelfBeforePaint();
    QPainter p(this);
    DoPaint(p);
    SelfAfterPaint(p);
}

void TBrvDrawPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    SelfResize();
}
