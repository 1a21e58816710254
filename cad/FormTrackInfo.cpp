/*
 * Shows a tool's information text in a tool window whose height follows the number of lines, while
 * its width stays as the user left it.
 */
#include "cad/FormTrackInfo.h"

#include "app/core/LangSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TFormTrackInfo::TFormTrackInfo(QWidget* cadWindow) : TCadToolWindow(cadWindow, cadWindow, WM_TRACKINFO_CLOSED)
{
    setObjectName(QStringLiteral("FormTrackInfo"));
    SetCaption(LoadLangString(20370)); // the caption of the command that shows it
    StaticText1 = new QLabel(Client());
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setContentsMargins(4, 2, 4, 2);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StaticText1);
    // The pixel height of one line, measured on characters with tall and deep strokes plus 3 for
    // spacing; SetInfoText multiplies by it.
    m_LineHeight = QFontMetrics(StaticText1->font()).boundingRect(QStringLiteral("|,^gE")).height() + 3;
    resize(220, 8 * m_LineHeight);
}

int TFormTrackInfo::LinesFor(const QString& text)
{
    // For example, 2 line feeds give max(5, 8) = 8 lines, and 7 give 10.
    return std::max(3 + int(text.count(QLatin1Char('\n'))), 8);
}

void TFormTrackInfo::SetInfoText(const QString& text)
{
    StaticText1->setText(text);
    const QMargins m = StaticText1->contentsMargins();
    resize(width(), LinesFor(text) * m_LineHeight + m.top() + m.bottom() + CaptionHeight());
    repaint();
}
