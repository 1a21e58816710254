/*
 * Shows a text in a small tooltip-like window at a screen position without taking the keyboard
 * focus. The constructor builds a label inside a raised frame; each ShowText call then measures
 * its text, sizes the label and the window to it, and moves and shows the window.
 */
#include "mainwindow/FormChartInfo.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TFormChartInfo::TFormChartInfo(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FormChartInfo"));
    setWindowTitle(QStringLiteral("ChartInfo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Tooltip colours are copied to the window roles, which the background and the label draw
    // with.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    resize(241, 128);
    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::Panel);
    Bevel2->setFrameShadow(QFrame::Raised);
    InfoText = new QLabel(Bevel2);
    InfoText->setObjectName(QStringLiteral("InfoText"));
    InfoText->setWordWrap(true);
    InfoText->move(3, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Bevel2);
}

void TFormChartInfo::ShowText(const QString& text, const QPoint& screen)
{
    // Blanks become underscores and line breaks blanks: the plain size of that text is the width
    // of the widest line; the height is that of all the lines.
    QString probe = text;
    probe.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QFontMetrics fm(InfoText->font());
    int width = 0;
    for (const QString& line : probe.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    // One more line than there are breaks, so an empty text still gets the height of one line.
    const int height = fm.lineSpacing() * int(text.count(QLatin1Char('\n')) + 1);
    InfoText->setText(text);
    InfoText->resize(width + 2, height);
    // The label's offset in the frame serves as the margin on both sides: a text 100 wide gives a
    // label of 102 and, with an offset of 3, a window of 108.
    const QPoint margin = InfoText->pos();
    setFixedSize(InfoText->width() + 2 * margin.x(), InfoText->height() + 2 * margin.y());
    move(screen);
    show();
}
