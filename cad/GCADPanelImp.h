#pragma once
// The drawing panel's interface object, handed to add-on modules: its window, a refresh, and a
// focus rectangle drawn over the drawing.

#include <QRect>

class QWidget;
class TGCADPanel;

class IGCADPanel {
public:
    virtual ~IGCADPanel() = default;
    virtual QWidget* GetHandle() = 0;
    virtual void Refresh() = 0;
    virtual void SetFocusRect(const QRect& rect) = 0;
    virtual void ClearFocusRect() = 0;
};

class IGCADPanelImp : public IGCADPanel {
public:
    explicit IGCADPanelImp(TGCADPanel* panel) : m_Panel(panel) {}
    QWidget* GetHandle() override;
    void Refresh() override;
    void SetFocusRect(const QRect& rect) override
    {
        m_FocusRect = rect;
        m_FocusShown = true;
        Refresh();
    }
    void ClearFocusRect() override
    {
        m_FocusShown = false;
        Refresh();
    }
    bool IsFocusRectShown() const { return m_FocusShown; }
    // The rectangle with its corners put in order.
    QRect GetFocusRect() const { return m_FocusRect.normalized(); }

private:
    TGCADPanel* m_Panel;
    bool m_FocusShown = false;
    QRect m_FocusRect;
};
