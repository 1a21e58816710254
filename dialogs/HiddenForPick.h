#pragma once
// Hides a dialog (or the form that hosts it) for a pick in the drawing and shows it again
// afterwards, however the pick ends. It steps aside as HideForPick does, without ending the
// dialog's modal run.

#include "platform/ui/DialogPick.h"

#include <QWidget>

class THiddenForPick {
public:
    explicit THiddenForPick(QWidget* window) : m_Window(window), m_WasVisible(window && window->isVisible())
    {
        if (m_WasVisible)
            HideForPick(m_Window);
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
