// The Pardel control form and its job name dialog against an instrument simulated on a
// pseudo-terminal, through the termios channel: the job list, downloads into the job and a file,
// uploads, erasing, stops, time-outs and wrong answers, and drdtool playing the form.

#include "drivers/Pardel/QueryJobNameDialog.h"
#include "drivers/framework/DriverMessages.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"
#include "tools/drdtool/DrControl.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds one exchange of the simulator's script: wait for the request as a line, then send the
// reply closed by CR LF. The doubled backslashes leave \r\n and \x1A as escapes for the script to
// decode, while the single \n ends the script's own line.
QString Answer(const QString& request, const QString& reply)
{
    return QStringLiteral("expect-line %1\nsend %2\\r\\n\n").arg(request, reply);
}

// Scripts a whole refresh of the job list: wake-up, setting, instrument name, then the entries.
// JOB/CONF/LIST brings the first entry, each "?" the next, and 0x1A ends the list. An entry is
// name, number, points, measurements; the default gives FIELD1 as job 1 and SITE_B as job 2.
// Entries are split at '|', so no name can hold one. Pass wake = false for model 12, which sends
// no "c" first.
QString JobList(const QString& entries = QStringLiteral("FIELD1,1,2,0|SITE_B,2,5,0"), bool wake = true)
{
    QString s = (wake ? Answer("c", "?") : QString()) + Answer("SET/137/1", "?") +
                Answer("GET/I/WI13", "*110001+0000000000TPS-7 ");
    const QStringList e = entries.split(u'|');
    s += Answer("JOB/CONF/LIST", e[0]);
    for (const QString& x : e.mid(1))
        s += Answer("?", x);
    return s + Answer("?", "\\x1A");
}

// A 16-character data row, both values filled with zeros on the left: Row("K1", "1000") gives
// "*110001+00000000000000K1 81..00+0000000000001000 ". The blank at the end belongs to the row,
// and the monitor line sought by the Stop test includes it.
QString Row(const char* name, const char* e)
{
    return QStringLiteral("*110001+%1 81..00+%2 ")
        .arg(QString::fromLatin1(name).rightJustified(16, u'0'), QString::fromLatin1(e).rightJustified(16, u'0'));
}

// Loads the driver with a host that answers its questions, then lets Run() open the form against a
// simulator while the runner plays the steps. The runner outlives the call, so the tests read the
// monitor, the job lines and the instrument's name after the form has closed.
class PardelControlForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        // 1033 is the English language id: the monitor lines and captions compared in the tests
        // are the English texts.
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvPardel.drd"), host.Get(), &lang, 1033))
            << qPrintable(loader.Error());
    }
    // Opens the form for one model and returns what DirectControl gives: S_OK when the form ends
    // accepted, 1 when it is cancelled once the steps run out. timeoutMs is how long the driver
    // waits for the instrument, so a delay in a script has to be weighed against it.
    HRESULT Run(TSimThread& sim, int32_t mode, const QString& steps, TDRJobImp& job, int model = 1,
                uint32_t timeoutMs = 1000)
    {
        TSmartRef<IDRModelInterface> m;
        // Tests number the models from one, GetModel from zero: model 12 is index 11.
        EXPECT_EQ(loader.Driver()->GetModel(model - 1, m.Put()), S_OK);
        TDRSerialSettings s{};
        m->GetDefaultSerialSettings(&s);
        s.Port = sim.Port();
        // Without flow control the time-out block carries no hints, which the silent instrument
        // test counts on.
        s.FlowControl = 0;
        s.TimeoutMs = timeoutMs;
        SessionId id{};
        TSmartRef<IDRInterface> session;
        EXPECT_EQ(m->CreateSession(id, session.Put()), S_OK);
        QStringList parsed;
        EXPECT_TRUE(TDRControlSteps::Parse(steps, &parsed, nullptr));
        runner = std::make_unique<TDRControlSteps>(parsed);
        // The steps and the simulator must both be going before DirectControl, which does not
        // return until the form has closed.
        runner->Start();
        sim.Start();
        return session->DirectControl(nullptr, &job, mode, &s);
    }
    // Joined by line feeds, so one search can also prove that two lines follow each other, as the
    // model 12 test does.
    QString Monitor() const { return runner->MonitorLines().join(u'\n'); }
    // Presses a button of the open form once the monitor shows the line.
    void PressWhenShown(QTimer& timer, const char* button, const QString& line, bool& pressed)
    {
        // The timer ticks inside the form's own event loop, since the test itself is held in Run()
        // meanwhile. The button and the line are copied, but pressed is a reference and must live
        // as long as the timer runs.
        QObject::connect(&timer, &QTimer::timeout, [this, button, line, &pressed] {
            // Looked up at every tick: the form does not exist yet when the timer starts.
            QWidget* form = QApplication::activeModalWidget();
            auto* b = form ? form->findChild<QAbstractButton*>(QLatin1String(button)) : nullptr;
            // contains() on the list compares whole lines, so the caller gives the line with its "
            // <- " and its closing blank. The pressed flag matters because the line stays in the
            // monitor and would otherwise stop a later transfer too.
            if (!pressed && b && b->isEnabled() && runner && runner->MonitorLines().contains(line)) {
                // Set before the click, whose handlers run inside it: a tick arriving during them
                // must not press again.
                pressed = true;
                b->click();
            }
        });
        timer.start(20);
    }

    // Members are destroyed from the last to the first, so the loader, which was given the host as
    // a bare pointer, goes before this reference to it.
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    std::unique_ptr<TDRControlSteps> runner;
};

} // namespace

TEST_F(PardelControlForm, JobListLinesAndTheInstrument)
{
    // 36 characters, six more than the name column holds.
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The entries cover an ordinary job, one with an empty name (",4,0,0"), a name too long and an
    // entry without any comma.
    TSimThread sim(QStringLiteral("timeout 5000\n") +
                   JobList("FIELD1,3,120,45|," + QString::number(4) + ",0,0|" + longName + ",5,1,1|NOCOMMA"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job), 1) << "cancelled after the steps";
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    const QStringList& lines = runner->JobLines();
    ASSERT_EQ(lines.size(), 4) << qPrintable(Monitor());
    // The name column is 30 wide after "03: ": FIELD1 takes 6 and 24 blanks follow. The long name
    // is cut to 30 and runs straight into its point count.
    EXPECT_EQ(lines[0], QStringLiteral("03: FIELD1") + QString(24, u' ') + "120 points, 45 measurements");
    EXPECT_EQ(lines[1], QStringLiteral("04: <*** empty ***>") + QString(15, u' ') + "0 points, 0 measurements");
    EXPECT_EQ(lines[2], QStringLiteral("05: ") + longName.left(30) + "1 points, 1 measurements");
    // With no comma the whole entry is the name, and the number and both counts read as 0.
    EXPECT_EQ(lines[3], QStringLiteral("00: NOCOMMA") + QString(23, u' ') + "0 points, 0 measurements");
    EXPECT_EQ(runner->Instrument(), "TPS-7");
    EXPECT_TRUE(Monitor().contains("**** Pardel instrument ****"));
    EXPECT_TRUE(Monitor().contains("**** List of the jobs read."));
}

TEST_F(PardelControlForm, AnUnknownInstrumentIsNotListed)
{
    // The same TPS-7 that is recognised inside a "*110001+" word is sent bare here, and that is
    // not enough.
    TSimThread sim(QStringLiteral("timeout 5000\n") + Answer("c", "?") + Answer("SET/137/1", "?") +
                   Answer("GET/I/WI13", "TPS-7"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(runner->Instrument(), "Instrument not recognised");
    EXPECT_TRUE(runner->JobLines().isEmpty());
    // The refresh must stop at the unknown instrument: the list is not even requested.
    EXPECT_EQ(sim.sim.Received().find("JOB/CONF/LIST"), std::string::npos);
}

TEST_F(PardelControlForm, TheScriptedDownloadGoesIntoTheJobAndTheFile)
{
    const QString file = TestHome() + QStringLiteral("/pardel-download.gsi");
    QFile::remove(file);
    host->AddAnswer(QStringLiteral("save"), file);
    TSimThread sim(QString::fromUtf8(ReadWholeFile(TestDataDir() + QStringLiteral("/serial/pardel_download.txt"))));
    TDRJobImp job;
    // A download that completes ends the form with S_OK by itself; no ok step is needed.
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_EQ(job.KnownPoints().size(), 2u);
    EXPECT_TRUE(Monitor().contains("**** 2 rows received.")) << "the control row is neither written nor counted";
    const QList<QByteArray> rows = ReadWholeFile(file).split('\n');
    // Two rows and the empty piece after the last line feed: 3 also proves that the second row was
    // closed.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("*110001+00000000000000K1 "));
    EXPECT_TRUE(rows[1].startsWith("*110002+00000000000000K2 "));
    ASSERT_FALSE(host->Questions().empty());
    EXPECT_EQ(host->Questions().front().answer, file);
}

TEST_F(PardelControlForm, DownloadFailuresKeepWhatCameAndSaySo)
{
    // Each case plays the same list and wake-up and then its own tail. The two bad format answers
    // stop before any transfer and leave the form to be cancelled, result 1. The time-out comes
    // after one row, and its extra ok step accepts the form with that row, result S_OK.
    struct Case {
        const char* what;
        QString tail; // after the job list and the wake-up
        const char* steps;
        HRESULT result;
        const char* monitor;
        int rows; // in the file
        bool timedOut;
    } cases[] = {
        {"garbled format answer", Answer("FORM/SET/0", "G\\x8FI"), "refresh; select 1; save", 1,
         "**** The instrument does not accept the GSI format.", 0, false},
        {"short answer", Answer("FORM/SET/0", "GS"), "refresh; select 1; save", 1,
         "**** The instrument does not accept the GSI format.", 0, false},
        {"time-out after a row",
         Answer("FORM/SET/0", "GSI16") + Answer("JOB/RCV/COORDS/1", "?") + Answer("?", Row("K1", "1000")) +
             "expect-line ?\ndelay 1300\n",
         "refresh; select 1; save; ok", S_OK, "**** The transfer was interrupted.", 1, true},
    };
    for (const Case& c : cases) {
        const QString file = TestHome() + QStringLiteral("/pardel-cut.gsi");
        QFile::remove(file);
        host->AddAnswer(QStringLiteral("save"), file);
        // The "c" after the list is a second wake-up: the download wakes the instrument again
        // before it sets the format. The delay of 1300 ms in the last tail outlasts Run()'s
        // default of 1000 ms, so the second "?" goes unanswered.
        TSimThread sim(QStringLiteral("timeout 5000\n") + JobList() + Answer("c", "?") + c.tail);
        TDRJobImp job;
        EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, c.steps, job), c.result) << c.what << "\n" << qPrintable(Monitor());
        EXPECT_TRUE(sim.Join()) << c.what << ": " << sim.FailureText();
        EXPECT_TRUE(Monitor().contains(QLatin1String(c.monitor))) << c.what << "\n" << qPrintable(Monitor());
        const QByteArray written = ReadWholeFile(file);
        // Rows are counted by their line feeds, and the job must hold as many points as the file
        // has rows.
        EXPECT_EQ(written.count('\n'), c.rows) << c.what;
        EXPECT_EQ(job.KnownPoints().size(), size_t(c.rows)) << c.what << ": the rows that came are imported on OK";
        if (c.timedOut)
            EXPECT_TRUE(Monitor().contains(" The instrument did not answer in time. Check that:")) << c.what;
        else
            EXPECT_EQ(sim.sim.Received().find("JOB/RCV"), std::string::npos) << c.what;
    }
}

TEST_F(PardelControlForm, AStopMidwayKeepsTheRowsAndARetryImportsThemOnce)
{
    const QString file = TestHome() + QStringLiteral("/pardel-stop.gsi");
    host->AddAnswer(QStringLiteral("save"), file);
    // Played twice, once for each attempt: the retry begins again from the wake-up and does not
    // resume at the row where the first one stopped.
    const QString opening = Answer("c", "?") + Answer("FORM/SET/0", "GSI16") + Answer("JOB/RCV/COORDS/1", "?");
    // After K1 the simulator holds back its answer for 600 ms, which gives the timer, ticking
    // every 20 ms, time to press Stop. The wait stays well under the 3000 ms given to Run(), so
    // the Stop ends the transfer and not a time-out.
    TSimThread sim(QStringLiteral("timeout 8000\n") + JobList() + opening + Answer("?", Row("K1", "1000")) +
                   QStringLiteral("expect-line ?\ndelay 600\n") + opening + Answer("?", Row("K1", "1000")) +
                   Answer("?", Row("K2", "2000")) + Answer("?", "\\x1A"));
    QTimer timer;
    bool pressed = false;
    // Armed before Run(), which blocks. K1 is shown again in the second attempt, where the button
    // must be left alone.
    PressWhenShown(timer, "btnStop", QStringLiteral(" <- ") + Row("K1", "1000"), pressed);
    TDRJobImp job;
    // the second save runs once the stopped one has ended
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save; select 1; save", job, 1, 3000), S_OK)
        << qPrintable(Monitor());
    EXPECT_TRUE(pressed);
    sim.Join();
    EXPECT_TRUE(Monitor().contains(" Stopped by the user.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** 1 rows received.")) << "the row before the Stop was kept";
    // K1 arrives in both attempts: were the stopped one's row imported as well, there would be 3
    // points.
    ASSERT_EQ(job.KnownPoints().size(), 2u) << "the first attempt's row is not imported a second time";
    // The file holds the second attempt's two rows, not three: the retry replaces what the first
    // had written.
    EXPECT_EQ(ReadWholeFile(file).count('\n'), 2);
}

TEST_F(PardelControlForm, Model12NumbersFromZeroAndIsNotWoken)
{
    const QString file = TestHome() + QStringLiteral("/pardel-m12.gsi");
    host->AddAnswer(QStringLiteral("save"), file);
    // No "c" stands before the list or before the format, so a wake-up sent to this model would
    // break the script. GSI8 is accepted as well as GSI16, and the first job is number 0 both in
    // the list and in the request.
    TSimThread sim(QStringLiteral("timeout 5000\n") + JobList("JOB0,0,1,0", false) + Answer("FORM/SET/0", "GSI8") +
                   Answer("JOB/RCV/OBSERV/0", "?") + Answer("?", "\\x1A"));
    TDRJobImp job;
    // the list opens disabled on this model until the transfer type changes
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "type 0; refresh; select 1; save", job, 12), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_TRUE(runner->JobLines().value(0).startsWith("00: JOB0"));
    // The two lines must be neighbours. A transfer without rows is no failure: the result is still
    // S_OK.
    EXPECT_TRUE(Monitor().contains("**** 0 rows received.\n**** The job holds no survey.")) << qPrintable(Monitor());
}

TEST_F(PardelControlForm, UploadSendsTheNonBlankLinesAndEndsTheJob)
{
    // The blanks around the name are dropped: the script expects JOB/SET/NEWJOB/2.
    host->AddAnswer(QStringLiteral("TQueryJobNameDialog"), QStringLiteral(" NEWJOB "));
    const QString file = WriteHomeFile("pardel-up.gsi", "ROW1\r\n  ROW2  \r\n\r\nROW3\r\nROW4\r\n");
    host->AddAnswer(QStringLiteral("open"), file);
    // Rows go out without their outer blanks and with a single one added at the end, "  ROW2  " as
    // "ROW2 ", and each waits for a "?". The closing 0x1A gets no reply here; the form goes
    // straight on to read the list again.
    TSimThread sim(QStringLiteral("timeout 5000\n") + JobList() + Answer("c", "?") +
                   Answer("JOB/SET/NEWJOB/2", "NEWJOB,2") + Answer("FORM/SET/0", "GSI16") +
                   Answer("JOB/SND/COORD/2", "?") + Answer("ROW1 ", "?") + Answer("ROW2 ", "?") + Answer("ROW3 ", "?") +
                   Answer("ROW4 ", "?") + QStringLiteral("expect \\x1A\\r\\n\n") +
                   JobList("FIELD1,1,2,0|NEWJOB,2,4,0"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; select 2; add", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    // The count takes in the blank line: five lines are announced though four rows are sent.
    EXPECT_TRUE(Monitor().contains("**** 5 lines to send.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Upload ended."));
    EXPECT_TRUE(runner->JobLines().value(1).startsWith("02: NEWJOB"));
}

TEST_F(PardelControlForm, ARefusedRowCancelsTheUpload)
{
    host->AddAnswer(QStringLiteral("TQueryJobNameDialog"), QStringLiteral("NEWJOB"));
    const QString file = WriteHomeFile("pardel-refused.gsi", "ROW1\r\nROW2\r\n");
    host->AddAnswer(QStringLiteral("open"), file);
    // ROW2 is refused, sent once more and refused again, after which the upload gives up. The form
    // then wakes the instrument, sends the end mark twice and wakes it twice more before it reads
    // the list again, whose own "c" comes on top of these.
    TSimThread sim(QStringLiteral("timeout 5000\n") + JobList() + Answer("c", "?") +
                   Answer("JOB/SET/NEWJOB/1", "NEWJOB,1") + Answer("FORM/SET/0", "GSI16") +
                   Answer("JOB/SND/COORD/1", "?") + Answer("ROW1 ", "?") + Answer("ROW2 ", "@E") +
                   Answer("ROW2 ", "@E") + Answer("c", "?") + Answer("\\x1A", "?") + Answer("\\x1A", "?") +
                   Answer("c", "?") + Answer("c", "?") + JobList());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; select 1; add", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    // Rows are numbered from one in the message.
    EXPECT_TRUE(Monitor().contains("**** Row 2 was not acknowledged by the instrument.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Upload failed."));
}

TEST_F(PardelControlForm, Model11CreatesTheJobInTheChosenMemoryAndTheSessionSendsKnownPoints)
{
    // The part after the bar chooses the memory, which comes out as the "B:\" before the name in
    // JOB/SET.
    host->AddAnswer(QStringLiteral("TQueryJobNameDialog"), QStringLiteral("FIELD9|B"));
    TDRJobImp job;
    const QByteArray json = R"({"knownPoints": [{"name": "K1", "values": {"41": 10.5, "42": 20.25}}]})";
    ASSERT_TRUE(JobFromJson(QJsonDocument::fromJson(json).object(), job, nullptr));
    // The four backslashes here are two in the script and one on the line. The script does not
    // spell the row out, so its content is checked below in what the simulator received.
    TSimThread sim(QStringLiteral("timeout 5000\n") + JobList() + Answer("c", "?") +
                   Answer("JOB/SET/B:\\\\FIELD9/1", "B:\\\\FIELD9,1") + Answer("FORM/SET/0", "GSI16") +
                   Answer("JOB/SND/COORD/1", "?") + QStringLiteral("expect-line *\nsend ?\\r\\n\n") +
                   QStringLiteral("expect \\x1A\\r\\n\n") + JobList());
    // In upload mode the rows come from the job's known points, so no answer for an open box is
    // given. The type is changed and put back, ending on coordinates, JOB/SND/COORD.
    EXPECT_EQ(Run(sim, DRD_MODE_UPLOAD, "type 0; type 1; refresh; select 1; add", job, 11), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    // 10.5 goes out in thousandths, as 10500, filled with zeros to 16 digits.
    EXPECT_NE(sim.sim.Received().find("K1 81..00+0000000000010500 "), std::string::npos);
    EXPECT_TRUE(Monitor().contains("**** Job created.")) << qPrintable(Monitor());
}

TEST_F(PardelControlForm, AnUnusableOrCancelledJobNameSendsNothing)
{
    // A slash is refused because it separates the parts of a command such as JOB/SET/name/number;
    // a name of blanks is empty once trimmed.
    for (const char* answer : {"<cancel>", "A/B", "  "}) {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        // Reloads the driver with a new host, so an answer left from the round before cannot serve
        // this one.
        SetUp();
        host->AddAnswer(QStringLiteral("TQueryJobNameDialog"), QLatin1String(answer));
        // A file is on offer, so the job name alone is what holds the upload back.
        host->AddAnswer(QStringLiteral("open"), WriteHomeFile("pardel-none.gsi", "ROW1\r\n"));
        TSimThread sim(QStringLiteral("timeout 5000\n") + JobList());
        TDRJobImp job;
        EXPECT_EQ(Run(sim, 0, "refresh; select 1; add", job), 1) << answer;
        EXPECT_TRUE(sim.Join()) << answer << ": " << sim.FailureText();
        EXPECT_EQ(sim.sim.Received().find("JOB/SET"), std::string::npos) << answer;
    }
}

TEST_F(PardelControlForm, EraseWantsItsExactReply)
{
    // The good reply has the form of a list entry: no name, number 2, no points and no
    // measurements. One blank more at the end and it no longer counts.
    for (const char* reply : {",2,0,0", ",2,0,0 "}) {
        host->AddAnswer(QStringLiteral("msgbox"), QStringLiteral("OK"));
        // The list is read again after either reply, so the script has a second one in both
        // rounds.
        TSimThread sim(QStringLiteral("timeout 5000\n") + JobList() + Answer("JOB/ERASE/2", reply) + JobList());
        TDRJobImp job;
        EXPECT_EQ(Run(sim, 0, "refresh; select 2; delete", job), 1);
        EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
        const bool exact = std::string(reply) == ",2,0,0";
        EXPECT_TRUE(Monitor().contains(exact ? "**** Job erased." : "**** The job was not erased.")) << reply;
    }
}

TEST_F(PardelControlForm, ASilentInstrumentEndsWithTheTimeoutBlock)
{
    // model 12 is not woken, so its silence counts from the first command
    TSimThread sim(QStringLiteral("timeout 20000\nexpect-line SET/137/1\n"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "type 0; refresh", job, 12, 1000), 1);
    // Stopped, not joined for success: the script was never meant to be played through to an
    // answer.
    sim.sim.Stop();
    const QStringList& lines = runner->MonitorLines();
    const qsizetype at = lines.indexOf(" The instrument did not answer in time. Check that:");
    // At least 1, not 0: this rules out a line not found (-1) and makes sure there is a line
    // before it to read.
    ASSERT_GE(at, 1) << qPrintable(Monitor());
    EXPECT_EQ(lines[at - 1], QString(61, u'*'));
    EXPECT_EQ(lines.value(at + 1), QString(61, u'*')) << "no hints without flow control";
}

TEST_F(PardelControlForm, DrdtoolDownloadsTheScriptedJob)
{
    const QString file = TestHome() + QStringLiteral("/pardel-drdtool.gsi");
    QFile::remove(file);
    const QString answers = WriteHomeFile("pardel-answers.txt", ("save=" + file + "\n").toUtf8());
    TSimThread sim(QString::fromUtf8(ReadWholeFile(TestDataDir() + QStringLiteral("/serial/pardel_download.txt"))));
    // Started by hand, since Run() is not used here, and before RunDrdtool, which waits for the
    // tool to end.
    sim.Start();
    // The tool is another process and reaches the simulator through the device path of the
    // pseudo-terminal. The monitor comes out on its error stream and the job as JSON on its
    // output, so the two are checked apart.
    const TProcessRun r = RunDrdtool({"--lcid", "1033", "--answers", answers, "control", "tsdrvPardel", "1", "--port",
                                      sim.sim.DevicePath(), "--timeout", "1000", "--mode", "download", "--do",
                                      "refresh; select 1; save"});
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("**** 2 rows received.")) << qPrintable(r.err);
    const QJsonArray known = QJsonDocument::fromJson(r.out).object().value("knownPoints").toArray();
    ASSERT_EQ(known.size(), 2) << r.out.constData();
    EXPECT_EQ(known[0].toObject().value("values").toObject().value("41").toDouble(), 1000.0);
    EXPECT_EQ(ReadWholeFile(file).count('\n'), 2);
}

// ---- the job name dialog ----

TEST_F(PardelControlForm, JobNameDialogCases)
{
    {
        // Given in small letters to show that the radio button is found whatever the case.
        const QString memory = QStringLiteral("b:\\");
        TQueryJobNameDialog d(nullptr, &memory, QStringLiteral("  JOB1  "));
        d.show();
        auto* edit = d.findChild<QLineEdit*>("edJobName");
        auto* ok = d.findChild<QAbstractButton*>("btnOk");
        ASSERT_TRUE(edit && ok);
        EXPECT_EQ(edit->text(), "JOB1");
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbMemB")->isChecked()) << "small letters";
        EXPECT_TRUE(d.findChild<QWidget*>("pnlMemory")->isVisible());
        // Blanks alone, a slash and a tab each disable OK as soon as the text changes.
        for (const char* bad : {"   ", "A/B", "A\tB"}) {
            edit->setText(QLatin1String(bad));
            EXPECT_FALSE(ok->isEnabled()) << bad;
        }
        edit->setText(QStringLiteral("  NEW  "));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.JobName(), "NEW");
        EXPECT_EQ(d.Memory(), "B:\\") << "the protocol text, not the caption";
    }
    {
        // A memory that is neither A nor B falls back to the A button, but the text itself is
        // replaced on OK and not before.
        const QString memory = QStringLiteral("X:");
        TQueryJobNameDialog d(nullptr, &memory, QStringLiteral("J"));
        d.show();
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbMemA")->isChecked());
        d.findChild<QAbstractButton*>("btnCancel")->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.JobName(), "J");
        EXPECT_EQ(d.Memory(), "X:") << "Cancel leaves both texts";
    }
    {
        // Without a memory text there is nothing to choose, so its panel is hidden; an empty name
        // keeps OK disabled from the start.
        TQueryJobNameDialog d(nullptr, nullptr, QString());
        d.show();
        EXPECT_FALSE(d.findChild<QWidget*>("pnlMemory")->isVisible());
        EXPECT_FALSE(d.findChild<QAbstractButton*>("btnOk")->isEnabled());
    }
    {
        // nobody to ask: cancelled
        QString name = QStringLiteral("KEEP");
        // The name is passed to be changed in place, so a refusal has to leave it as it was: KEEP
        // stays KEEP.
        EXPECT_FALSE(TQueryJobNameDialog::Ask(nullptr, name, nullptr));
        EXPECT_EQ(name, "KEEP");
    }
}
