/*
 * Tests the debug log from the formatting of a line to the window that writes it to a file and a
 * memo. An entry enters through the sink interface: AddEntry writes at once, while PostEntry from
 * another thread leaves the entry waiting until the GUI thread runs its event loop. The window
 * installs its sink when it is made and withdraws it when it is destroyed, so much of the code
 * here deals with who frees an entry and with threads that log while the window goes away. The
 * sink is shared by the whole process, so the tests end with none installed.
 */
#include "app/AppDebugLog.h"
#include "app/DbgLogWndForm.h"
#include "app/ShellUtils.h"

#include "tests/app/AppTestEnv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Only one final line break is dropped: "a\nb\n" gives two lines, and a blank last line would
// still be counted. A missing or empty file gives an empty list, where split alone would give one
// empty string.
QStringList FileLines(const QString& path)
{
    QString text = QString::fromUtf8(ReadTestFile(path));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QStringList MemoLines(const TDbgLogWndForm& wnd)
{
    const QString text = wnd.DbgLogMemo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

DbgLogEntry Entry(int level, const QString& source, const QString& text,
                  const QString& time = QStringLiteral("10:00:00"))
{
    DbgLogEntry e;
    e.Level = level;
    e.Source = CLWideStr(source);
    e.Text = CLWideStr(text);
    e.Time = CLWideStr(time);
    return e;
}

// Runs the event loop until the condition holds (or a generous limit passes, failing the test).
template <class Cond> bool ProcessUntil(Cond cond)
{
    // The condition is tested before each pass, so one that already holds costs no wait. After 10
    // seconds the loop gives up, and the last call of cond decides the result.
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

std::atomic<int> g_released{0};
// Set as the Release of an entry, it counts how many entries were really freed. The counter is
// atomic because an entry may be freed on a thread other than the one that reads the count.
void CountingRelease(DbgLogEntryEx* e)
{
    ++g_released;
    delete e;
}

class DebugLogTest : public AppFolderTest {};

} // namespace

TEST(DebugLogFormat, LinesPadShortTextsAndKeepLongOnesWhole)
{
    // The source is padded on the left to 24 characters: 20 spaces and the 4 of "geod". The longer
    // source below goes in uncut, which pushes the rest of its line to the right.
    EXPECT_EQ(FormatDbgLogLine("12:00:01", "geod", 1, "hello"),
              QStringLiteral("12:00:01         - ") + QString(20, u' ') + QStringLiteral("geod - W : hello"));
    const QString longTime = QStringLiteral("2024-05-06 12:00:01.123");
    const QString longSource = QStringLiteral("a-source-name-longer-than-24-chars");
    EXPECT_EQ(FormatDbgLogLine(longTime, longSource, 4, "x"), longTime + " - " + longSource + " - TX : x");
    // Levels 0 to 4 have names of their own; 7 and -1 lie outside that range on either side and
    // fall back to "I".
    struct {
        int level;
        const char* name;
    } const levels[] = {{0, "I"}, {1, "W"}, {2, "E"}, {3, "RX"}, {4, "TX"}, {7, "I"}, {-1, "I"}};
    for (const auto& l : levels)
        EXPECT_EQ(DbgLogLevelName(l.level), QLatin1String(l.name)) << l.level;
}

TEST(DebugLogFormat, CrLfLfAndCrEachEndALine)
{
    EXPECT_EQ(SplitDbgLogText("one\r\ntwo\nthree"), QStringList({"one", "two", "three"}));
    // A lone CR ends a line just as LF does, and two LFs in a row keep the empty line between
    // them. The CR LF pair above counts as one break, or an empty string would follow "one".
    EXPECT_EQ(SplitDbgLogText("a\rb\n\nc"), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(SplitDbgLogText("single"), QStringList({"single"}));
}

TEST_F(DebugLogTest, SwitchedOnByTheIniOrTheArgumentInAnyCase)
{
    EXPECT_FALSE(IsDebugLogSwitchedOn({"GemraStudio", "job.gpf"}));
    EXPECT_TRUE(IsDebugLogSwitchedOn({"GemraStudio", "/debuglog"}));
    EXPECT_TRUE(IsDebugLogSwitchedOn({"GemraStudio", "job.gpf", "/DebugLog"}));
    EXPECT_FALSE(IsDebugLogSwitchedOn({"/DEBUGLOG"})) << "the program's own name is not an argument";
    // The value is 2 and not 1, so the switch cannot be a plain comparison with 1.
    WriteTestFile(GetAppFolder(10100) + "BrevantSuite.ini", "[DEBUGLOG]\nEnabled=2\n");
    EXPECT_TRUE(IsDebugLogSwitchedOn({"GemraStudio"}));
    WriteTestFile(GetAppFolder(10100) + "BrevantSuite.ini", "[DEBUGLOG]\nEnabled=0\n");
    EXPECT_FALSE(IsDebugLogSwitchedOn({"GemraStudio"}));
}

TEST_F(DebugLogTest, AnEntryOfThreeLinesWritesThreeLinesToFileAndMemo)
{
    TDbgLogWndForm wnd;
    // The window is never shown here, so isVisible would be false for any control; isVisibleTo
    // tells whether the button would appear along with the window.
    EXPECT_FALSE(wnd.btnOkClose->isVisibleTo(&wnd));
    EXPECT_EQ(wnd.btnClear->text(), QStringLiteral("Cancella tutto"));
    EXPECT_EQ(BrvCoreKGetDebugLog(), wnd.GetDebugLogInterface());
    // Level 7 is unknown, so the lines are expected as level 0, and the mixed line breaks must
    // give three lines that each repeat the time and the source.
    const DbgLogEntry e = Entry(7, "src", "first\r\nsecond\nthird");
    EXPECT_EQ(wnd.GetDebugLogInterface()->AddEntry(&e), S_OK);
    const QStringList expected = {FormatDbgLogLine("10:00:00", "src", 0, "first"),
                                  FormatDbgLogLine("10:00:00", "src", 0, "second"),
                                  FormatDbgLogLine("10:00:00", "src", 0, "third")};
    EXPECT_EQ(FileLines(wnd.LogPath()), expected);
    EXPECT_EQ(MemoLines(wnd), expected);
    EXPECT_EQ(wnd.AddEntry(nullptr), E_INVALIDARG);

    // Stopped: the file still gets the lines, the memo does not.
    wnd.cbStop->setChecked(true);
    const DbgLogEntry more = Entry(2, "src", "later");
    wnd.AddEntry(&more);
    EXPECT_EQ(FileLines(wnd.LogPath()).size(), 4);
    EXPECT_EQ(MemoLines(wnd).size(), 3);

    // Clearing empties the file as well as the memo. The stop box is still checked, so the next
    // entry is looked for in the file only, where it must be the single line.
    wnd.btnClear->click();
    EXPECT_TRUE(FileLines(wnd.LogPath()).isEmpty());
    EXPECT_TRUE(MemoLines(wnd).isEmpty());
    wnd.AddEntry(&more);
    EXPECT_EQ(FileLines(wnd.LogPath()), QStringList({FormatDbgLogLine("10:00:00", "src", 2, "later")}));
}

TEST_F(DebugLogTest, TheMemoIsEmptiedOnlyWhenItHoldsMoreThan500Lines)
{
    TDbgLogWndForm wnd;
    for (int i = 0; i < 500; ++i) {
        const DbgLogEntry e = Entry(0, "s", QString::number(i));
        wnd.AddEntry(&e);
    }
    EXPECT_EQ(wnd.MemoLineCount(), 500);
    const DbgLogEntry e501 = Entry(0, "s", "501");
    wnd.AddEntry(&e501);
    EXPECT_EQ(wnd.MemoLineCount(), 501);
    EXPECT_EQ(MemoLines(wnd).size(), 501);
    const DbgLogEntry e502 = Entry(0, "s", "502");
    // The count is tested before a line is added. At 500 lines the limit is not yet passed, so the
    // 501st joins the others; at 501 the memo is emptied first and holds just the 502nd.
    wnd.AddEntry(&e502);
    EXPECT_EQ(MemoLines(wnd), QStringList({FormatDbgLogLine("10:00:00", "s", 0, "502")}));
    EXPECT_EQ(FileLines(wnd.LogPath()).size(), 502) << "the file keeps every line";
}

TEST_F(DebugLogTest, EntriesPostedFromAnotherThreadArriveInOrder)
{
    auto wnd = std::make_unique<TDbgLogWndForm>();
    IDebugLog* sink = BrvCoreKGetDebugLog();
    ASSERT_EQ(sink, wnd->GetDebugLogInterface());
    constexpr int kCount = 200;
    std::thread worker([sink] {
        for (int i = 0; i < kCount; ++i) {
            DbgLogEntryEx* e =
                DbgLogNewEntry(DBGLOG_SENT, CLWideStr(QStringLiteral("thread")), CLWideStr(QString::number(i)));
            e->Time = CLWideStr(QStringLiteral("t"));
            // A posted entry belongs to the sink from here on, so the worker does not free it.
            EXPECT_EQ(sink->PostEntry(e), S_OK);
        }
        // The program's own lines from another thread take the same road.
        IAppDebugLogImp::LogLine('R', "thread", "last");
    });
    worker.join();
    // The worker has ended but the event loop has not run since, so the entries are still waiting.
    EXPECT_EQ(wnd->MemoLineCount(), 0) << "nothing is written outside the GUI thread";
    ASSERT_TRUE(ProcessUntil([&] { return wnd->MemoLineCount() == kCount + 1; }));
    const QStringList lines = FileLines(wnd->LogPath());
    ASSERT_EQ(lines.size(), kCount + 1);
    // The file must hold 0 to 199 in the order of posting, and DBGLOG_SENT must come out as level
    // 4, "TX". The line logged with 'R' follows as number 201.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(lines[i], FormatDbgLogLine("t", "thread", 4, QString::number(i)));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("- RX : last")));
}

TEST_F(DebugLogTest, TheSinkIsWithdrawnWithTheWindowAndPendingEntriesAreFreed)
{
    g_released = 0;
    auto wnd = std::make_unique<TDbgLogWndForm>();
    IDebugLog* sink = BrvCoreKGetDebugLog();
    std::thread worker([sink] {
        for (int i = 0; i < 3; ++i) {
            DbgLogEntryEx* e = DbgLogNewEntry(0, CLWideStr(u"s"), CLWideStr(u"x"));
            e->Release = &CountingRelease;
            sink->PostEntry(e);
        }
    });
    worker.join();
    // The window goes while three entries wait in the queue. Each must be freed through its own
    // Release function, which brings the count to 3.
    wnd.reset(); // before the posted messages were handled
    EXPECT_EQ(BrvCoreKGetDebugLog(), nullptr);
    EXPECT_EQ(g_released.load(), 3);

    // Without a window: another thread keeps its entry, the GUI thread's entry is freed.
    IAppDebugLogImp orphan; // a sink without a window answers E_FAIL
    BrvCoreKWithdrawDebugLog(&orphan);
    // The same entry is offered twice. The call from the other thread fails and leaves it with the
    // caller, so the count stays at 3; the call on the GUI thread also fails but frees it, so the
    // count becomes 4 and the entry must not be touched again.
    DbgLogEntryEx* kept = DbgLogNewEntry(0, CLWideStr(u"s"), CLWideStr(u"x"));
    kept->Release = &CountingRelease;
    HRESULT hr = S_OK;
    std::thread([&] { hr = orphan.PostEntry(kept); }).join();
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(g_released.load(), 3);
    EXPECT_EQ(orphan.PostEntry(kept), E_FAIL);
    EXPECT_EQ(g_released.load(), 4);
    EXPECT_EQ(orphan.BeginUpdate(), E_FAIL);
    EXPECT_EQ(orphan.AddRef(), 1u);
}

TEST_F(DebugLogTest, AWithdrawnSinkIsNeverCalledAgain)
{
    // A sink that takes its time over each entry, as a window writing to a slow disk would.
    class TSlowSink final : public IDebugLog {
    public:
        // entered stays true once a call has begun, while inside drops back when the call is about
        // to return, so the pair tells "has started" from "is still running".
        std::atomic<bool> entered{false}, inside{false};
        HRESULT BeginUpdate() override { return S_OK; }
        HRESULT EndUpdate() override { return S_OK; }
        HRESULT AddEntry(const DbgLogEntry*) override { return S_OK; }
        HRESULT PostEntry(DbgLogEntryEx* entry) override
        {
            inside = true;
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The sink owns a posted entry, so it has to free it before answering S_OK.
            DbgLogFreeEntry(entry);
            inside = false;
            return S_OK;
        }
        HRESULT QueryInterface(REFIID, void** ppv) override
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
    };
    auto sink = std::make_unique<TSlowSink>();
    BrvCoreKSetDebugLog(sink.get());
    std::thread worker([] { IAppDebugLogImp::LogLine('I', "thread", "line"); });
    QElapsedTimer waited;
    waited.start();
    // Withdrawing before the worker is inside PostEntry would prove nothing, so the test waits for
    // that, for at most 5 seconds.
    while (!sink->entered && waited.elapsed() < 5000)
        std::this_thread::yield();
    ASSERT_TRUE(sink->entered);
    // The worker is still in its 300 ms sleep, so this call has to block until PostEntry is done.
    // If it returned early, inside would still be true and the reset below would destroy an object
    // in use.
    BrvCoreKWithdrawDebugLog(sink.get());
    EXPECT_FALSE(sink->inside) << "the owner may free the sink once it is withdrawn";
    worker.join();
    sink.reset();
    EXPECT_EQ(BrvCoreKGetDebugLog(), nullptr);
    IAppDebugLogImp::LogLine('I', "after", "dropped"); // no sink: nothing is called
}

TEST_F(DebugLogTest, ClosingTheWindowWhileOtherThreadsLogIsSafe)
{
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop)
            IAppDebugLogImp::LogLine('W', "thread", "busy");
    });
    // Twenty windows come and go while the worker logs without a pause, so a line can arrive as a
    // sink is being installed, used or withdrawn. Handling only the events pending at that moment
    // lets a window be destroyed with entries still queued.
    for (int i = 0; i < 20; ++i) {
        auto wnd = std::make_unique<TDbgLogWndForm>();
        QCoreApplication::processEvents();
        wnd.reset();
    }
    // The flag must be set before the join, or the worker would loop forever.
    stop = true;
    worker.join();
    EXPECT_EQ(BrvCoreKGetDebugLog(), nullptr);
}

TEST_F(DebugLogTest, TheFirstGeodesyLineFromAnotherThreadOpensTheLogOnTheGuiThread)
{
    WriteTestFile(GetAppFolder(10100) + "BrevantSuite.ini", "[DEBUGLOG]\nEnabled=1\n");
    QMainWindow main;
    main.show();
    SetAppMainForm(&main);
    // The case needs a process in which the log has not been opened yet, since it checks the very
    // first opening.
    ASSERT_FALSE(DebugLogInitDone());
    std::thread([] {
        // A null source is replaced by GEODKIT32.DLL, and the letters w and x become levels W and
        // E.
        ng_DebugLog(u'w', nullptr, u"first");
        ng_DebugLog(u'x', u"GEO", u"second");
    }).join();
    EXPECT_EQ(TDbgLogWndForm::Instance(), nullptr) << "no window is made outside the GUI thread";
    // Both lines were logged while no window existed, so they must be kept until the event loop
    // opens one, and then be written in their first order.
    ASSERT_TRUE(
        ProcessUntil([] { return TDbgLogWndForm::Instance() && TDbgLogWndForm::Instance()->MemoLineCount() == 2; }));
    TDbgLogWndForm* wnd = TDbgLogWndForm::Instance();
    const QStringList lines = MemoLines(*wnd);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("GEODKIT32.DLL - W : first"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("GEO - E : second"))) << lines[1].toStdString();
    EXPECT_EQ(FileLines(wnd->LogPath()), lines);
    EXPECT_TRUE(DebugLogInitDone());
    // The window is deleted while the main form still exists, and its sink must be gone
    // afterwards.
    delete wnd;
    SetAppMainForm(nullptr);
    EXPECT_EQ(BrvCoreKGetDebugLog(), nullptr);
}
