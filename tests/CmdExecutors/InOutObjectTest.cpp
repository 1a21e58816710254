// The interactive input service: picks by clicks in the main window's CAD window through its
// modal loop, Escape and a closing window at a pick, the document's own objects, and the folder
// buffers.

#include "tests/CmdExecutors/MainWndFixture.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "platform/cadengine/GCadView.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {
// Picks of points, distances, azimuths, chainages and slope angles return this code when they end
// without a result.
constexpr HRESULT kPickFailed = HResultFromBits(0x80000000u);
// Picks of entities, segments, polylines, texts and rectangles return this one instead. The
// document's create and delete calls for input objects use it as well.
constexpr HRESULT kNoEntity = HResultFromBits(0x80000001u);
// Marks an output that has no value. It can be compared exactly because it is assigned and not
// computed.
constexpr double Undefined = -1e100;

// Acts once in every pick the service starts: each pick puts its prompt on the information
// line first, so a new line while a pick runs means a new pick.
class TPickDriver : public QObject {
public:
    // Create the driver before starting the pick. The current line count is the baseline, so a
    // prompt put out earlier would not count as new and its step would not run.
    TPickDriver(TMainForm& w, TCadWindowBase* cad, std::vector<std::function<void()>> steps)
        : m_Main(w), m_Cad(cad), m_Steps(std::move(steps))
    {
        m_Lines = int(w.InfoList()->count());
        // The pick blocks its caller, but its modal loop still delivers timer events, so the steps
        // run from inside the pick.
        connect(&m_Timer, &QTimer::timeout, this, [this] { Poll(); });
        m_Timer.start(5);
    }
    // Number of steps started so far. Tests compare it with the number they passed in to show that
    // each pick really waited for input.
    int Done() const { return m_Next; }

private:
    void Poll()
    {
        // The window pointer clears itself when the window is destroyed, so a tick after that does
        // nothing. A line that appears while no modal tracker runs is not consumed here; it still
        // counts as new once the tracker is running.
        if (!m_Cad || !m_Cad->IsModalTrackerRunning() || m_Next >= int(m_Steps.size()))
            return;
        const int lines = int(m_Main.InfoList()->count());
        if (lines == m_Lines)
            return;
        // The line count and the step index both move on before the step's body runs. If the step
        // lets further timer events through, they see no new line and cannot run the same step
        // twice.
        m_Lines = lines;
        m_Steps[size_t(m_Next++)]();
    }
    TMainForm& m_Main;
    QPointer<TCadWindowBase> m_Cad;
    std::vector<std::function<void()>> m_Steps;
    QTimer m_Timer;
    int m_Lines = 0;
    int m_Next = 0;
};

// Opens a job with its CAD window at a known scale and puts the input service on that document.
// The helpers return closures, so the input is sent when the driver calls them and not when the
// test lists them.
class InOutTest : public MainWndJobTest {
protected:
    void SetUp() override
    {
        MainWndJobTest::SetUp();
        cad = OpenJob(3);
        ASSERT_NE(cad, nullptr);
        panel = cad->GetMainCADPanel();
        view = panel->GetView();
        // One drawing unit is ten pixels, the origin at the panel's centre.
        view->SetFrame(0, 0, view->GetScale() * 0.1 / view->GetUnitsPerPixel());
        io = std::make_unique<CInOutIntObject>(nullptr, Doc());
    }
    void TearDown() override
    {
        // The service was built on the fixture's document, so it goes before the base class tears
        // the job down.
        io.reset();
        MainWndJobTest::TearDown();
    }
    // The pixel is worked out when the step runs, from the view's frame at that moment. At ten
    // pixels to the unit, a click at x = 10 lands 100 pixels right of the centre.
    std::function<void()> ClickAt(double x, double y)
    {
        return [this, x, y] {
            const QPoint at = view->RealToPixel(x, y);
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(t, at, panel->mapToGlobal(at), Qt::LeftButton,
                              t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(panel, &e);
            }
        };
    }
    std::function<void()> Key(int key)
    {
        return [this, key] {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(panel, &e);
        };
    }
    // Two pixels in drawing units, about 0.2 at the fixture's scale. This absorbs the rounding of
    // a click to whole pixels.
    double Tolerance() const { return 2 * view->GetUnitsPerPixel(); }

    TCadWindowBase* cad = nullptr;
    TGCADPanel* panel = nullptr;
    CGCadView* view = nullptr;
    std::unique_ptr<CInOutIntObject> io;
};
} // namespace

TEST_F(InOutTest, PointAndDistancePicksReadTheClicks)
{
    // Starts at a value other than zero, so the later check for 0 proves that the pick wrote it.
    uint32_t euid = 99;
    double x = 0, y = 0, z = 0;
    {
        TPickDriver drive(Window(), cad, {ClickAt(10, 20)});
        EXPECT_EQ(io->GetPoint(&euid, &x, &y, &z), 1);
        EXPECT_EQ(drive.Done(), 1);
    }
    EXPECT_NEAR(x, 10, Tolerance());
    EXPECT_NEAR(y, 20, Tolerance());
    EXPECT_EQ(z, Undefined); // nothing under the click gives an elevation
    EXPECT_EQ(euid, 0u);
    EXPECT_TRUE(Window().UiStateInfoLines().join(u'\n').contains(LoadLangString(4100)));
    EXPECT_FALSE(cad->IsModalTrackerRunning());

    // Two clicks 30 apart; with the slope flag and no elevations the distance stays undefined.
    double d = 0;
    {
        // From x = -10 to x = 20 on the same y gives the expected 30.
        TPickDriver drive(Window(), cad, {ClickAt(-10, -10), ClickAt(20, -10)});
        EXPECT_EQ(io->GetDistance(&euid, 0, &d), 1);
    }
    EXPECT_NEAR(d, 30, Tolerance());
    {
        TPickDriver drive(Window(), cad, {ClickAt(-10, -10), ClickAt(20, -10)});
        EXPECT_EQ(io->GetDistance(&euid, 1, &d), 1);
    }
    // The variable still held about 30 from the pick before, so this also shows that the old value
    // was overwritten.
    EXPECT_EQ(d, Undefined);
}

TEST_F(InOutTest, AnAngleTenDegreesShortOfTheFirstIsThreeHundredFifty)
{
    // The second direction turned 10 degrees one way and the other: one of them is 10 degrees,
    // the other 350, never a negative angle.
    const double r = 30, t = 10 * std::numbers::pi / 180;
    std::vector<double> angles;
    for (double sign : {1.0, -1.0}) {
        double angle = 0;
        TPickDriver drive(
            Window(), cad,
            {ClickAt(0, 0), ClickAt(0, r), ClickAt(0, 0), ClickAt(sign * r * std::sin(t), r * std::cos(t))});
        EXPECT_EQ(io->GetAngle(nullptr, &angle), 1);
        angles.push_back(angle * 180 / std::numbers::pi);
    }
    // Sorting keeps the test independent of which way round the service measures angles.
    std::sort(angles.begin(), angles.end());
    // One pixel at 30 units' distance is about 0.2 degrees, so half a degree leaves room for the
    // rounding of the clicks.
    EXPECT_NEAR(angles[0], 10, 0.5);
    EXPECT_NEAR(angles[1], 350, 0.5);
}

TEST_F(InOutTest, EscapeEndsEveryPickWithItsFailure)
{
    // Runs one pick, sends Escape at its first prompt and returns the pick's result. It also
    // checks that the modal loop has ended, since a loop left running would disturb the next pick.
    const auto escape = [&](std::function<HRESULT()> pick) {
        TPickDriver drive(Window(), cad, {Key(Qt::Key_Escape)});
        const HRESULT r = pick();
        EXPECT_EQ(drive.Done(), 1);
        EXPECT_FALSE(cad->IsModalTrackerRunning());
        return r;
    };
    double x = 0, y = 0, z = 0, a = 0, b = 0;
    uint32_t euid = 0;
    EXPECT_EQ(escape([&] { return io->GetPoint(&euid, &x, &y, &z); }), kPickFailed);
    EXPECT_EQ(x, Undefined);
    EXPECT_EQ(y, Undefined);
    EXPECT_EQ(z, Undefined);
    EXPECT_EQ(escape([&] { return io->GetDistance(&euid, 0, &a); }), kPickFailed);
    EXPECT_EQ(a, Undefined);
    // The elevation pick reports the general failure code, unlike the other measuring picks here.
    EXPECT_EQ(escape([&] { return io->GetElevation(&euid, &z); }), E_FAIL);
    EXPECT_EQ(escape([&] { return io->GetAzimuth(&euid, &a); }), kPickFailed);
    EXPECT_EQ(escape([&] { return io->GetEntity(&euid); }), kPickFailed);
    EXPECT_EQ(escape([&] { return io->GetSegment(&euid); }), kNoEntity);
    EXPECT_EQ(escape([&] { return io->GetPolyline(&euid); }), kNoEntity);
    // The rectangle puts no prompt of its own: Escape straight away.
    QTimer::singleShot(20, Key(Qt::Key_Escape));
    // The driver waits for a new prompt line and would wait forever here, so the key comes from a
    // single-shot timer set before the call blocks.
    EXPECT_EQ(io->GetRectangle(&x, &y, &a, &b), kNoEntity);
    EXPECT_EQ(b, Undefined);
    // Enter without a click: the pick succeeds with nothing in it.
    {
        TPickDriver drive(Window(), cad, {Key(Qt::Key_Return)});
        EXPECT_EQ(io->GetPoint(&euid, &x, &y, &z), 1);
        EXPECT_EQ(x, Undefined);
    }
    // ... which the distance picks refuse.
    {
        TPickDriver drive(Window(), cad, {Key(Qt::Key_Return)});
        EXPECT_EQ(io->GetAzimuth(&euid, &a), kPickFailed);
    }
}

TEST_F(InOutTest, AClosingWindowEndsThePickAndTheNextPickOpensItAgain)
{
    QPointer<TCadWindowBase> first(cad);
    double x = 0;
    {
        // The window is closed from inside the pick's own modal loop, so the pick has to return by
        // itself with its outputs reset.
        TPickDriver drive(Window(), cad, {[&] { first->close(); }});
        EXPECT_EQ(io->GetPoint(nullptr, &x, nullptr, nullptr), kPickFailed);
    }
    EXPECT_EQ(x, Undefined);
    // Processing events does not by itself carry out deferred deletions, so they are sent
    // explicitly. The rounds repeat because one deletion may post further events.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Window().GetActiveCadForm(), nullptr);
    // The document's window is opened again for the next pick (and for activation).
    EXPECT_EQ(io->ActivateCadWindow(), S_OK);
    auto* again = dynamic_cast<TCadWindowBase*>(Window().GetActiveCadForm());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDocument(), Doc());
    EXPECT_EQ(io->Zoom(2.0), S_OK);
    EXPECT_EQ(io->Zoom(0), S_OK);
    EXPECT_EQ(io->ShowGraphicCursor(nullptr, 1), E_INVALIDARG);
}

TEST_F(InOutTest, TheDocumentDeletesOnlyTheObjectsItMade)
{
    CDocument* doc = Doc();
    IInOutManager* object = nullptr;
    ASSERT_EQ(doc->CreateInOutObject(&object), S_OK);
    ASSERT_NE(object, nullptr);
    // A second document that did not create the object must refuse to delete it.
    CDocument other(nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(other.DeleteInOutObject(object), kNoEntity);
    EXPECT_EQ(doc->DeleteInOutObject(io.get()), kNoEntity); // made by this test, not the document
    EXPECT_EQ(doc->DeleteInOutObject(object), S_OK);
    EXPECT_EQ(doc->DeleteInOutObject(object), kNoEntity); // already gone
    EXPECT_EQ(doc->DeleteInOutObject(nullptr), kNoEntity);
}

TEST(InOutWithoutWindows, EveryPickFailsAsItsRowSays)
{
    CDocument doc(nullptr, nullptr, nullptr, 1);
    CInOutIntObject io(nullptr, &doc);
    uint32_t euid = 7;
    double x = 0, y = 0, z = 0, a = 0;
    EXPECT_EQ(io.GetPoint(&euid, &x, &y, &z), kPickFailed);
    EXPECT_EQ(x, Undefined);
    EXPECT_EQ(io.GetElevation(nullptr, nullptr), E_INVALIDARG);
    // The elevation output may be left out when an entity id is asked for: the call then succeeds
    // and sets the id to 0. Asking for the elevation itself fails without a window.
    EXPECT_EQ(io.GetElevation(&euid, nullptr), S_OK);
    EXPECT_EQ(euid, 0u);
    EXPECT_EQ(io.GetElevation(&euid, &z), E_FAIL);
    EXPECT_EQ(io.GetChainage(&euid, &x, &y), kPickFailed);
    EXPECT_EQ(io.GetSlopeAngle(&euid, &a), kPickFailed);
    EXPECT_EQ(io.GetText(&euid), kNoEntity);
    EXPECT_EQ(io.GetRectangle(&x, nullptr, nullptr, nullptr), kNoEntity);
    EXPECT_EQ(io.SelectParcels(), kNoEntity);
    EXPECT_EQ(io.ActivateCadWindow(), E_FAIL);
    EXPECT_EQ(io.Zoom(2), E_FAIL);
    const double at[2] = {1, 2};
    EXPECT_EQ(io.ShowGraphicCursor(at, 1), E_FAIL);
    EXPECT_EQ(io.ShowMessage(u"text"), S_OK);
    // Preset to a non-null pointer, so the null check below proves that the call cleared it. The
    // query returns S_OK although it hands out no interface.
    void* out = &io;
    EXPECT_EQ(io.QueryInterface(IUnknown::iid, &out), S_OK);
    EXPECT_EQ(out, nullptr);
    // A count of 0 fits an object on the stack: references do not govern its lifetime.
    EXPECT_EQ(io.AddRef(), 0u);
    // Without the main window the document hands out no object.
    IInOutManager* object = &io;
    EXPECT_EQ(doc.CreateInOutObject(&object), HResultFromBits(0x80000001u));
}

TEST(InOutWithoutWindows, FolderPathsMustFitTheirBuffer)
{
    // The folder table as start-up builds it, also when this test runs alone.
    TAppStartupRecord record;
    record.programFolder = TestBinDir();
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    CDocument doc(nullptr, nullptr, nullptr, 1);
    CInOutIntObject io(nullptr, &doc);
    const QString folder = GetAppFolder(0);
    ASSERT_NE(folder, APPFOLDER_UNKNOWN);
    // The file name is joined on directly, so the folder text must already end in its separator
    // for the two to match.
    const QString file = folder + QStringLiteral("a.txt");
    struct Case {
        int32_t id;
        const char16_t* name; // null: GetFolder
        int32_t capacity;
        HRESULT result;
        QString text;
    };
    // Lengths without the terminating zero. A folder of 20 characters therefore needs a capacity
    // of 21, and 20 is refused, as the first two cases check.
    const int32_t n = int32_t(folder.size()), m = int32_t(file.size());
    const Case cases[] = {
        {0, nullptr, n + 1, S_OK, folder},         {0, nullptr, n, E_INVALIDARG, {}},
        {0, nullptr, 0, E_INVALIDARG, {}},         {-12345, nullptr, 512, E_INVALIDARG, {}},
        {0, u"a.txt", m + 1, S_OK, file},          {0, u"a.txt", m, E_INVALIDARG, {}},
        {-12345, u"a.txt", 512, E_INVALIDARG, {}},
    };
    for (const Case& c : cases) {
        // The filler shows which elements were written. The buffer is larger than the largest
        // fixed capacity of 512, so the element just past the capacity can be read and must still
        // be 'x'.
        std::vector<char16_t> buffer(600, u'x');
        const HRESULT r = c.name ? io.GetFolderFile(c.id, c.name, buffer.data(), c.capacity)
                                 : io.GetFolder(c.id, buffer.data(), c.capacity);
        EXPECT_EQ(r, c.result) << c.id << " " << c.capacity;
        // A refused call with room for at least one character must leave an empty, terminated
        // string, which is why the failing cases expect empty text.
        if (c.capacity > 0)
            EXPECT_EQ(QString::fromUtf16(buffer.data()), c.text) << c.id << " " << c.capacity;
        else
            EXPECT_EQ(buffer[0], u'x'); // nothing written into a buffer of no size
        // Nothing past the capacity is touched.
        EXPECT_EQ(buffer[size_t(std::max(c.capacity, 0))], u'x');
    }
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    // A missing file name is refused, yet the buffer is still terminated, so a caller that ignores
    // the result reads an empty string.
    EXPECT_EQ(io.GetFolderFile(0, nullptr, small, 4), E_INVALIDARG);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(io.GetFolder(0, nullptr, 10), E_INVALIDARG);
}
