#pragma once
// A view of a drawing that an add-on module shows in a window of its own. It draws nothing
// itself: the drawing colours and the engine's refresh notices go on to the module's sink.

#include "platform/cadengine/ViewObject.h"

struct IExternalViewSink;

class CExternalView : public CViewObject {
public:
    static constexpr int kObjectId = 300;

    // The window handle, flag and integer are kept for the module; the sink is none.
    CExternalView(CCadManager* mgr, void* window, bool flag, int value);
    ~CExternalView() override;

    int GetObjectID() const { return kObjectId; }
    void* GetWindow() const { return m_Window; }
    // Takes over the caller's reference; a present sink is released first.
    void SetSink(IExternalViewSink* sink);
    IExternalViewSink* GetSink() const { return m_Sink; }

    // Background, foreground (their three value bytes as red, green, blue) and the tolerance,
    // in that order; the answer is the sink's to the tolerance (0 without a sink).
    int32_t SetPaperColor(const tagCOLORSTRUCT& background, const tagCOLORSTRUCT& foreground,
                          uint32_t tolerance) override;

    // The engine's five refresh requests to a view.
    virtual int32_t RefreshPart();
    virtual int32_t RefreshMost();
    virtual int32_t RefreshQuery() { return 0; }
    virtual void Redraw();
    virtual int32_t RefreshLast();

    void OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection) override;

private:
    IExternalViewSink* m_Sink = nullptr;
    void* m_Window;
    bool m_Flag;
    int m_Value;
};
