// The Geodimeter control form against an instrument simulated on a pseudo-terminal, through the
// termios channel: the list of jobs and areas, downloads into the job and a file, uploads with
// their pauses and prompt, deletes, stops, time-outs, and drdtool playing the form.

#include "platform/core/SerialChannel.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"
#include "tools/drdtool/DrControl.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The instrument's list: free memory, jobs, areas, each answer ended by the prompt.
QString ListScript(const QString& jobs = QStringLiteral("50=JOB1\\r\\n50= JOB2\\r\\n"),
                   const QString& areas = QStringLiteral("15=AREA1\\r\\n"), const QString& prompt = ">")
{
    // The three-argument arg() fills %1 to %3 in one pass, so a "%" inside the jobs or areas text
    // is not taken for a placeholder. The escapes reach the script as a backslash and a letter,
    // for the simulator to turn into bytes. With the defaults the second answer is "50=JOB1\r\n50=
    // JOB2\r\n>". "stray line" and "X=1" are noise that the form must not show as free memory or
    // as an area.
    return QStringLiteral("expect-line M\nsend 1234\\r\\nstray line\\r\\n%3\nexpect-line OMC\nsend %1%3\n"
                          "expect-line OIC\nsend X=1\\r\\n%2%3\n")
        .arg(jobs, areas, prompt);
}

// Each test writes a script for the simulated instrument, gives it to Run with the steps to play
// on the form, and then checks the monitor, the list, the bytes the simulator received and the
// job. Runner and freeMemory are members because they are read after the form has closed. The
// loader is declared after the host, so it is destroyed before the host it was loaded with.
class GeodimeterControlForm : public ::testing::Test {
protected:
    // The fatal assertion keeps the test body from running without a loaded driver.
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvGeotronics.drd"), host.Get(), &lang, 1033))
            << qPrintable(loader.Error());
    }
    // Plays the steps on the form of one model and returns what DirectControl gave. Models count
    // from 1 here and from 0 in GetModel. DirectControl returns only when the form is done, so the
    // runner, the label timer and the simulator must all be started before it.
    HRESULT Run(TSimThread& sim, int32_t mode, const QString& steps, TDRJobImp& job, int model = 1,
                uint32_t timeoutMs = 1000)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(loader.Driver()->GetModel(model - 1, m.Put()), S_OK);
        TDRSerialSettings s{};
        m->GetDefaultSerialSettings(&s);
        s.Port = sim.Port();
        s.BaudRate = 9600;
        // Model 14 alone keeps the flow control of its default settings.
        if (model != 14)
            s.FlowControl = 0;
        s.TimeoutMs = timeoutMs;
        // DirectControl gets the address of the member, not of the local copy, so a test can look
        // at what the form wrote back.
        settings = s;
        SessionId id{};
        TSmartRef<IDRInterface> session;
        EXPECT_EQ(m->CreateSession(id, session.Put()), S_OK);
        QStringList parsed;
        EXPECT_TRUE(TDRControlSteps::Parse(steps, &parsed, nullptr));
        // A second Run in the same test replaces the runner, so its lines must be checked before
        // the next call.
        runner = std::make_unique<TDRControlSteps>(parsed);
        runner->Start();
        // what the form shows besides its monitor and list
        watch = std::make_unique<QTimer>();
        // The label can be read only while the form is up, so it is polled and its last text kept.
        // That text is not cleared between two runs of one test.
        QObject::connect(watch.get(), &QTimer::timeout, [this] {
            if (QWidget* form = QApplication::activeModalWidget())
                if (auto* mem = form->findChild<QLabel*>(QStringLiteral("stFreeMem")))
                    freeMemory = mem->text();
        });
        watch->start(20);
        sim.Start();
        return session->DirectControl(nullptr, &job, mode, &settings);
    }
    QString Monitor() const { return runner->MonitorLines().join(u'\n'); }
    // Clicks a button once, as soon as the monitor holds exactly this line. It is called before
    // Run, hence the check for a runner that does not exist yet. The timer and the flag belong to
    // the caller and must outlive the Run call, as the slot holds a reference to the flag.
    void PressWhenShown(QTimer& timer, const char* button, const QString& line, bool& pressed)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, button, line, &pressed] {
            QWidget* form = QApplication::activeModalWidget();
            auto* b = form ? form->findChild<QAbstractButton*>(QLatin1String(button)) : nullptr;
            if (!pressed && b && runner && runner->MonitorLines().contains(line)) {
                // Set before the click, so that a timer tick during the click's own handling
                // cannot press again.
                pressed = true;
                b->click();
            }
        });
        timer.start(20);
    }

    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    TDRSerialSettings settings{};
    std::unique_ptr<TDRControlSteps> runner;
    std::unique_ptr<QTimer> watch;
    QString freeMemory;
};

} // namespace

// One refresh asks for free memory, jobs and areas in turn, whichever list is shown. The second
// part therefore needs only one list in its script: "type 1" shows the areas that are already
// read.
TEST_F(GeodimeterControlForm, RefreshListsFreeMemoryJobsAndAreas)
{
    {
        TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript());
        TDRJobImp job;
        EXPECT_EQ(Run(sim, 0, "refresh", job), S_FALSE) << "cancelled after the steps";
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
        EXPECT_EQ(runner->JobLines(), QStringList({"JOB1", " JOB2"})) << "the value keeps its blank";
        EXPECT_EQ(freeMemory, "1234") << "later lines without '=' are ignored";
        EXPECT_EQ(sim.sim.Received(), "M\r\nOMC\r\nOIC\r\n");
    }
    {
        TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript(QString(), "15=A1\\r\\n15=A2\\r\\n", "$"));
        TDRJobImp job;
        EXPECT_EQ(Run(sim, 0, "refresh; type 1", job, 7), S_FALSE);
        EXPECT_TRUE(sim.Join()) << "model 7 waits for $: " << sim.FailureText();
        EXPECT_EQ(runner->JobLines(), QStringList({"A1", "A2"}));
    }
}

// The same rows must arrive twice, as readings in the job and as text in the file chosen through
// the "save" answer. An older file is removed first, so that it cannot pass for a fresh download.
TEST_F(GeodimeterControlForm, TheScriptedDownloadGoesIntoTheJobAndTheFile)
{
    const QString file = TestHome() + QStringLiteral("/geodimeter.job");
    QFile::remove(file);
    host->AddAnswer(QStringLiteral("save"), file);
    TSimThread sim(QString::fromUtf8(ReadWholeFile(TestDataDir() + QStringLiteral("/serial/geodimeter_download.txt"))));
    TDRJobImp job;
    // Here the form ends with S_OK, while runs whose steps finish without an accepted download
    // give S_FALSE.
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_EQ(job.Stations()[0]->points.size(), 2u);
    const QByteArray written = ReadWholeFile(file);
    EXPECT_TRUE(written.startsWith("50=FIELD1\r\n2=ST1\r\n3=1.550\r\n")) << written.constData();
    EXPECT_TRUE(written.endsWith("9=20.000\r\n"));
    EXPECT_TRUE(Monitor().contains(" <- 7=12.3456"));
    EXPECT_EQ(settings.EOL, std::string("\r\n")) << "the form's framing goes back with OK";
}

// The row "38=20>tail" is cut at the prompt: "38=20" is kept and gets its line end in the file,
// "tail" is dropped. The rows 5, 37 and 38 then make one known point. An area is asked for with
// OI=, a job with OM=.
TEST_F(GeodimeterControlForm, APromptInsideARowEndsTheDownloadAndTheRowIsKept)
{
    const QString file = TestHome() + QStringLiteral("/prompt-inside.are");
    QFile::remove(file);
    host->AddAnswer(QStringLiteral("save"), file);
    TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript() +
                   "expect-line OI=AREA1\nsend 15=AREA1\\r\\n5=101\\r\\n37=10.5\\r\\n38=20>tail\\r\\n\ndelay 200\n");
    TDRJobImp job;
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; type 1; select 1; save", job), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(ReadWholeFile(file), "15=AREA1\r\n5=101\r\n37=10.5\r\n38=20\r\n");
    ASSERT_EQ(job.KnownPoints().size(), 1u);
}

// The name typed as " NEWJOB " goes out trimmed, and no row may follow before the star. The job's
// angles are in radians and the rows in gon: 1 * 200 / pi gives 7=63.6620, and 1.5 gives
// 8=95.4930. The script begins with a list although the steps hold no refresh, because the form
// reads one before it uploads.
TEST_F(GeodimeterControlForm, UploadWaitsForTheStarSendsRowsWithPausesAndEndsWithThePrompt)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral(" NEWJOB "));
    TDRJobImp job;
    const QByteArray json = R"({"jobName": "J", "stations": [{"name": "S1", "instrumentHeight": 1.5,
        "observations": [{"name": "P1", "values": {"51": 1, "52": 1.5, "53": 10}}]}]})";
    ASSERT_TRUE(JobFromJson(QJsonDocument::fromJson(json).object(), job, nullptr));
    TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript() +
                   "expect-line LM=NEWJOB\nsend *\nexpect-line 2=S1\nexpect-line 3=1.5000\nexpect-line 5=P1\n"
                   "expect-line 7=63.6620\nexpect-line 11=10.0000\nexpect-line 8=95.4930\nexpect >\n" +
                   ListScript("50=JOB1\\r\\n50=NEWJOB\\r\\n"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(sim, DRD_MODE_UPLOAD, "add", job), S_FALSE);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    const std::string sent = sim.sim.Received();
    const size_t at = sent.find("LM=NEWJOB\r\n");
    ASSERT_NE(at, std::string::npos);
    // "LM=NEWJOB\r\n" is 11 characters long. The rows run from there to the "M" request that
    // starts the second reading of the list, so the prompt is their last character.
    const std::string rows = sent.substr(at + 11, sent.find("M\r\n", at + 11) - at - 11);
    EXPECT_EQ(rows.find("50="), std::string::npos) << "the job's own name row stays behind: " << rows;
    EXPECT_NE(rows.find("2=S1\r\n"), std::string::npos) << rows;
    EXPECT_EQ(rows.back(), '>') << "the prompt alone ends the upload";
    const auto lines = std::count(rows.begin(), rows.end(), '\n');
    // The six rows expected above need at least 80 * 6 + 500 = 980 ms. The clock also covers
    // opening the form and reading the list, so only a lower bound can be checked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80 * lines + 500));
    EXPECT_EQ(runner->JobLines(), QStringList({"JOB1", "NEWJOB"})) << "the list is read again";
    ASSERT_FALSE(host->Questions().empty());
    EXPECT_TRUE(host->Questions().back().question.contains("The job has been sent")) << "the confirmation box";
}

// In mode 0 the rows come from the file of the "open" answer, not from the job, which is empty
// here. The blank row is skipped and "  5=101  " is sent without its blanks. The first row, 2=ST1,
// must go out too, as it does not name an area.
TEST_F(GeodimeterControlForm, AnUploadFileSendsAFirstRowThatIsNoName)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("AREA9"));
    host->AddAnswer(QStringLiteral("open"), WriteHomeFile("up.are", "2=ST1\r\n\r\n  5=101  \r\n"));
    TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript() + "expect-line LI=AREA9\nsend *\n" +
                   "expect-line 2=ST1\nexpect-line 5=101\nexpect >\n" + ListScript());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "type 1; add", job), S_FALSE);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
}

// The first delete comes before any selection and must not send a name. The second sends "KM=
// JOB2" with the blank the list gave, since the name must go back as the instrument wrote it.
TEST_F(GeodimeterControlForm, DeleteSendsTheSelectedNameAndReadsTheListAgain)
{
    TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript() + "expect-line KM= JOB2\nsend >\n" +
                   ListScript("50=JOB1\\r\\n"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; delete; select 2; delete", job), S_FALSE);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_EQ(runner->JobLines(), QStringList({"JOB1"}));
    // Either outcome is accepted: the runner found the button disabled, or the click sent no
    // KM=JOB1.
    EXPECT_TRUE(runner->Problems().contains("delete: the button is not there or not enabled") ||
                sim.sim.Received().find("KM=JOB1") == std::string::npos)
        << "a delete without a selection sends nothing";
}

// The script sends two rows and no prompt, then stays quiet for 3000 ms. With a time-out of 5000
// ms the download is still waiting when the button is pressed, so the stop and not the time-out
// ends it.
TEST_F(GeodimeterControlForm, CloseDuringADownloadStopsItAndTheFormStays)
{
    const QString file = TestHome() + QStringLiteral("/stopped.job");
    host->AddAnswer(QStringLiteral("save"), file);
    TSimThread sim(QStringLiteral("timeout 5000\n") + ListScript() +
                   "expect-line OM=JOB1\nsend 50=JOB1\\r\\n2=ST1\\r\\n\ndelay 3000\n");
    QTimer timer;
    bool pressed = false;
    PressWhenShown(timer, "btnOk", QStringLiteral(" <- 2=ST1"), pressed);
    TDRJobImp job;
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job, 1, 5000), S_FALSE)
        << "stopped, then cancelled by the steps' end: nothing imported";
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(Monitor().contains(" The exchange was stopped by the user.")) << qPrintable(Monitor());
    EXPECT_EQ(ReadWholeFile(file), "50=JOB1\r\n2=ST1\r\n") << "the rows that came stay in the file";
    EXPECT_TRUE(job.Stations().empty());
}

// The instrument answers M without a prompt and is then silent for 1800 ms, longer than the
// time-out of 1000 ms. Model 14 adds two lines of hints to the block, model 1 none.
TEST_F(GeodimeterControlForm, SilenceEndsWithTheTimeoutBlockAndItsHints)
{
    struct Case {
        int model;
        QStringList hints;
    } cases[] = {
        {1, {}},
        {14,
         {" Check that the instrument is switched on and in the transfer menu,",
          " and that speed, data bits, parity and flow control match the instrument."}},
    };
    for (const Case& c : cases) {
        TSimThread sim(QStringLiteral("timeout 5000\nexpect-line M\nsend 1234\\r\\n\ndelay 1800\n"));
        TDRJobImp job;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(sim, 0, "refresh", job, c.model, 1000), S_FALSE);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        const QStringList& lines = runner->MonitorLines();
        const qsizetype at = lines.indexOf(" The instrument did not answer in time.");
        ASSERT_GE(at, 1) << c.model << "\n" << qPrintable(Monitor());
        EXPECT_EQ(lines.mid(at + 1, c.hints.size()), c.hints) << c.model;
        // The row of stars must follow directly, which also proves that model 1 printed no hints.
        // value() gives an empty string past the end, so a block cut short fails here without an
        // invalid access.
        EXPECT_EQ(lines.value(at + 1 + c.hints.size()), QString(61, u'*')) << c.model;
        // The script may still be in its delay, so it is stopped before the next model's turn.
        sim.sim.Stop();
    }
}

// A second channel opens the simulator's port first and holds it while the form tries. The check
// that it is open makes sure the refusal has that cause.
TEST_F(GeodimeterControlForm, APortThatCannotBeOpenedSaysSo)
{
    TSimThread sim(QStringLiteral("timeout 200\n"));
    TSmartRef<ISerialChannel> holder;
    ASSERT_EQ(brvCoreKAllocIntf(ISerialChannel::iid, holder.PutVoid()), S_OK);
    TSerialLineParams p = holder->GetLineParameters();
    p.Port = sim.Port();
    holder->SetLineParameters(p);
    int32_t res = 0;
    holder->OpenPort(&res);
    ASSERT_TRUE(holder->IsPortOpen());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job), S_FALSE);
    EXPECT_TRUE(runner->MonitorLines().contains(" The serial port cannot be opened: it may be in use or missing."))
        << qPrintable(Monitor());
    holder->ClosePort(&res);
    holder->ReleaseChannel();
    // The channel was already given up by ReleaseChannel, so the smart reference must let go of
    // the pointer without releasing it again.
    holder.Detach();
}

// The script of the in-process download is played to drdtool as a separate process, and the job is
// read from its JSON output. The simulator is started by hand because Run is not used, and it must
// be running before RunDrdtool, which returns only with the finished result.
TEST_F(GeodimeterControlForm, DrdtoolDownloadsTheScriptedJob)
{
    const QString file = TestHome() + QStringLiteral("/geodimeter-drdtool.job");
    QFile::remove(file);
    // The answers file does the work of AddAnswer in the other tests: one "save=" line with the
    // path.
    const QString answers = WriteHomeFile("geo-answers.txt", ("save=" + file + "\n").toUtf8());
    TSimThread sim(QString::fromUtf8(ReadWholeFile(TestDataDir() + QStringLiteral("/serial/geodimeter_download.txt"))));
    sim.Start();
    const TProcessRun r = RunDrdtool({"--lcid", "1033", "--answers", answers, "control", "tsdrvGeotronics", "1",
                                      "--port", sim.sim.DevicePath(), "--timeout", "2000", "--mode", "download", "--do",
                                      "refresh; select 1; save"});
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonArray st = QJsonDocument::fromJson(r.out).object().value("stations").toArray();
    ASSERT_EQ(st.size(), 1) << r.out.constData();
    EXPECT_EQ(st[0].toObject().value("name").toString(), "ST1");
    EXPECT_EQ(st[0].toObject().value("observations").toArray().size(), 2);
    EXPECT_TRUE(ReadWholeFile(file).startsWith("50=FIELD1\r\n"));
}
