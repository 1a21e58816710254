/*
 * Shows the drawing in a small panel and marks on it the main view's frame and the cursor. The CAD
 * window has to supply the view through SetView; until then painting and the calls that place
 * marks return at once. FollowView and ShowCursorAt turn drawing coordinates into pixels of this
 * view, store them and ask for a repaint. DoPaint then draws the view and has PaintMarks lay the
 * stored marks over it.
 */
#include "cad/FormAirView.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/GCadView.h"
#include "platform/ui/BrvDrawPanel.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
class TAirViewPanel : public TBrvDrawPanel {
public:
    TAirViewPanel(TFormAirView* owner, QWidget* parent) : TBrvDrawPanel(parent), m_Owner(owner)
    {
        setObjectName(QStringLiteral("AirViewPanel"));
    }

protected:
    void DoPaint(QPainter& p) override
    {
        CGCadView* v = m_Owner->GetView();
        if (!v)
            return;
        // The background comes first, because the marks are combined with the pixels already
        // there.
        if (!v->Paint(p))
            p.fillRect(QRect(0, 0, width(), height()), Qt::white);
        m_Owner->PaintMarks(p);
    }
    void SelfResize() override { m_Owner->PanelResized(); }
    // The overview takes no mouse input of its own.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    TFormAirView* m_Owner;
};
} // namespace

TFormAirView::TFormAirView(QWidget* cadWindow) : TCadToolWindow(cadWindow, cadWindow, WM_AIRVIEW_CLOSED, true)
{
    setObjectName(QStringLiteral("FormAirView"));
    const QString caption = LoadLangString(26000);
    SetCaption(caption.isEmpty() ? QStringLiteral("Vista Aerea") : caption);
    m_Panel = new TAirViewPanel(this, Client());
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Panel);
    resize(220, 180);
}

void TFormAirView::InitView()
{
    if (!m_View)
        return;
    // The size goes in before the fit, which has to work with the panel's current size.
    m_View->SetClientSize(m_Panel->width(), m_Panel->height());
    m_View->FitAll(10, 10);
}

void TFormAirView::PanelResized()
{
    if (!m_View)
        return;
    InitView();
    m_Panel->update();
}

void TFormAirView::FollowView(const CGCadView* mainView, int width, int height)
{
    if (!mainView)
        return;
    double x1, y1, x2, y2;
    // Two opposite corners of the main panel, converted to drawing coordinates, describe its
    // frame.
    mainView->PixelToReal(0, 0, x1, y1);
    mainView->PixelToReal(width, height, x2, y2);
    ShowFrame(x1, y1, x2, y2);
}

void TFormAirView::ShowFrame(double x1, double y1, double x2, double y2)
{
    if (!m_View)
        return;
    m_F1 = m_View->RealToPixel(x1, y1);
    m_F2 = m_View->RealToPixel(x2, y2);
    m_FrameShown = true;
    m_Panel->update();
}

void TFormAirView::ShowCursorAt(double x, double y)
{
    if (!m_View)
        return;
    m_Cursor = m_View->RealToPixel(x, y);
    m_CursorShown = true;
    m_Panel->update();
}

void TFormAirView::PaintMarks(QPainter& p) const
{
    p.save();
    // Over white, the frame colour (255, 25, 25) comes out as (0, 230, 230) and a white line as
    // black.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (m_FrameShown) {
        // Filled: every row from the upper to the lower corner, the end row and column excluded.
        const int left = std::min(m_F1.x(), m_F2.x()), right = std::max(m_F1.x(), m_F2.x());
        // The corners may come in either order: (50, 10) and (20, 40) give a rectangle at (20,
        // 10), 30 wide and 30 high.
        const int top = std::min(m_F1.y(), m_F2.y()), bottom = std::max(m_F1.y(), m_F2.y());
        p.fillRect(QRect(left, top, right - left, bottom - top), QColor(QRgb(kFrameRgb)));
    }
    if (m_CursorShown) {
        p.fillRect(QRect(m_Cursor.x(), 0, 1, m_Panel->height()), Qt::white);
        // Where the two lines cross, the pixel is inverted twice and so keeps its former colour.
        p.fillRect(QRect(0, m_Cursor.y(), m_Panel->width(), 1), Qt::white);
    }
    p.restore();
}
