// The simulated instrument: its script language, how it judges what comes, the faults it
// plays, and the program's output and exit codes.

#include "platform/com/SmartRef.h"
#include "platform/core/SerialChannel.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A client on the simulator's device, raw 8N1.
struct TClient {
    // res starts at -1, so a call that never sets it fails the check. The line parameters are set
    // before the port is opened.
    explicit TClient(uint16_t port)
    {
        brvCoreKAllocIntf(ISerialChannel::iid, c.PutVoid());
        TSerialLineParams p;
        p.Port = port;
        p.BaudRate = 9600;
        c->SetLineParameters(p);
        int32_t res = -1;
        c->OpenPort(&res);
        EXPECT_EQ(res, 0);
    }
    ~TClient()
    {
        c->ReleaseChannel();
        c.Detach();
    }
    void Send(const char16_t* text)
    {
        int32_t res = -1;
        c->SendText(&res, text);
        EXPECT_EQ(res, 0);
    }
    // What comes within the bound (stops early once want bytes came).
    std::string Read(size_t want, int boundMs = 2000)
    {
        std::string got;
        const auto end = Clock::now() + std::chrono::milliseconds(boundMs);
        // Each read is appended whole, so the result can be longer than want. Bytes that arrive
        // after want is reached are not seen.
        while (got.size() < want && Clock::now() < end) {
            uint8_t buf[512];
            uint16_t n = 0;
            int32_t res = 0;
            c->ReadWaiting(&res, buf, sizeof buf, 50, &n);
            got.append(reinterpret_cast<char*>(buf), n);
        }
        return got;
    }
    TSmartRef<ISerialChannel> c;
};

} // namespace

TEST(InstSimScript, BadScriptsNameTheirLine)
{
    const struct {
        const char* script;
        int line;
        const char* reason;
    } table[] = {
        {"# comment\n\nfrobnicate 1\n", 3, "unknown step"},
        {"timeout\n", 1, "milliseconds"},
        {"timeout 0\n", 1, "milliseconds"},
        {"delay -5\n", 1, "milliseconds"},
        {"send\n", 1, "needs a text"},
        {"expect\n", 1, "needs a text"},
        {"send a\\qb\n", 1, "unknown escape"},
        {"send \\x4\n", 1, "two hex digits"},
        {"send \\xZZ\n", 1, "two hex digits"},
        {"send ab\\\n", 1, "lone"},
        {"drop 3,1\nsend abcd\n", 1, "drop"},
        {"drop 1\nsend abcd\n", 1, "drop"},
        {"garble 1=1FF\nsend abcd\n", 1, "garble"},
        {"split 0 10\nsend abcd\n", 1, "split"},
        {"send a\ngarble 1=41\n", 2, "no send follows"},
    };
    for (const auto& row : table) {
        TInstSim sim;
        int line = 0;
        QString why;
        EXPECT_FALSE(sim.AddScript(QString::fromUtf8(row.script), &line, &why)) << row.script;
        EXPECT_EQ(line, row.line) << row.script;
        EXPECT_TRUE(why.contains(QLatin1String(row.reason))) << row.script << " -> " << why.toStdString();
    }
    std::string bytes;
    QString why;
    ASSERT_TRUE(TInstSim::DecodeText(QStringLiteral("a\\r\\n\\t\\\\\\x00\\xfF"), &bytes, &why));
    // The length is given because the NUL would otherwise end the literal. EscapeText writes hex
    // in capitals, so \xfF comes back as \xFF: the same byte, but not the same text.
    EXPECT_EQ(bytes, std::string("a\r\n\t\\\0\xFF", 7));
    EXPECT_EQ(TInstSim::EscapeText(bytes), "a\\r\\n\\t\\\\\\x00\\xFF");
}

// The text reported is what the failing step had before it: in the second row the c line is
// already used up, and GET/M/WI11 fails because expect-line compares the whole line, not its
// beginning. In the third row c came without a line end, so the step waits out its 200 ms and
// reports the unfinished text.
TEST(InstSimRun, MismatchesAndSilenceFailAtTheirStep)
{
    const struct {
        const char* script;
        const char16_t* client;
        int line;
        std::string came;
    } table[] = {
        {"timeout 1000\nexpect abc\n", u"abd", 2, "abd"},
        {"timeout 1000\nexpect-line c\nexpect-line GET/M/WI\n", u"c\r\nGET/M/WI11\r\n", 3, "GET/M/WI11"},
        {"timeout 200\nexpect-line c\n", u"c", 2, "c"},
        {"timeout 200\nexpect x\n", u"", 2, ""},
    };
    for (const auto& row : table) {
        TSimThread sim(QString::fromUtf8(row.script));
        sim.Start();
        TClient client(sim.Port());
        client.Send(row.client);
        const auto start = Clock::now();
        EXPECT_FALSE(sim.Join()) << row.script;
        // The longest timeout in the table is 1000 ms, so the failure must be out well within two
        // seconds.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(sim.sim.Failure().line, row.line) << row.script;
        EXPECT_EQ(sim.sim.Failure().came, row.came) << row.script;
    }
}

// CR LF has to count as one line end: taken as two, it would put an empty line before "two" and
// fail the second step. The star takes "whatever", the bare expect-line takes the empty line, and
// END is matched without any line end.
TEST(InstSimRun, LinesEndInEveryWayAndAnyLineMatchesStar)
{
    TSimThread sim(QStringLiteral("timeout 2000\nexpect-line one\nexpect-line two\nexpect-line three\n"
                                  "expect-line *\nexpect-line\nexpect END\n"));
    sim.Start();
    TClient client(sim.Port());
    client.Send(u"one\r\ntwo\rthree\nwhatever\r\n\nEND");
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    EXPECT_EQ(sim.sim.Received(), "one\r\ntwo\rthree\nwhatever\r\n\nEND");
}

// The bytes sent are ? CR LF X, at positions 0 to 3. Positions refer to the text as the script
// gives it: after drop 0,0 the X is still at 3, so drop 3,3 removes it too. 21 is hex for the
// exclamation mark, and split 4 falls at the end of the text, so the client still gets all of it.
TEST(InstSimRun, FaultsAreWhatTheClientSees)
{
    const struct {
        const char* fault;
        std::string seen;
    } table[] = {
        {"drop 1,2", "?X"},        {"drop 0,0\ndrop 3,3", "\r\n"},
        {"garble 0=21", "!\r\nX"}, {"garble 9=21", "?\r\nX"}, // past the end: nothing to garble
        {"split 4 50", "?\r\nX"},
    };
    for (const auto& row : table) {
        TSimThread sim(
            QStringLiteral("timeout 2000\nexpect-line c\n%1\nsend ?\\r\\nX\n").arg(QLatin1String(row.fault)));
        sim.Start();
        TClient client(sim.Port());
        client.Send(u"c\r\n");
        EXPECT_EQ(client.Read(row.seen.size()), row.seen) << row.fault;
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

// The callback gets the line without its end and adds its own, so the answer is 5 + 10 + 2 = 17
// bytes. The transcript marks received text with <- and sent text with ->, both escaped.
TEST(InstSimRun, ClientsComeAndGoAndComputedRepliesAnswer)
{
    TSimThread sim(QStringLiteral("timeout 3000\nexpect-line first\n"));
    sim.sim.AddReply([](const std::string& line) { return "echo:" + line + "\r\n"; });
    sim.Start();
    {
        TClient first(sim.Port());
        first.Send(u"first\r\n");
        // Gives the simulator time to take the line in before the client closes the port.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    TClient second(sim.Port());
    second.Send(u"GET/I/WI11\r\n");
    EXPECT_EQ(second.Read(17), "echo:GET/I/WI11\r\n");
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
    const std::string transcript = sim.sim.Transcript();
    EXPECT_NE(transcript.find("<- first\\r\\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("-> echo:GET/I/WI11\\r\\n"), std::string::npos) << transcript;
}

// Exit code 0 means the script ran through, 1 that a step failed, 2 that the script was not
// accepted. In the last case no device is announced, so the test opens no client.
TEST(InstSimProgram, PrintsItsDeviceAndExitsByTheScript)
{
    const QString program = TestBinDir() + QStringLiteral("/instsim");
    const struct {
        const char* script;
        bool client;
        int code;
        const char* err;
    } table[] = {
        {"timeout 2000\nexpect-line c\nsend ?\\r\\n\n", true, 0, ""},
        {"timeout 300\n\nexpect-line GET\n", true, 1, ":3: expect-line GET"},
        {"sned x\n", false, 2, ":1: unknown step"},
    };
    for (const auto& row : table) {
        const QString script = WriteHomeFile(QStringLiteral("probe.txt"), row.script);
        const QString transcript = TestHome() + QStringLiteral("/transcript.txt");
        // Removed for each row, so that a transcript left by the row before can't satisfy the
        // check at the end.
        QFile::remove(transcript);
        QProcess p;
        p.start(program, {script, QStringLiteral("--transcript"), transcript});
        ASSERT_TRUE(p.waitForStarted(5000));
        if (row.client) {
            ASSERT_TRUE(p.waitForReadyRead(5000));
            const QStringList first = QString::fromUtf8(p.readLine()).trimmed().split(u' ');
            ASSERT_EQ(first.size(), 2);
            EXPECT_TRUE(first[0].startsWith(QLatin1String("/dev/pts/")));
            // "/dev/pts/" has 9 characters, so mid(9) is the terminal's number: /dev/pts/5 goes
            // with port 1005.
            EXPECT_EQ(first[1].toUInt(), 1000 + first[0].mid(9).toUInt());
            TClient client(static_cast<uint16_t>(first[1].toUInt()));
            client.Send(u"c\r\n");
            if (row.code == 0) {
                EXPECT_EQ(client.Read(3), "?\r\n");
            }
            // Waited for inside the client's scope, so the port stays open until the program has
            // ended.
            ASSERT_TRUE(p.waitForFinished(5000));
        } else {
            ASSERT_TRUE(p.waitForFinished(5000));
            EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        }
        EXPECT_EQ(p.exitCode(), row.code) << row.script;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(row.err))) << err.toStdString();
        if (row.code == 1) {
            EXPECT_TRUE(err.contains(QLatin1String("came: \"c\""))) << err.toStdString();
        }
        if (row.client) {
            EXPECT_TRUE(ReadWholeFile(transcript).contains("<- c\\r\\n"));
        }
    }
}
