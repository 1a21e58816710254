/*
 * Fills a dock panel with a list and four small buttons beside it, which change the panel's height
 * by a text line and the list's font by a point. A click passes a size check, then goes to
 * SetHeight or SetFontSize, and the resulting value is written to the GUI section of the ini file.
 * The height step is measured from the list's current font, so a larger font also means larger
 * steps. An event filter on the panel resizes the buttons whenever the height changes, by a click
 * or by the splitter.
 */
#include "mainwindow/InfoPanel.h"

#include "app/core/IniManager.h"

#include <QDockWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QToolButton>

TInfoPanel::TInfoPanel(QMainWindow* mainForm, QDockWidget* panel, QListWidget* list)
    : QObject(mainForm), m_MainForm(mainForm), m_panel(panel), m_list(list)
{
    // Of() looks for this name among the main form's direct children, so the name and the parent
    // given above must both stay.
    setObjectName(QStringLiteral("InfoPanel"));
    QFont font(QStringLiteral("Courier New"), 8);
    font.setStyleHint(QFont::Monospace);
    // 8 points is the least: a list set to 10 keeps 10, one set to 7 gets 8.
    if (list->font().pointSize() > 8)
        font.setPointSize(list->font().pointSize());
    list->setFont(font);
    auto* body = new QWidget(panel);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    panel->setWidget(body); // the list moves into the body
    grid->addWidget(list, 0, 0, 2, 1);
    grid->setColumnStretch(0, 1);
    // A widget is hidden when it gets a new parent, so the list has to be shown again.
    list->show();
    auto button = [&](const char* name, const char* text, int row, int column) {
        auto* b = new QToolButton(body);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        grid->addWidget(b, row, column);
        return b;
    };
    btnInfoPanelBigger = button("btnInfoPanelBigger", "+", 0, 1);
    btnInfoPanelSmaller = button("btnInfoPanelSmaller", "-", 1, 1);
    btnInfoPanelFontBigger = button("btnInfoPanelFontBigger", "f+", 0, 2);
    btnInfoPanelFontSmaller = button("btnInfoPanelFontSmaller", "f-", 1, 2);
    connect(btnInfoPanelBigger, &QToolButton::clicked, this, [this] { Bigger(); });
    connect(btnInfoPanelSmaller, &QToolButton::clicked, this, [this] { Smaller(); });
    connect(btnInfoPanelFontBigger, &QToolButton::clicked, this, [this] { FontBigger(); });
    connect(btnInfoPanelFontSmaller, &QToolButton::clicked, this, [this] { FontSmaller(); });
    panel->setMinimumHeight(MinHeight);
    panel->installEventFilter(this);
}

TInfoPanel* TInfoPanel::Of(QObject* mainForm)
{
    return mainForm ? mainForm->findChild<TInfoPanel*>(QStringLiteral("InfoPanel"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

int TInfoPanel::LineHeight() const
{
    // The bar and the descenders of g and j stand for the tallest and the lowest parts of a text
    // line.
    return QFontMetrics(m_list->font()).boundingRect(QStringLiteral("|gj")).height();
}

int TInfoPanel::ClientHeight() const
{
    return m_panel->height();
}

void TInfoPanel::SetHeight(int height)
{
    // With the panel at 40 and a line of 12, Smaller asks for 28 and gets 36.
    height = std::max(height, MinHeight);
    m_panel->setMinimumHeight(height);
    m_panel->setMaximumHeight(height);
    m_MainForm->resizeDocks({m_panel}, {height}, Qt::Vertical);
    // Fixed only for the move: the user may still drag the splitter afterwards.
    m_panel->setMinimumHeight(MinHeight);
    m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TInfoPanel::Smaller()
{
    if (ClientHeight() < 20)
        return;
    SetHeight(ClientHeight() - LineHeight());
    // The height is read back from the panel, as the layout may have given another one than was
    // asked for.
    GetIniManager()->SetIniInteger(QStringLiteral("GUI"), QStringLiteral("MainDockSiteHeight"), m_panel->height());
    // The MDI area changes height with the panel, so its minimized windows are shown minimized
    // again to be placed anew.
    if (auto* mdi = qobject_cast<QMdiArea*>(m_MainForm->centralWidget()))
        for (QMdiSubWindow* sub : mdi->subWindowList())
            if (sub->isMinimized())
                sub->showMinimized();
}

void TInfoPanel::Bigger()
{
    if (ClientHeight() > 300)
        return;
    SetHeight(ClientHeight() + LineHeight());
    GetIniManager()->SetIniInteger(QStringLiteral("GUI"), QStringLiteral("MainDockSiteHeight"), m_panel->height());
    if (auto* mdi = qobject_cast<QMdiArea*>(m_MainForm->centralWidget()))
        for (QMdiSubWindow* sub : mdi->subWindowList())
            if (sub->isMinimized())
                sub->showMinimized();
}

void TInfoPanel::SetFontSize(int size)
{
    QFont f = m_list->font();
    f.setPointSize(size);
    m_list->setFont(f);
    GetIniManager()->SetIniInteger(QStringLiteral("GUI"), QStringLiteral("MainInfoFontSize"), size);
}

void TInfoPanel::FontBigger()
{
    const int size = m_list->font().pointSize();
    if (size >= 32)
        return;
    SetFontSize(size + 1);
}

void TInfoPanel::FontSmaller()
{
    const int size = m_list->font().pointSize();
    // A size of 9 still goes down to 8, which is the last step.
    if (size < 9)
        return;
    SetFontSize(size - 1);
}

bool TInfoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::Resize) {
        // The larger buttons take half the panel's height each.
        const int half = m_panel->height() / 2;
        btnInfoPanelBigger->setFixedHeight(half);
        btnInfoPanelFontBigger->setFixedHeight(half);
    }
    // The event is not consumed, so the panel still handles its own resize.
    return QObject::eventFilter(watched, event);
}
