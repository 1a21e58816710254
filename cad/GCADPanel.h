#pragma once
// The drawing surface of a CAD window: it owns the engine view of the document's drawing,
// paints it, and turns wheel and mouse input into zooms, pans and picks.

#include "platform/ui/BrvDrawPanel.h"

#include <QPoint>
#include <QTimer>

#include <functional>

class CDocument;
class CGCadView;
class CGhostObject;
class TCadWindowBase;

class TGCADPanel : public TBrvDrawPanel {
public:
    // Refuses (throws std::invalid_argument) a null document or one without its CAD manager.
    TGCADPanel(QWidget* parent, CDocument* document);
    ~TGCADPanel() override;

    void Setup(TCadWindowBase* owner) { m_Owner = owner; }
    TCadWindowBase* GetOwnerWindow() const { return m_Owner; }
    CDocument* GetDocument() const { return m_Document; }
    // Creates the view with that name and puts the document's saved frame in it (or fits all).
    void CreateView(const QString& viewName);
    CGCadView* GetView() const { return m_View; }

    // Commands of the CAD window: pans by pixels, zooms at a pixel (the centre when off-panel).
    void PanByPixels(int dx, int dy);
    void ZoomAt(double factor, QPoint at = QPoint(-1, -1));

    // The ghost drawn over the drawing (not owned) and the step from which it follows the cursor.
    void SetGhost(CGhostObject* ghost, int step = -1);
    CGhostObject* GetGhost() const { return m_Ghost; }
    int GetGhostStep() const { return m_GhostStep; }
    void DrawGhostNow();

    // Notification codes: 0 painting starts, 1 painting ended, 2 double click in selection,
    // 3 mouse entered, 4 mouse left, 5 resized.
    std::function<void(TGCADPanel*, int)> OnNotify;
    std::function<void(TGCADPanel*, double x, double y, double z)> OnCoordinates;

    // How long the wheel zoom waits after the last turn before it renders (milliseconds).
    static constexpr int kWheelSettleMs = 400;
    bool IsWheelZooming() const { return m_WheelZooming; }

protected:
    void DoPaint(QPainter& p) override;
    void SelfResize() override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Notify(int code);
    void OnWheelTimer();
    // Runs a handler; an exception is shown once the event is over, and the program goes on.
    template <class F> void Guard(const char* operation, F&& f);
    // The one place where the panel would tell the main window (status line, properties): left
    // empty until the main window's link exists.
    void TellMainWindow(const QString& what) {}

    TCadWindowBase* m_Owner = nullptr;
    CDocument* m_Document;
    CGCadView* m_View = nullptr;
    CGhostObject* m_Ghost = nullptr;
    int m_GhostStep = -1;
    QTimer m_WheelTimer;
    bool m_WheelZooming = false;
    double m_WheelFactor = 1.0;
    bool m_Panning = false;
    QPoint m_PanStart;
};
