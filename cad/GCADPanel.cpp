#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/ui/MessageBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <stdexcept>

TGCADPanel::TGCADPanel(QWidget* parent, CDocument* document) : TBrvDrawPanel(parent), m_Document(document)
{
    if (!m_Document)
        throw std::invalid_argument("GCADPanel: m_Document != NULL");
    if (!m_Document->GetGemraCadManager())
        throw std::invalid_argument("GCADPanel: m_Document->CadManager != NULL");
    setObjectName(QStringLiteral("MainCADPanel"));
    m_WheelTimer.setInterval(kWheelSettleMs);
    m_WheelTimer.setSingleShot(true);
    QObject::connect(&m_WheelTimer, &QTimer::timeout, this, [this] { OnWheelTimer(); });
}

TGCADPanel::~TGCADPanel()
{
    delete m_View;
}

template <class F> void TGCADPanel::Guard(const char* operation, F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        const QString text = QStringLiteral("Exception in TGCADPanel::%1()").arg(QLatin1String(operation));
        QTimer::singleShot(0, [text] { brvMsgBox(nullptr, text, QString(), MB_TOPMOST); });
    }
}

void TGCADPanel::CreateView(const QString& viewName)
{
    delete m_View;
    m_View = new CGCadView(m_Document->GetGemraCadManager(), viewName);
    m_View->SetDpi(logicalDpiX() > 0 ? logicalDpiX() : 96);
    m_View->SetClientSize(width(), height());
    m_View->SetRepaintCallback([this](const QRect&) { update(); });
    m_Document->RestoreViewFrame(m_View);
}

void TGCADPanel::Notify(int code)
{
    if (OnNotify)
        OnNotify(this, code);
}

void TGCADPanel::DoPaint(QPainter& p)
{
    Guard("Paint", [&] {
        Notify(0);
        if (!m_View || !m_View->Paint(p))
            p.fillRect(rect(), Qt::white);
        Notify(1);
    });
}

void TGCADPanel::SelfResize()
{
    Guard("SelfResize", [&] {
        if (m_View) {
            m_View->GraphicCursorOff();
            m_View->SetClientSize(width(), height());
        }
        Notify(5);
    });
}

void TGCADPanel::PanByPixels(int dx, int dy)
{
    if (m_View)
        m_View->PanByPixels(dx, dy);
}

void TGCADPanel::ZoomAt(double factor, QPoint at)
{
    if (!m_View)
        return;
    if (!rect().contains(at))
        at = rect().center();
    m_View->ZoomAt(at.x(), at.y(), factor);
}

void TGCADPanel::SetGhost(CGhostObject* ghost, int step)
{
    m_Ghost = ghost;
    m_GhostStep = step;
    if (m_View)
        m_View->SetGhost(ghost);
}

void TGCADPanel::DrawGhostNow()
{
    if (m_View)
        m_View->DrawGhostNow();
}

void TGCADPanel::wheelEvent(QWheelEvent* e)
{
    Guard("MouseWheel", [&] {
        e->accept();
        const int delta = e->angleDelta().y();
        if (!m_View || delta == 0)
            return;
        // The preview scales the last image; the drawing renders once the wheel rests.
        const QPoint at = e->position().toPoint();
        if (!m_WheelZooming) {
            m_WheelZooming = true;
            m_WheelFactor = 1.0;
            m_View->StartDynamicZoom(at.x(), at.y());
        }
        const double steps = delta / 120.0;
        m_WheelFactor *= std::pow(1.2, steps);
        m_View->DynamicZoom(m_WheelFactor);
        m_WheelTimer.start();
    });
}

void TGCADPanel::OnWheelTimer()
{
    Guard("OnWheelTimer", [&] {
        if (!m_WheelZooming)
            return;
        m_WheelZooming = false;
        if (m_View)
            m_View->EndDynamicZoom();
    });
}

void TGCADPanel::mousePressEvent(QMouseEvent* e)
{
    Guard("MouseDown", [&] {
        if (!m_View)
            return;
        if (e->button() == Qt::MiddleButton) {
            m_Panning = true;
            m_PanStart = e->position().toPoint();
            m_View->StartPan();
        }
    });
}

void TGCADPanel::mouseMoveEvent(QMouseEvent* e)
{
    Guard("MouseMove", [&] {
        if (!m_View)
            return;
        const QPoint p = e->position().toPoint();
        if (m_Panning) {
            const QPoint d = p - m_PanStart;
            m_View->ScrollTo(d.x(), d.y());
        }
        m_View->SetGraphicCursorPos(p);
        double x, y;
        m_View->PixelToReal(p.x(), p.y(), x, y);
        if (OnCoordinates)
            OnCoordinates(this, x, y, -1e100);
    });
}

void TGCADPanel::mouseReleaseEvent(QMouseEvent* e)
{
    Guard("MouseUp", [&] {
        if (m_Panning && e->button() == Qt::MiddleButton) {
            m_Panning = false;
            if (m_View)
                m_View->EndPan();
        }
    });
}

void TGCADPanel::enterEvent(QEnterEvent*)
{
    Notify(3);
}

void TGCADPanel::leaveEvent(QEvent*)
{
    if (m_View)
        m_View->SetGraphicCursorPos(QPoint(-1, -1));
    Notify(4);
}
