/*
 * Passes an engine view's paper colours and refresh requests on to a sink, and answers 0 or does
 * nothing while no sink is set. OnDrawingChanged turns one change into at most one refresh: a full
 * change wins over boxes, and boxes win over the selection.
 */
#include "platform/cadengine/ExternalView.h"

#include "platform/com/ExternalViewSink.h"

CExternalView::CExternalView(CCadManager* mgr, void* window, bool flag, int value)
    : CViewObject(mgr, QString()), m_Window(window), m_Flag(flag), m_Value(value)
{
}

CExternalView::~CExternalView()
{
    SetSink(nullptr);
}

void CExternalView::SetSink(IExternalViewSink* sink)
{
    // No reference is added here, so passing the sink already held needs a further reference from
    // the caller.
    if (m_Sink)
        m_Sink->Release();
    m_Sink = sink;
}

int32_t CExternalView::SetPaperColor(const tagCOLORSTRUCT& background, const tagCOLORSTRUCT& foreground,
                                     uint32_t tolerance)
{
    if (!m_Sink)
        return 0;
    m_Sink->SetBackgroundColor(background.value[0], background.value[1], background.value[2]);
    m_Sink->SetForegroundColor(foreground.value[0], foreground.value[1], foreground.value[2]);
    return m_Sink->SetColorTolerance(tolerance);
}

int32_t CExternalView::RefreshPart()
{
    return m_Sink ? m_Sink->RefreshFirst() : 0;
}

int32_t CExternalView::RefreshMost()
{
    return m_Sink ? m_Sink->RefreshSecond() : 0;
}

void CExternalView::Redraw()
{
    if (m_Sink)
        m_Sink->RefreshThird();
}

int32_t CExternalView::RefreshLast()
{
    return m_Sink ? m_Sink->RefreshFourth() : 0;
}

void CExternalView::OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection)
{
    // The boxes themselves are not passed on, just the fact that there are some.
    if (full)
        RefreshMost();
    else if (!boxes.empty())
        RefreshPart();
    else if (selection)
        Redraw();
}
