// The external view passes the drawing colours and the refresh notices to the module's sink.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/ExternalView.h"
#include "platform/com/ExternalViewSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records what the view sends as strings in arrival order; AddRef is counted but not logged. The
// tests keep it on the stack, so Release lowers the count and never deletes.
class TSink : public IExternalViewSink {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++Refs; }
    uint32_t Release() override
    {
        Calls.push_back("release");
        return --Refs;
    }
    int32_t SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b) override
    {
        Calls.push_back("bg " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
        return 0;
    }
    int32_t SetForegroundColor(uint8_t r, uint8_t g, uint8_t b) override
    {
        Calls.push_back("fg " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
        return 0;
    }
    int32_t SetColorTolerance(uint32_t t) override
    {
        Calls.push_back("tol " + std::to_string(t));
        // Answers one more than it was given, so a test can tell that the sink's own result came
        // back through the view: 7 gives 8.
        return int32_t(t) + 1;
    }
    // Different results per slot (11, 12, 14) show which one answered; the third returns nothing,
    // so its 0 is dropped.
    int32_t RefreshFirst() override { return Log("first", 11); }
    int32_t RefreshSecond() override { return Log("second", 12); }
    void RefreshThird() override { Log("third", 0); }
    int32_t RefreshFourth() override { return Log("fourth", 14); }
    int32_t Log(const char* what, int32_t r)
    {
        Calls.push_back(what);
        return r;
    }
    std::vector<std::string> Calls;
    uint32_t Refs = 1;
};
} // namespace

TEST(ExternalView, ColoursReachTheSinkInOrder)
{
    CCadManager m;
    TSink sink;
    {
        // The inner scope ends the view while the sink is still alive, so that the log can be read
        // after the view's destructor has run.
        CExternalView view(&m, nullptr, true, 0);
        EXPECT_EQ(view.GetObjectID(), 300);
        view.SetSink(&sink);
        CCadManager::SViewColors colors;
        colors.Background = 0xFF000000;
        colors.Foreground = 0xFFFFFFFF;
        colors.Tolerance = 50;
        m.ApplyColorToAllView(colors);
        // The colours first, in this order; the redraw that follows is the engine's notice.
        sink.Calls.resize(3);
        EXPECT_EQ(sink.Calls, (std::vector<std::string>{"bg 0,0,0", "fg 255,255,255", "tol 50"}));
        sink.Calls.clear();
        // With the two colours exchanged, the log must change with them, which a view that resent
        // earlier values would fail.
        std::swap(colors.Background, colors.Foreground);
        m.ApplyColorToAllView(colors);
        // Cuts off later notices; had fewer than three calls come, resize would pad with empty
        // strings and the comparison would fail.
        sink.Calls.resize(3);
        EXPECT_EQ(sink.Calls, (std::vector<std::string>{"bg 255,255,255", "fg 0,0,0", "tol 50"}));
        EXPECT_EQ(view.SetPaperColor(tagCOLORSTRUCT::Rgb(1, 2, 3), tagCOLORSTRUCT::Rgb(4, 5, 6), 7), 8);
        sink.Calls.clear();
        EXPECT_EQ(view.RefreshPart(), 11);
        EXPECT_EQ(view.RefreshMost(), 12);
        EXPECT_EQ(view.RefreshQuery(), 0);
        view.Redraw();
        EXPECT_EQ(view.RefreshLast(), 14);
        // Five calls on the view must leave exactly these four entries, in this order.
        EXPECT_EQ(sink.Calls, (std::vector<std::string>{"first", "second", "third", "fourth"}));
        // Emptied so that the check after the scope sees only what destruction logs.
        sink.Calls.clear();
    }
    // Destroying the view releases the sink once.
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{"release"}));
}

TEST(ExternalView, WithoutASinkEverythingAnswersZero)
{
    CCadManager m;
    CExternalView view(&m, nullptr, true, 0);
    EXPECT_EQ(view.SetPaperColor(tagCOLORSTRUCT::Rgb(1, 2, 3), tagCOLORSTRUCT::Rgb(4, 5, 6), 7), 0);
    EXPECT_EQ(view.RefreshPart(), 0);
    EXPECT_EQ(view.RefreshMost(), 0);
    EXPECT_EQ(view.RefreshLast(), 0);
    view.Redraw();
    view.SetSink(nullptr);
    // A second sink releases the first.
    TSink a, b;
    view.SetSink(&a);
    view.SetSink(&b);
    EXPECT_EQ(a.Calls, (std::vector<std::string>{"release"}));
    // Both sinks were declared after the view and so die before it; detaching here keeps the
    // view's destructor from releasing a dead one.
    view.SetSink(nullptr);
}
