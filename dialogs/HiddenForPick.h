#pragma once
// Hides a dialog (or the form that hosts it) for a pick in the drawing and shows it again
// afterwards, however the pick ends. The window is hidden as a widget: hiding a dialog as a
// dialog ends its modal run, and the dialog would close under the user during the pick.

#include <QWidget>

class THiddenForPick {
public:
    explicit THiddenForPick(QWidget* window) : m_Window(window), m_WasVisible(window && window->isVisible())
    {
        if (m_WasVisible)
            m_Window->QWidget::setVisible(false);
    }
    ~THiddenForPick()
    {
        if (m_WasVisible)
            m_Window->show();
    }
    THiddenForPick(const THiddenForPick&) = delete;
    THiddenForPick& operator=(const THiddenForPick&) = delete;

private:
    QWidget* m_Window;
    bool m_WasVisible;
};
