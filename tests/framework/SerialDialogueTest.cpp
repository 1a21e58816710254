// The serial dialogue against a simulated instrument: lines, time-outs, requests, faults.
// Short time-outs keep every case well under a second or two; none can hang.

#include "drivers/framework/SerialDialogue.h"
#include "tests/support/SimThread.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

TSerialDialogueOptions PardelOptions()
{
    TSerialDialogueOptions o;
    o.ReadsPerTick = 1;
    // With this off, the expected text is compared literally: "*any*" no longer accepts every
    // answer, and "@W127" is an ordinary reply that can be the expected one.
    o.InstrumentReplies = false;
    o.SendPumpText = u"TPardelControlForm::SendString()";
    o.RequestPumpText = u"TPardelControlForm::SerialRequestEx()";
    return o;
}

// A dialogue connected to the simulator's port.
struct TLink {
    // Connects in the constructor, so a test has an open line as soon as the link exists. The
    // simulator may be started before or after, since only its port number is needed here.
    explicit TLink(TSimThread& sim, uint32_t timeoutMs = 1000, const TSerialDialogueOptions& options = {},
                   uint16_t flow = 0)
    {
        brvCoreKAllocIntf(ISerialChannel::iid, channel.PutVoid());
        dialogue = std::make_unique<TSerialDialogue>(channel.Get(), options);
        dialogue->SetTimeoutMs(timeoutMs);
        const uint16_t port = sim.Port();
        EXPECT_EQ(dialogue->Connect([&](ISerialChannel* c) {
            // Starts from the channel's current parameters and changes three of them, so the
            // others keep their values.
            TSerialLineParams p = c->GetLineParameters();
            p.Port = port;
            p.BaudRate = 19200;
            p.FlowControl = flow;
            c->SetLineParameters(p);
        }),
                  1);
    }
    ~TLink()
    {
        // The order matters: the dialogue works on the channel, so it disconnects and goes first.
        // ReleaseChannel then gives the channel up, and Detach makes the smart reference forget
        // it, so that it is not released a second time.
        dialogue->Disconnect();
        dialogue.reset();
        channel->ReleaseChannel();
        channel.Detach();
    }
    TSerialDialogue* operator->() { return dialogue.get(); }
    TSmartRef<ISerialChannel> channel;
    std::unique_ptr<TSerialDialogue> dialogue;
};

Ms Since(Clock::time_point t)
{
    // The cast cuts to whole milliseconds, so 299.9 ms counts as 299; the lower bounds in the
    // tests leave room for that.
    return std::chrono::duration_cast<Ms>(Clock::now() - t);
}

} // namespace

TEST(SerialDialogue, LineEndsOfTheReply)
{
    // The doubled backslashes keep the line ends as escapes in the simulator's script, where a
    // real line feed separates two steps.
    for (const char* end : {"\\r\\n", "\\r", "\\n", "\\n\\r"}) {
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\nsend ?%1\nexpect-line c\nsend !\\r\\n\n")
                           .arg(QLatin1String(end)));
        sim.Start();
        TLink link(sim);
        std::string reply;
        EXPECT_EQ(link->SerialRequestEx("c", true, &reply), SR_OK) << end;
        EXPECT_EQ(reply, "?") << end;
        // Nothing of the line end is left to make an empty line of the next answer.
        EXPECT_EQ(link->SerialRequestEx("c", false, &reply), SR_OK) << end;
        EXPECT_EQ(reply, "!") << end;
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

TEST(SerialDialogue, AnEmptyLineEmptiesTheReplyAndTheRequestWaitsOn)
{
    // The first \r ends the line "?", and the second makes an empty line, as \r\r is not one line
    // end. The empty line wipes the "?", so the request goes on waiting through the 300 ms pause
    // and returns "!".
    TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\nsend ?\\r\\r\ndelay 300\nsend !\\r\\n\n"));
    sim.Start();
    TLink link(sim, 2000);
    std::string reply;
    EXPECT_EQ(link->SerialRequestEx("c", true, &reply), SR_OK);
    EXPECT_EQ(reply, "!");
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
}

TEST(SerialDialogue, TwoLinesInOneReadGiveTheLast)
{
    TSimThread sim(QStringLiteral("timeout 2000\nexpect-line JOB/LIST\nsend first\\r\\nsecond\\r\\n\n"));
    sim.Start();
    std::vector<std::pair<bool, std::string>> log;
    TLink link(sim);
    // The log gets every line, while the reply keeps only the last one. Sent text is logged with
    // the \r\n that the request added to the command, received lines without their line end.
    link->SetLineLog([&](bool sent, const std::string& text) { log.emplace_back(sent, text); });
    std::string reply;
    EXPECT_EQ(link->SerialRequestEx("JOB/LIST", true, &reply), SR_OK);
    EXPECT_EQ(reply, "second");
    ASSERT_TRUE(sim.Join()) << sim.FailureText();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], std::make_pair(true, std::string("JOB/LIST\r\n")));
    EXPECT_EQ(log[1], std::make_pair(false, std::string("first")));
    EXPECT_EQ(log[2], std::make_pair(false, std::string("second")));
}

TEST(SerialDialogue, SilenceTimeoutCountsFromTheLastByte)
{
    // Three bytes 150 ms apart keep the request alive; it ends 300 ms after the last.
    TSimThread sim(
        QStringLiteral("timeout 2000\nexpect-line c\ndelay 150\nsend x\ndelay 150\nsend x\ndelay 150\nsend x\n"));
    sim.Start();
    TLink link(sim, 300);
    const auto start = Clock::now();
    std::string reply = "kept";
    EXPECT_EQ(link->SerialRequestEx("c", true, &reply), SR_TIMEOUT);
    // 450 ms of bytes and 300 ms of silence make 750 ms, and 700 leaves a margin. A time-out
    // counted from the request's start would end near 300 ms.
    EXPECT_GE(Since(start), Ms(700));
    EXPECT_LT(Since(start), Ms(2500));
    // A request that times out leaves the caller's reply alone; the unfinished line stays in the
    // pending text.
    EXPECT_EQ(reply, "kept");
    EXPECT_TRUE(link->TimeoutFlag());
    EXPECT_EQ(link->PendingText(), "xxx");
    EXPECT_TRUE(sim.Join()) << sim.FailureText();

    // The override stands in for the settings' time-out.
    link->SetTimeoutOverride(600);
    // The flag is still set from the first request and stays so until the time-out restarts, so it
    // is cleared before a second wait is measured.
    link->ResetTimeout();
    const auto again = Clock::now();
    EXPECT_EQ(link->SerialRequestEx("c", true, &reply), SR_TIMEOUT);
    // The settings still say 300 ms, so a wait of at least 550 ms can only come from the override
    // of 600.
    EXPECT_GE(Since(again), Ms(550));
    EXPECT_LT(Since(again), Ms(2500));
}

TEST(SerialDialogue, StopEndsTheRequestKeepingWhatCame)
{
    TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\nsend partial\ndelay 3000\n"));
    sim.Start();
    TLink link(sim, 5000);
    // The timer belongs to this thread and fires only while its events are processed, so the test
    // also proves that a waiting request keeps them running. 300 ms gives "partial" time to arrive
    // first.
    QTimer::singleShot(300, [&] { link->SetStop(true); });
    const auto start = Clock::now();
    std::string reply;
    EXPECT_EQ(link->SerialRequestEx("c", true, &reply), SR_STOPPED);
    // Far below the time-out of 5000 ms, so it was the stop that ended the wait.
    EXPECT_LT(Since(start), Ms(2000));
    EXPECT_EQ(link->PendingText(), "partial");
    // Stopped, nothing more goes out.
    EXPECT_FALSE(link->SendString("x\r\n", false));
}

TEST(SerialDialogue, InstrumentRepliesAgainstExactReplies)
{
    // With instrument replies on, "@W127" is an error whatever was expected, even "*any*", while
    // "1234" satisfies "*any*". In both modes the comparison is exact: "? " with its trailing
    // blank is not "?".
    const struct {
        bool instrument;
        const char* reply;
        const char* expected;
        int32_t result;
    } table[] = {
        {true, "@W127", "?", SR_ERROR}, {true, "@W127", "*any*", SR_ERROR}, {true, "1234", "*any*", SR_OK},
        {true, "?", "?", SR_OK},        {true, "? ", "?", SR_ERROR},        {false, "?", "?", SR_OK},
        {false, "? ", "?", SR_ERROR},   {false, "1234", "*any*", SR_ERROR}, {false, "@W127", "@W127", SR_OK},
    };
    for (const auto& row : table) {
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\nsend %1\\r\\n\n").arg(QLatin1String(row.reply)));
        sim.Start();
        TLink link(sim, 1000, row.instrument ? TSerialDialogueOptions{} : PardelOptions());
        EXPECT_EQ(link->SerialRequest("c", true, row.expected), row.result) << row.reply << " " << row.expected;
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

TEST(SerialDialogue, LineFaults)
{
    // The fault applies to the "?\r\n" sent after it, with bytes counted from 0: dropping 1 and 2
    // loses the \r and the \n, and garbling byte 0 to hexadecimal 21 turns "?" into "!".
    const struct {
        const char* fault;
        int32_t result;
    } table[] = {
        {"drop 1,2", SR_TIMEOUT},  // the line end is lost: silence
        {"garble 0=21", SR_ERROR}, // "!" is not the "?" expected
        {"split 3 100", SR_OK},    // pieces of one line are one line
    };
    for (const auto& row : table) {
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\n%1\nsend ?\\r\\n\n").arg(QLatin1String(row.fault)));
        sim.Start();
        TLink link(sim, 400);
        EXPECT_EQ(link->SerialRequest("c", true, "?"), row.result) << row.fault;
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

TEST(SerialDialogue, OutputHeldByXoffTimesOut)
{
    TSimThread sim(QStringLiteral("send \\x13\ndelay 3000\n"));
    // The link connects with flow control on before the simulator starts, so the XOFF meets a
    // channel that already obeys it.
    TLink link(sim, 300, {}, 1);
    sim.Start();
    // Wait until the XOFF is in: it takes no place in the input.
    const auto start = Clock::now();
    // The pending text stays empty when the XOFF is swallowed as it should be, so this normally
    // polls for the full 200 ms; a byte that slipped into the input would end it early.
    while (link->PendingText().empty() && Since(start) < Ms(200))
        link->PollChannel();
    const auto sent = Clock::now();
    // The command cannot leave while output is held, so the same time-out that covers a silent
    // instrument has to end the request.
    EXPECT_EQ(link->SerialRequestEx("c", true, nullptr), SR_TIMEOUT);
    EXPECT_GE(Since(sent), Ms(250));
    EXPECT_LT(Since(sent), Ms(2000));
    // The final drain of an upload ends the same way.
    link->ResetTimeout();
    EXPECT_EQ(link->DrainOutput(50, u"UploadFrom"), SR_TIMEOUT);
}

TEST(SerialDialogue, RetryAndWakeUpNeverHang)
{
    {
        // A garbled first answer, a good second one.
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\nsend !\\r\\n\nexpect-line c\nsend ?\\r\\n\n"));
        sim.Start();
        TLink link(sim, 1000);
        // WakeUp sends "c" by itself and wants "?". The "!" makes it send once more, which is why
        // the script expects the line twice.
        EXPECT_EQ(link->WakeUp(700), SR_OK);
        // The time given to WakeUp serves as an override during the call only; 0 afterwards means
        // that the settings' time-out counts again.
        EXPECT_EQ(link->TimeoutOverride(), 0u);
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
    {
        // No answer: the retry after a time-out fails at once, since nothing came meanwhile.
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line c\ndelay 2000\n"));
        sim.Start();
        TLink link(sim, 5000);
        const auto start = Clock::now();
        // The settings allow 5000 ms, so ending within a second shows both that the 300 ms applied
        // and that the retry added no second wait.
        EXPECT_EQ(link->WakeUp(300), SR_TIMEOUT);
        EXPECT_LT(Since(start), Ms(1000));
        EXPECT_EQ(link->TimeoutOverride(), 0u);
    }
}

TEST(SerialDialogue, EndlessNoiseIsAnError)
{
    TSimThread sim;
    TInstSimStep expect;
    expect.kind = TInstSimStep::ExpectLine;
    expect.text = "c";
    sim.sim.AddStep(expect);
    TInstSimStep noise;
    noise.kind = TInstSimStep::Send;
    // 70000 bytes without a line end exceed the 65536 of 64 KiB. Arriving bytes keep restarting
    // the silence time-out, so it takes the size limit to end such a request.
    noise.text = std::string(70000, '\xFE');
    sim.sim.AddStep(noise);
    sim.Start();
    TLink link(sim, 2000);
    const auto start = Clock::now();
    EXPECT_EQ(link->SerialRequestEx("c", true, nullptr), SR_ERROR);
    EXPECT_LT(Since(start), Ms(3000));
    EXPECT_NE(link->FailureReason().find("64 KiB"), std::string::npos);
}

TEST(SerialDialogue, FailedWritesAndVanishedDevicesAreErrors)
{
    // Held by pointer so that the device can vanish while the link to it is still open.
    auto sim = std::make_unique<TSimThread>();
    TLink link(*sim, 1000);
    sim.reset();
    const auto start = Clock::now();
    EXPECT_EQ(link->SerialRequestEx("c", true, nullptr), SR_ERROR);
    // Below the time-out of 1000 ms: the lost device itself must end the request, not the silence
    // after it.
    EXPECT_LT(Since(start), Ms(1000));
    EXPECT_NE(link->FailureReason().find("went away"), std::string::npos) << link->FailureReason();
}

TEST(SerialDialogue, ByteModeWaitsForAWholeAnswer)
{
    TSimThread sim(QStringLiteral("timeout 2000\nexpect \\n%R1Q,0:\\r\\n\nsplit 2 100\nsend %R1P,0,0:0\\r\\n\n"));
    sim.Start();
    TLink link(sim, 1000);
    std::string answer;
    int answers = 0;
    // The callbacks take bytes, tell whether the answer is whole, clear it, and count finished
    // answers. The size test has to come first: with fewer than two bytes, size() - 2 wraps round
    // and compare throws.
    link->SetByteMode({[&](const uint8_t* b, size_t n) { answer.append(reinterpret_cast<const char*>(b), n); },
                       [&] { return answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\r\n") == 0; },
                       [&] { answer.clear(); }, [&] { ++answers; }});
    // The dialogue calls this to send the request. The result starts at -1, so a write that never
    // sets it counts as failed.
    const auto send = [&] {
        const std::string req = "\n%R1Q,0:\r\n";
        int32_t res = -1;
        link.channel->WriteBytes(&res, reinterpret_cast<const uint8_t*>(req.data()), uint16_t(req.size()));
        return res == 0;
    };
    EXPECT_EQ(link->RequestBytes(true, send), SR_OK);
    EXPECT_EQ(answer, "%R1P,0,0:0\r\n");
    // The answer arrives in pieces, yet it is reported once, when its \r\n is in.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(sim.Join()) << sim.FailureText();
}

TEST(SerialDialogue, APromptCharacterEndsTheWaitWhereverItStands)
{
    // The prompt itself appears in none of the texts. In the first case \n\r before it counts as
    // one line end; as two it would add an empty line.
    struct Case {
        const char* what;
        const char* sent; // what the instrument sends after the command
        std::vector<std::string> lines;
        std::string pending; // the line being assembled when the prompt came
        std::string after;   // the line that the rest makes on the next poll
    } cases[] = {
        {"lines, then the prompt", "1234\\r\\n50=A\\n\\r>", {"1234", "50=A"}, "", ""},
        {"the prompt inside a line", "50=A\\r\\n7=12>34\\r\\n", {"50=A"}, "7=12", "34"},
        {"the prompt alone", ">", {}, "", ""},
    };
    for (const Case& c : cases) {
        TSimThread sim(QStringLiteral("timeout 2000\nexpect-line OMC\nsend %1\ndelay 300\n").arg(c.sent));
        sim.Start();
        TLink link(sim, 1000, PardelOptions());
        std::vector<std::string> lines;
        link->SetLineLog([&](bool sent, const std::string& line) {
            // The log also reports the command going out, which is not part of the answer.
            if (!sent)
                lines.push_back(line);
        });
        // Armed before the command goes out, since the prompt may arrive while SendString is still
        // at work.
        link->ExpectChar('>');
        ASSERT_TRUE(link->SendString("OMC\r\n", false)) << c.what;
        EXPECT_EQ(link->WaitForChar('>', u"test"), SR_OK) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        // Taking the text before the prompt out of the line being assembled leaves the rest to
        // form a line of its own: "34", not "7=1234".
        EXPECT_EQ(link->TakePartialLine(), c.pending) << c.what;
        const auto start = Clock::now();
        while (Since(start) < Ms(200))
            link->PollChannel();
        if (!c.after.empty()) {
            // Calling back() on an empty vector is undefined, so a missing line has to stop the
            // test here.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.after) << c.what << ": the rest is cut on the next poll";
        }
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

TEST(SerialDialogue, APromptWaitEndsOnSilenceStopAndArmedEarly)
{
    {
        // lines without the prompt keep the wait going; silence ends it after the time-out
        TSimThread sim(QStringLiteral("timeout 3000\nexpect-line LM=X\nsend stray\\r\\n\ndelay 900\n"));
        sim.Start();
        TLink link(sim, 400, PardelOptions());
        link->ExpectChar('*');
        ASSERT_TRUE(link->SendString("LM=X\r\n", false));
        const auto start = Clock::now();
        EXPECT_EQ(link->WaitForChar('*', u"test"), SR_TIMEOUT);
        // The clock starts after the command is sent and "stray" can only prolong the wait, so
        // less than the full 400 ms would mean that the line had ended it.
        EXPECT_GE(Since(start), Ms(400));
        EXPECT_LT(Since(start), Ms(900));
        EXPECT_TRUE(link->TimeoutFlag());
        EXPECT_EQ(link->WaitForChar('*', u"test"), SR_TIMEOUT) << "the flag stays until the time-out restarts";
        sim.Join();
    }
    {
        TSimThread sim(QStringLiteral("timeout 3000\nexpect-line M\ndelay 600\n"));
        sim.Start();
        TLink link(sim, 2000, PardelOptions());
        ASSERT_TRUE(link->SendString("M\r\n", false));
        QTimer::singleShot(100, [&] { link->SetStop(true); });
        // Nothing was armed with ExpectChar here; the wait must still notice the stop, long before
        // its 2000 ms are over.
        EXPECT_EQ(link->WaitForChar('>', u"test"), SR_STOPPED);
        sim.Join();
    }
    {
        // the prompt came while the command was still draining: the armed wait has seen it
        TSimThread sim(QStringLiteral("timeout 3000\nexpect-line OIC\nsend 15=A\\r\\n>\ndelay 300\n"));
        sim.Start();
        TLink link(sim, 1000, PardelOptions());
        link->ExpectChar('>');
        ASSERT_TRUE(link->SendString("OIC\r\n", false));
        const auto start = Clock::now();
        // Takes the prompt in before anyone waits for it; the 500 ms limit keeps a lost prompt
        // from hanging the test. WaitForChar must then succeed on what was already seen, as no
        // second prompt follows.
        while (!link->CharSeen() && Since(start) < Ms(500))
            link->PollChannel();
        EXPECT_TRUE(link->CharSeen());
        EXPECT_EQ(link->WaitForChar('>', u"test"), SR_OK);
        EXPECT_FALSE(link->CharSeen()) << "cleared for the next wait";
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}
