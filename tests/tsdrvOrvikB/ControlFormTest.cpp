// The direct control form of tsdrvOrvikB against an instrument simulated on a pseudo-terminal:
// the job list, downloads into the job and a file, the format file, failures, and drdtool.

#include "drivers/OrvikB/GeoCOM.h"
#include "platform/core/SerialChannel.h"
#include "platform/storage/Stream.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"
#include "tools/drdtool/DrControl.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A GSI16 row of a point with a horizontal angle.
std::string PointRow(const char* name, const char* hz)
{
    // Pads both texts with zeros to sixteen characters: "P1" gets fourteen. Neither may be longer
    // than sixteen, since the subtraction is unsigned and would wrap to a huge count.
    return std::string("*110001+") + std::string(16 - strlen(name), '0') + name + " 21.102+" +
           std::string(16 - strlen(hz), '0') + hz + " ";
}

// Script lines: the instrument answers "c" and a list request.
QString Answer(const QString& request, const QString& reply)
{
    // The doubled backslashes leave \r\n as text for the script to interpret, while the single \n
    // at the end closes the script line itself.
    return QStringLiteral("expect-line %1\nsend %2\\r\\n\n").arg(request, reply);
}

QString FormatList(const QString& entries)
{
    // Entries are parted by a bar. The first answers the list request, each later one answers a
    // "?" and \x1A closes the list: "A,3|B,7" makes the replies A,3 then B,7 then \x1A. An entry
    // may lack its name, as in ",7".
    QString s = Answer("c", "?") + Answer("FORM/CONF/LIST", entries.section(u'|', 0, 0));
    for (const QString& e : entries.split(u'|').mid(1))
        s += Answer("?", e);
    return s + Answer("?", "\\x1A");
}

QString JobList()
{
    // Two jobs: FIELD1 is number 1 with 12 points and 30 measurements, and number 2 has an empty
    // name and zero counts. The row answering WI13 carries the instrument name behind padding
    // zeros, which the form has to strip to show OTS-9.
    return Answer("c", "?") + Answer("SET/137/1", "?") + Answer("GET/I/WI13", "*110001+00000000000OTS-9 ") +
           Answer("JOB/CONF/LIST", "FIELD1,1,12,30") + Answer("?", ",2,0,0") + Answer("?", "\\x1A");
}

class ControlForm : public ::testing::Test {
protected:
    // Both folders are emptied first, so options, logs or a format file left by an earlier test
    // cannot change the outcome. The folders are given to the host before the driver is loaded
    // with it, and a valid format file is in place for every test that does not replace it.
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        settingsDir = TestHome() + QStringLiteral("/ctl-settings");
        programDir = TestHome() + QStringLiteral("/ctl-program");
        QDir(settingsDir).removeRecursively();
        QDir(programDir).removeRecursively();
        QDir().mkpath(settingsDir);
        QDir().mkpath(programDir);
        host->SetFolder(0, settingsDir);
        host->SetFolder(1, programDir);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1033))
            << qPrintable(loader.Error());
        WriteFrt(QStringLiteral("%NOTHER"));
    }
    // A stand-in format file of nine lines for model 3.
    void WriteFrt(const QString& nameLine, int lines = 9)
    {
        // The list is cut from its end, so the name line, being the ninth, is the first to go:
        // with lines at 8 the file has no name line at all.
        QStringList l = {"@t:FRT", "a1", "a2", "a3", "a4", "a5", "a6", "a7", nameLine};
        QFile f(programDir + QStringLiteral("/ovaro.frt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((l.mid(0, lines).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    void WriteOptions(const QByteArray& text)
    {
        // Opening for writing truncates, so the text given is the whole options file and not an
        // addition to it.
        QFile f(settingsDir + QStringLiteral("/OrvikB.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Plays one whole session of the form: it takes the model's serial defaults, points them at
    // the simulated port, starts the step runner and the simulator and then calls DirectControl.
    // Both must be running before that call, because it returns only when the form has closed. The
    // result is S_OK when the form was accepted and 1 when it was closed without OK.
    HRESULT Run(TSimThread& sim, int32_t mode, const QString& steps, TDRJobImp& job, int model = 3)
    {
        TSmartRef<IDRModelInterface> m;
        // The tests number models from 1 while GetModel counts from 0.
        EXPECT_EQ(loader.Driver()->GetModel(model - 1, m.Put()), S_OK);
        TDRSerialSettings s{};
        m->GetDefaultSerialSettings(&s);
        s.Port = sim.Port();
        s.FlowControl = 0;
        // One second for an answer. Scripts that want a time-out have to delay longer than this.
        s.TimeoutMs = 1000;
        SessionId id{};
        TSmartRef<IDRInterface> session;
        EXPECT_EQ(m->CreateSession(id, session.Put()), S_OK);
        QStringList parsed;
        EXPECT_TRUE(TDRControlSteps::Parse(steps, &parsed, nullptr));
        // Kept in a member so that the monitor lines, job lines and instrument name can be read
        // after Run has returned. The next Run replaces it, and the lines of the session before
        // are gone.
        runner = std::make_unique<TDRControlSteps>(parsed);
        runner->Start();
        sim.Start();
        return session->DirectControl(nullptr, &job, mode, &s);
    }
    QString Monitor() const { return runner->MonitorLines().join(u'\n'); }

    // Members are destroyed in reverse order: the runner first, then the loader, and the host
    // last, after the driver that was loaded with it.
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    QString settingsDir, programDir;
    std::unique_ptr<TDRControlSteps> runner;
};

} // namespace

TEST_F(ControlForm, JobListLinesAndTheInstrument)
{
    // The order of the script is the order the form must keep: a refresh reads the formats first
    // and the jobs after them.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job), 1) << "cancelled after the steps";
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_EQ(runner->JobLines().size(), 2);
    // The name column is 30 wide: FIELD1 has 6 characters and 24 blanks, the text for a missing
    // name has 17 and 13 blanks.
    EXPECT_EQ(runner->JobLines()[0], QStringLiteral("01: FIELD1") + QString(24, u' ') + "12 points, 30 measurements");
    EXPECT_EQ(runner->JobLines()[1],
              QStringLiteral("02: <*** no name ***>") + QString(13, u' ') + "0 points, 0 measurements")
        << "an entry without a name";
    EXPECT_EQ(runner->Instrument(), "OTS-9");
    EXPECT_TRUE(Monitor().contains("**** Direct control - GSI instruments ****")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** List of jobs read."));
}

TEST_F(ControlForm, DownloadIntoTheJobAndAFile)
{
    // With this option and GSI_BREVANT already in the instrument's list, the format is selected
    // without being sent. The script has no FORM/SND, and the last check confirms that none was
    // asked for.
    WriteOptions("[Options]\r\nSmartFRTUpload=Y\r\n");
    const QString file = TestHome() + QStringLiteral("/download.gsi");
    QFile::remove(file);
    host->AddAnswer(QStringLiteral("save"), file);
    const std::string p1 = PointRow("P1", "1000"), p2 = PointRow("P2", "2000");
    // The numbers in the requests come from the lists: GSI_BREVANT,4 leads to FORM/SET/4 and the
    // selected job 1 to OBSERV/1. Between the two points comes a row starting with the control
    // byte 0x0B, which is acknowledged like the others but must reach neither the file nor the
    // job.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4|OTHER,2") + JobList() +
                   Answer("c", "?") + Answer("FORM/SET/4", "GSI_BREVANT") + Answer("JOB/RCV/OBSERV/1", "?") +
                   Answer("?", QString::fromStdString(p1)) + Answer("?", "\\x0Bnoise") +
                   Answer("?", QString::fromStdString(p2)) + Answer("?", "\\x1A"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_EQ(job.Stations().size(), 1u);
    ASSERT_EQ(job.Stations()[0]->points.size(), 2u) << "the control row is neither written nor counted";
    EXPECT_EQ(ReadWholeFile(file), QByteArray::fromStdString(p1 + "\r\n" + p2 + "\r\n"));
    EXPECT_TRUE(Monitor().contains("**** Rows received: 2")) << qPrintable(Monitor());
    EXPECT_FALSE(sim.sim.Received().find("FORM/SND") != std::string::npos) << "the format was there already";
}

TEST_F(ControlForm, TheFormatFileGoesToAFreeSlotWithItsNameLineRenamed)
{
    const QString file = TestHome() + QStringLiteral("/frt.gsi");
    host->AddAnswer(QStringLiteral("save"), file);
    // Slot 7 is the entry without a name in the list below, while 3 and 9 are taken, so the file
    // has to go there.
    QString frt = Answer("c", "?") + Answer("FORM/SND/7", "?");
    // Each line waits for its "?" before the next is sent. The first eight go out as they stand in
    // the file, but the ninth, %NOTHER on disk, must arrive as %NGSI_BREVANT.
    for (const char* line : {"@t:FRT", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "%NGSI_BREVANT"})
        frt += Answer(QLatin1String(line), "?");
    frt += Answer("\\x1A", "GSI_BREVANT");
    // After the sending the formats are read once more, and the second list now shows GSI_BREVANT
    // in slot 7, the number used by FORM/SET. The job then sends \x1A at once: a download of no
    // rows still ends with S_OK.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_EXTRA,3|,7|X,9") + JobList() + frt +
                   FormatList("GSI_EXTRA,3|GSI_BREVANT,7") + Answer("c", "?") + Answer("FORM/SET/7", "GSI_BREVANT") +
                   Answer("JOB/RCV/OBSERV/1", "?") + Answer("?", "\\x1A"));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job), S_OK) << qPrintable(Monitor());
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Format GSI_BREVANT sent."));
    EXPECT_TRUE(Monitor().contains("**** Rows received: 0"));
    EXPECT_TRUE(Monitor().contains("**** The job holds no measurements."));
}

TEST_F(ControlForm, FormatFilesThatAreRefused)
{
    struct Case {
        const char* what;
        int lines;
        bool present;
        const char* monitor;
    } cases[] = {
        {"eight lines", 8, true, "**** The format file is not a valid format definition."},
        {"no file", 9, false, "**** Format file not found: "},
    };
    for (const Case& c : cases) {
        // Written anew on each pass, as the case without a file deletes it afterwards.
        WriteFrt(QStringLiteral("%NX"), c.lines);
        if (!c.present)
            QFile::remove(programDir + QStringLiteral("/ovaro.frt"));
        host->AddAnswer(QStringLiteral("save"), TestHome() + QStringLiteral("/refused.gsi"));
        // GSI_BREVANT is listed here too, but SmartFRTUpload is not set, so the format file is
        // still needed and a bad or absent one ends the download.
        TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList());
        TDRJobImp job;
        EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job), 1) << c.what;
        EXPECT_TRUE(sim.Join()) << c.what << ": " << sim.FailureText();
        EXPECT_TRUE(Monitor().contains(QLatin1String(c.monitor))) << c.what << "\n" << qPrintable(Monitor());
        // The refusal must come before a format is selected on the instrument.
        EXPECT_EQ(sim.sim.Received().find("FORM/SET"), std::string::npos) << c.what;
    }
}

TEST_F(ControlForm, RowsBeforeATimeOutStayAndAreImportedOnOk)
{
    WriteOptions("[Options]\r\nSmartFRTUpload=yes\r\n");
    const QString file = TestHome() + QStringLiteral("/cut.gsi");
    host->AddAnswer(QStringLiteral("save"), file);
    const std::string p1 = PointRow("P1", "1000");
    // The last request is taken but answered by a delay of 1500 ms, longer than the 1000 ms that
    // Run allows, so the transfer breaks after one complete row.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList() + Answer("c", "?") +
                   Answer("FORM/SET/4", "GSI_BREVANT") + Answer("JOB/RCV/OBSERV/1", "?") +
                   Answer("?", QString::fromStdString(p1)) + QStringLiteral("expect-line ?\ndelay 1500\n"));
    TDRJobImp job;
    // The extra "ok" step is needed because the form stays open after the error. Accepting it
    // imports what had arrived, hence S_OK despite the failed transfer.
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save; ok", job), S_OK);
    sim.Join();
    EXPECT_TRUE(Monitor().contains("**** The transfer ended with an error.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains(" The instrument did not answer in time."));
    EXPECT_EQ(ReadWholeFile(file), QByteArray::fromStdString(p1 + "\r\n"));
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_EQ(job.Stations()[0]->points.size(), 1u) << "the row received before the time-out";
}

TEST_F(ControlForm, APortThatCannotBeOpenedSaysWhy)
{
    // another program holds the port
    TSimThread sim(QStringLiteral("timeout 200\n"));
    // Opens the simulator's port through a channel of the test's own before the form tries to. The
    // assertion that it is open matters, since otherwise the form could get the port and the test
    // would prove nothing.
    TSmartRef<ISerialChannel> holder;
    ASSERT_EQ(brvCoreKAllocIntf(ISerialChannel::iid, holder.PutVoid()), S_OK);
    TSerialLineParams p = holder->GetLineParameters();
    p.Port = sim.Port();
    holder->SetLineParameters(p);
    int32_t res = 0;
    holder->OpenPort(&res);
    ASSERT_TRUE(holder->IsPortOpen());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job, 5), 1);
    const QStringList& lines = runner->MonitorLines();
    const qsizetype at = lines.indexOf(" The serial port cannot be opened.");
    // The message must have a line above it, or the look at at - 1 would fall outside the list.
    // The lines below are read with value(), which gives an empty string when there are none.
    ASSERT_GE(at, 1) << qPrintable(Monitor());
    EXPECT_EQ(lines[at - 1], QString(61, u'*'));
    EXPECT_TRUE(lines.value(at + 1).contains("in use")) << "the channel's reason follows: " << qPrintable(Monitor());
    EXPECT_EQ(lines.value(at + 2), QString(61, u'*'));
    EXPECT_TRUE(Monitor().contains("**** Direct control - GSI instruments ****")) << "model 5";
    // Held until the session is over, so the port is occupied during the whole attempt to open it.
    holder->ClosePort(&res);
    holder->ReleaseChannel();
    holder.Detach();
}

TEST_F(ControlForm, Model4HasItsOwnFirstLine)
{
    TSimThread sim(QStringLiteral("timeout 200\n"));
    TDRJobImp job;
    // No steps and no scripted exchange: the heading has to appear on opening the form, before
    // anything is sent.
    EXPECT_EQ(Run(sim, 0, "", job, 4), 1);
    EXPECT_EQ(runner->MonitorLines().value(0), "**** Direct control - instruments with a job memory ****");
}

TEST_F(ControlForm, DrdtoolDownloadsAJobIntoJsonAndAFile)
{
    WriteOptions("[Options]\r\nSmartFRTUpload=1\r\n");
    const QString file = TestHome() + QStringLiteral("/drdtool.gsi");
    QFile::remove(file);
    // drdtool has no test host to be given answers, so the file name for the save question comes
    // from a text file of key=value lines.
    const QString answers = WriteHomeFile("ctl-answers.txt", ("save=" + file + "\n").toUtf8());
    const std::string p1 = PointRow("P1", "1000");
    TSimThread sim(QStringLiteral("timeout 10000\n") + FormatList("GSI_BREVANT,4") + JobList() + Answer("c", "?") +
                   Answer("FORM/SET/4", "GSI_BREVANT") + Answer("JOB/RCV/OBSERV/1", "?") +
                   Answer("?", QString::fromStdString(p1)) + Answer("?", "\\x1A"));
    // Started before the tool, because the call that runs it comes back only with its exit code
    // and output.
    sim.Start();
    // The folders, port, time-out and mode that Run sets directly are passed as arguments here,
    // with the same steps as in the test of the download inside this process.
    const TProcessRun r = RunDrdtool({"--lcid", "1033", "--answers", answers, "--folder0", settingsDir, "--folder1",
                                      programDir, "control", "tsdrvOrvikB", "3", "--port", sim.sim.DevicePath(),
                                      "--timeout", "1000", "--mode", "download", "--do", "refresh; select 1; save"});
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    // Monitor lines go to the error stream and the JSON to standard output, which is why the
    // output can be parsed as it is.
    EXPECT_TRUE(r.err.contains("**** Rows received: 1")) << qPrintable(r.err);
    const QJsonArray st = QJsonDocument::fromJson(r.out).object().value("stations").toArray();
    ASSERT_EQ(st.size(), 1) << r.out.constData();
    EXPECT_EQ(st[0].toObject().value("observations").toArray().size(), 1);
    EXPECT_EQ(ReadWholeFile(file), QByteArray::fromStdString(p1 + "\r\n"));

    // An unknown step is refused with code 2 and named in the message, although the step before it
    // is valid.
    const TProcessRun bad = RunDrdtool({"control", "tsdrvOrvikB", "3", "--do", "refresh; jump"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("\"jump\" is not a step")) << qPrintable(bad.err);
}

namespace {

// The job list again after an upload or a delete, with the new job.
QString JobListAgain(const QString& extra)
{
    // An empty extra adds no exchange at all. Passing it to Answer would instead script one more
    // "?" with a blank reply, and the form would have to ask for an entry that is not there.
    return Answer("c", "?") + Answer("SET/137/1", "?") + Answer("GET/I/WI13", "*110001+00000000000OTS-9 ") +
           Answer("JOB/CONF/LIST", "FIELD1,1,12,30") + (extra.isEmpty() ? QString() : Answer("?", extra)) +
           Answer("?", "\\x1A");
}

// The opening of a GSI upload into job 1 that the instrument files as job 3.
QString UploadOpening()
{
    // The request names job 1 but the reply says NEWJOB,3. The rows must then go to COORD/3, so
    // the number from the reply counts and not the one asked for.
    return Answer("c", "?") + Answer("JOB/SET/NEWJOB/1", "NEWJOB,3") + Answer("FORM/SET/0", "GSI16") +
           Answer("JOB/SND/COORD/3", "NEWJOB,3");
}

} // namespace

TEST_F(ControlForm, UploadSessionSendsTheKnownPointsAndRereadsTheList)
{
    // The blanks around the name must be gone by the time it is sent, as the script expects
    // JOB/SET/NEWJOB/1.
    host->AddAnswer(QStringLiteral("input"), QStringLiteral(" NEWJOB "));
    TDRJobImp job;
    // One station with an observation and two known points. Two lines to send therefore means that
    // the station was left out.
    const QByteArray json = R"({"stations": [{"name": "S1", "observations": [{"name": "X", "values": {"51": 1}}]}],
        "knownPoints": [{"name": "K1", "values": {"41": 10.5, "42": 20.25, "43": 1}},
                        {"name": "K2", "values": {"41": 11.5, "42": 21.25}}]})";
    ASSERT_TRUE(JobFromJson(QJsonDocument::fromJson(json).object(), job, nullptr));
    // The two rows are only acknowledged here and their content is checked afterwards in what the
    // simulator received. The list read at the end has NEWJOB as number 3, which gives the second
    // job line.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList() + UploadOpening() +
                   QStringLiteral("expect-line *\nsend ?\\r\\n\nexpect-line *\nsend ?\\r\\n\n") + Answer("\\x1A", "?") +
                   JobListAgain("NEWJOB,3,2,0"));
    EXPECT_EQ(Run(sim, DRD_MODE_UPLOAD, "refresh; select 1; add", job), 1) << "closed without OK";
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Upload ended.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Lines to send: 2")) << "known points only, the station stays behind";
    const std::string sent = sim.sim.Received();
    // Coordinates are sent in thousandths over sixteen digits: 10.5 becomes 0000000000010500 and
    // 20.25 becomes 0000000000020250.
    EXPECT_NE(sent.find("*110000+00000000000000K1 81..00+0000000000010500 82..00+0000000000020250 "),
              std::string::npos);
    EXPECT_NE(sent.find("K2"), std::string::npos);
    ASSERT_EQ(runner->JobLines().size(), 2);
    EXPECT_TRUE(runner->JobLines()[1].startsWith("03: NEWJOB"));
}

TEST_F(ControlForm, AnUploadFromAFileSkipsEmptyLinesAndCancelsAfterARefusedRow)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("NEWJOB"));
    // Three lines, of which the second is empty and the third has blanks around its text. ROW2 is
    // thus row 3 in the messages even though it is the second row sent.
    const QString file = WriteHomeFile("upload.gsi", "ROW1\r\n\r\n  ROW2  \r\n");
    host->AddAnswer(QStringLiteral("open"), file);
    // Each row goes out trimmed and with one blank at its end. The refused ROW2 is tried a second
    // time before the form gives up. What follows, up to the new job list, is the closing of the
    // broken upload, and each request in it has to be answered in this order.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList() + UploadOpening() +
                   Answer("ROW1 ", "?") + Answer("ROW2 ", "@W127") + Answer("ROW2 ", "@W127") + Answer("c", "?") +
                   Answer("\\x1A", "?") + Answer("\\x1A", "?") + Answer("c", "?") + Answer("c", "?") +
                   JobListAgain(QString()));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; type 1; select 1; add", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Lines to send: 3")) << "the empty line is counted";
    EXPECT_TRUE(Monitor().contains("**** The instrument refused row 3.")) << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** The upload failed."));
}

TEST_F(ControlForm, ASurveyUploadIsRefusedAndSlashesInJobNamesAreAskedAgain)
{
    host->AddAnswer(QStringLiteral("msgbox"), QStringLiteral("OK"));
    // The script ends with the job list. The refusal must therefore be given as a message from the
    // host before any request to create a job, which the search for JOB/SET confirms.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList());
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; select 1; add", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_FALSE(host->Questions().empty());
    EXPECT_TRUE(host->Questions().back().question.contains("No instrument accepts the upload of a survey"));
    EXPECT_EQ(sim.sim.Received().find("JOB/SET"), std::string::npos);
}

TEST_F(ControlForm, DeleteAsksFirstAndReadsTheListAgain)
{
    // Answers the question that comes before the delete with OK, without which ERASE would not be
    // reached.
    host->AddAnswer(QStringLiteral("msgbox"), QStringLiteral("OK"));
    // The second list holds FIELD1 alone, so one job line at the end shows that the form replaced
    // its list with the one read after the erase.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList() +
                   Answer("JOB/ERASE/1", "!") + JobListAgain(QString()));
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh; select 1; delete", job), 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText() << "\n" << qPrintable(Monitor());
    EXPECT_TRUE(Monitor().contains("**** Job erased.")) << qPrintable(Monitor());
    EXPECT_EQ(runner->JobLines().size(), 1);
}

TEST_F(ControlForm, EscapeDuringAnExchangeStopsItAndTheFormStays)
{
    // The simulator takes the "c" of the job list and stays silent for 3000 ms. The exchange is
    // then still waiting when the timer, looking every 50 ms, finds it.
    TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") +
                   QStringLiteral("expect-line c\ndelay 3000\n"));
    QTimer escape;
    bool sent = false;
    // Run is blocked inside the modal form, so the key press has to come from a timer served by
    // the form's own event loop. It waits until the stop button is enabled and the monitor shows
    // that the job list is being read. The runner is touched only once a form with that button
    // exists, hence after Run has created it.
    QObject::connect(&escape, &QTimer::timeout, [&] {
        QWidget* form = QApplication::activeModalWidget();
        const auto* stop = form ? form->findChild<QWidget*>(QStringLiteral("btnStop")) : nullptr;
        if (!sent && stop && stop->isEnabled() && runner->MonitorLines().contains("**** Reading the list of jobs...")) {
            // Set before the call so that later ticks do nothing. A second reject could arrive
            // after the exchange had stopped and close the form instead.
            sent = true;
            QMetaObject::invokeMethod(form, "reject"); // what Escape and the title-bar button do
        }
    });
    escape.start(50);
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "refresh", job), 1);
    EXPECT_TRUE(sent);
    const QStringList& lines = runner->MonitorLines();
    EXPECT_TRUE(lines.contains(" Stopped by the user.")) << qPrintable(Monitor());
}

TEST_F(ControlForm, TheLogFileGetsSeparatorsWhenItExists)
{
    WriteOptions("[Options]\r\nLogFile=dialogue.log\r\n");
    const QString log = settingsDir + QStringLiteral("/dialogue.log");
    // The first session has to find no log, as the separators depend on whether the file is there.
    QFile::remove(log);
    for (int session = 0; session < 2; ++session) {
        TSimThread sim(QStringLiteral("timeout 5000\n") + FormatList("GSI_BREVANT,4") + JobList());
        TDRJobImp job;
        EXPECT_EQ(Run(sim, 0, "refresh", job), 1);
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
    const QStringList lines = QString::fromUtf8(ReadWholeFile(log)).split(u'\n');
    EXPECT_TRUE(lines.contains("-> JOB/CONF/LIST")) << "a relative name is under the settings folder";
    EXPECT_TRUE(lines.contains("<- FIELD1,1,12,30"));
    // Three in all after two sessions, and none on the first line: the session that created the
    // file wrote none.
    EXPECT_EQ(lines.count(QString(68, u'-')), 3) << "three separators before the second session";
    EXPECT_NE(lines.indexOf(QString(68, u'-')), 0);
}

namespace {

// Builds a reply as "!", the identifier, the code with its high byte first and then the payload.
// Carriage returns inside it are replaced by DD 02 because CR LF ends the line. This covers the
// header too: code 0x0D00 goes out as DD 02 00.
std::string Packet(uint8_t id, uint16_t code, const std::string& payload)
{
    std::string p = std::string("!") + char(id) + char(code >> 8) + char(code & 0xFF) + payload;
    std::string line;
    for (char c : p)
        line += c == '\r' ? std::string("\xDD\x02") : std::string(1, c);
    return line + "\r\n";
}

// A GeoCOM instrument with the jobs JOB1.GSI and JOB2.GSI; JOB1 comes in the chunks given.
struct TGeoComInstrument {
    // Served one per read request, in order. Their borders need not fall on row ends.
    std::vector<std::string> chunks;
    size_t listed = 0, sent = 0;
    std::string written; // file data received
    std::string partial; // a checksummed packet whose data held LF bytes, which end lines here
    // Answers one received line. An incomplete checksummed packet is put aside and gets an empty
    // reply until the rest has come. Two plain text requests are answered as text, and everything
    // else must parse as a binary packet or gets @W127. The packet's code then picks the reply.
    std::string operator()(const std::string& got)
    {
        // The line splitting removed the LF that was data, so it is put back between the two parts
        // before the packet is tried again.
        const std::string line = partial.empty() ? got : partial + "\n" + got;
        partial.clear();
        if (line.size() > 1 && line[0] == '!' && (line[1] & 0x40)) {
            TGeoComParsed whole;
            if (!TGeoCOM::ParseBinaryPacket(reinterpret_cast<const uint8_t*>(line.data()), line.size(), true, whole)) {
                partial = line;
                return {};
            }
        }
        if (line.empty())
            return {};
        if (line == "%R1Q,0:")
            return "%R1P,0,0:0\r\n";
        // Echoes the text between the ninth character and the closing colon: "%R1Q,113,5:" is
        // answered with "%R1P,0,5:0,1".
        if (line.rfind("%R1Q,113,", 0) == 0)
            return "%R1P,0," + line.substr(9, line.size() - 10) + ":0,1\r\n";
        TGeoComParsed p;
        if (!TGeoCOM::ParseBinaryPacket(reinterpret_cast<const uint8_t*>(line.data()), line.size(), true, p))
            return "@W127";
        // The low three bits are sent back in the reply, leaving out flags such as the checksum
        // bit 0x40.
        const uint8_t id = p.Identifier & 0x07;
        switch (p.Code) {
        case 115:
        case 0:
        case 7013:
        case 7008:
            return "@";
        case 7015:
            return Packet(id, 0, std::string(4, '\0'));
        case 7011:
            // The first listing request restarts the count and then shares the code of the next
            // one. Calls one and two give JOB1 and JOB2, and the third gets code 0x0D00 for the
            // end of the list.
            listed = 0;
            [[fallthrough]];
        case 7012:
            return ++listed <= 2 ? Packet(id, 0, "JOB" + std::to_string(listed) + '\0' + "GSI" + '\0')
                                 : Packet(id, 0x0D00, {});
        case 7018:
            // The length is given because the text starts with NUL bytes, at which a plain literal
            // would end.
            return Packet(id, 0, std::string("\0\0\0\x05", 4));
        case 7027: {
            // Once the chunks are used up, the code 0x0F54 without data tells the reader that the
            // file is finished.
            if (sent >= chunks.size())
                return Packet(id, 0x0F54, {});
            const std::string& c = chunks[sent++];
            // The chunk's length comes first in two bytes, high byte first, then two zero bytes,
            // then the data: 20 bytes of data start with 00 14.
            return Packet(id, 0,
                          std::string(1, char(c.size() >> 8)) + char(c.size() & 0xFF) + std::string(2, '\0') + c);
        }
        case 7017: {
            // Bytes 9 and 10 hold the length of the data, high byte first, and the data starts at
            // byte 13. 00 0A there means that ten bytes are appended.
            const size_t n = size_t((p.Packet.Bytes[9] << 8) | p.Packet.Bytes[10]);
            written.append(reinterpret_cast<const char*>(p.Packet.Bytes) + 13, n);
            return Packet(id, 0, {});
        }
        default:
            return Packet(id, 0, {});
        }
    }
};

} // namespace

TEST_F(ControlForm, GeoComListAndDownloadJoinRowsCutAtTheirCarriageReturn)
{
    host->AddAnswer(QStringLiteral("save"), TestHome() + QStringLiteral("/geocom.gsi"));
    // Shared, because the handler is copied into each of the sixty replies and all copies must
    // work on the same counters and chunks.
    auto instrument = std::make_shared<TGeoComInstrument>();
    const std::string p1 = PointRow("P1", "1000"), p2 = PointRow("P2", "2000");
    // The first chunk ends after CR with no LF, and the second row is cut after 20 bytes, inside
    // its padded name. The file must still hold two whole rows with CR LF each, neither joined
    // together nor parted by an empty row.
    instrument->chunks = {p1 + "\r", p2.substr(0, 20), p2.substr(20) + "\r\n"};
    TSimThread sim;
    for (int i = 0; i < 60; ++i)
        sim.sim.AddReply([instrument](const std::string& line) { return (*instrument)(line); }, 3000);
    TDRJobImp job;
    EXPECT_EQ(Run(sim, DRD_MODE_DOWNLOAD, "refresh; select 1; save", job, 15), S_OK) << qPrintable(Monitor());
    // Name and padding fill the same 30 columns as before, 8 and 22, but no point or measurement
    // counts follow.
    EXPECT_EQ(runner->JobLines().value(0), QStringLiteral("01: JOB1.GSI") + QString(22, u' '));
    EXPECT_EQ(runner->Instrument(), "<Orvik GeoCOM compatible>");
    EXPECT_TRUE(Monitor().contains("**** Rows received: 2")) << qPrintable(Monitor());
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_EQ(job.Stations()[0]->points.size(), 2u);
    EXPECT_EQ(ReadWholeFile(TestHome() + QStringLiteral("/geocom.gsi")),
              QByteArray::fromStdString(p1 + "\r\n" + p2 + "\r\n"));
}

TEST_F(ControlForm, GeoComUploadSendsTheFileInPacketsUnderAnUpperCaseName)
{
    // The blanks go, the extension is replaced and the letters are raised: "  newjob.txt " must
    // reach the instrument as NEWJOB.GSI.
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("  newjob.txt "));
    const QString file = WriteHomeFile("geo-upload.gsi", "ROW1\r\n\r\n  ROW2\r\n");
    host->AddAnswer(QStringLiteral("open"), file);
    auto instrument = std::make_shared<TGeoComInstrument>();
    TSimThread sim;
    for (int i = 0; i < 60; ++i)
        sim.sim.AddReply([instrument](const std::string& line) { return (*instrument)(line); }, 3000);
    TDRJobImp job;
    EXPECT_EQ(Run(sim, 0, "type 1; add", job, 15), 1);
    EXPECT_TRUE(Monitor().contains("**** Upload ended.")) << qPrintable(Monitor());
    // Rows are trimmed and get one blank before CR LF, while the empty line is sent as a bare CR
    // LF and not left out as in the upload line by line.
    EXPECT_EQ(instrument->written, "ROW1 \r\n\r\nROW2 \r\n");
    EXPECT_NE(sim.sim.Received().find("A:\\GSI\\NEWJOB.GSI"), std::string::npos);
}
