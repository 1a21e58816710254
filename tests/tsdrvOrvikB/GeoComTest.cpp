// The GeoCOM codec's bytes: requests, escaping, checksums, transaction ids, answer checks, and
// the reply readers on well-formed and malformed packets.

#include "drivers/OrvikB/GeoCOM.h"
#include "platform/core/SerialChannel.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A channel that keeps what is written and hands out what a test queued.
class TFakeChannel final : public TComObject<ISerialChannel> {
public:
    void SetLineParameters(const TSerialLineParams&) override {}
    TSerialLineParams GetLineParameters() override { return {}; }
    void OpenPort(int32_t* r) override { *r = 0; }
    int32_t IsPortOpen() override { return 1; }
    void ClosePort(int32_t* r) override { *r = 0; }
    // Reports success with nothing waiting, so what a test queues reaches the codec through
    // ReadBytes alone.
    void ReadWaiting(int32_t* r, uint8_t*, uint32_t, uint32_t, uint16_t* count) override
    {
        *r = 0;
        *count = 0;
    }
    // Hands out one queued reply per call, never two joined. The reply leaves the queue whole, so
    // the bytes beyond capacity are lost and not kept for the next call. An empty queue gives
    // success with a count of zero, as a silent line would.
    void ReadBytes(int32_t* r, uint8_t* buffer, uint32_t capacity, uint32_t* count) override
    {
        *r = 0;
        *count = 0;
        if (replies.empty())
            return;
        const std::string reply = replies.front();
        replies.pop_front();
        *count = uint32_t(std::min<size_t>(capacity, reply.size()));
        std::copy_n(reply.begin(), *count, buffer);
    }
    // Keeps each call as its own entry, so the size of writes tells how many packets went out.
    void WriteBytes(int32_t* r, const uint8_t* bytes, uint16_t length) override
    {
        *r = 0;
        // The length is passed on because requests hold zero bytes, at which a plain C string
        // would end.
        writes.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void SendText(int32_t* r, const char16_t*) override { *r = 0; }
    void GetQueueStatus(int32_t* r, TSerialQueueStatus* s) override
    {
        *r = 0;
        *s = {};
    }
    void Purge(int32_t* r, uint32_t) override { *r = 0; }
    int32_t GetLastFailure(CLWideStr*) override { return 0; }
    void ReleaseChannel() override {}

    std::vector<std::string> writes;
    std::deque<std::string> replies;
};

// Builds a string from byte values, so that zero bytes stay in it; a string literal turned into a
// std::string would end at the first one.
std::string S(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += char(c);
    return s;
}

// Each test gets a fresh codec whose id counter was just reset, so the first id taken is 2.
struct TGeoComFixture : ::testing::Test {
    TGeoComFixture() : geocom(&channel) { geocom.ResetTransactionId(); }
    // The answer as it would arrive, then the reader's view of it.
    void Answer(const std::string& bytes)
    {
        // Without this the bytes of the case before would stand in front of the new ones.
        geocom.ClearAnswer();
        geocom.AppendAnswer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Must stay declared before geocom, which is given its address: members are built in this
    // order and destroyed in reverse.
    TFakeChannel channel;
    TGeoCOM geocom;
};

} // namespace

// The cases share one codec, so the ids in the expected lines depend on their order: the first
// request takes none, the second takes 2, and after 7 comes 1. A case put in or taken out shifts
// the id of those after it, the rename below included.
TEST_F(TGeoComFixture, BytesOfEachRequestKind)
{
    struct Case {
        int32_t kind;
        // Read according to kind: a text for the paths, but for a handle the number itself cast to
        // a pointer. The 9 of GEOCOM_FIL_CLOSE goes out as the four bytes 0, 0, 0, 9, high byte
        // first.
        const void* argument;
        std::string line; // with the transaction id that the request takes
    } cases[] = {
        {GEOCOM_NULLPROC, nullptr, "\r\n%R1Q,0:\r\n\r\n"},
        {GEOCOM_IS_BIN_MODE_SUPPORTED, nullptr, "%R1Q,113,2:\r\n\r\n"},
        {GEOCOM_UNKNOWN_COMMAND1, nullptr, S({'!', 3, 0x00, 0x73, 0, 0, 0, 1, 13, 10})},
        {GEOCOM_UNKNOWN_COMMAND2, nullptr, S({'!', 4, 0, 0, 13, 10})},
        {GEOCOM_LIST_JOBS, nullptr, S({'!', 5, 0x1B, 0x63}) + "A:\\GSI\\*.GSI" + S({0, 13, 10})},
        {GEOCOM_LIST_JOBS_CONTINUE, nullptr, S({'!', 6, 0x1B, 0x64, 13, 10})},
        {GEOCOM_LIST_JOBS_END, nullptr, S({'!', 7, 0x1B, 0x65, 13, 10})},
        {GEOCOM_FIL_OPEN_READ, "A:\\GSI\\J.GSI", S({'!', 1, 0x1B, 0x6A}) + "A:\\GSI\\J.GSI" + S({0, 0, 0, 0, 13, 10})},
        {GEOCOM_FIL_OPEN_WRITE, "X", S({'!', 2, 0x1B, 0x6A, 'X', 0, 3, 1, 0, 13, 10})},
        {GEOCOM_FIL_CLOSE, reinterpret_cast<const void*>(intptr_t(9)), S({'!', 3, 0x1B, 0x5D, 0, 0, 0, 9, 13, 10})},
        {GEOCOM_FIL_DELETE, "X", S({'!', 4, 0x1B, 0x5C, 'X', 0, 0, 0, 0, 13, 10})},
        {GEOCOM_SEND_JOB_ROW, reinterpret_cast<const void*>(intptr_t(7)),
         S({'!', 5, 0x1B, 0x73, 0, 0, 0, 7, 0x01, 0xC2, 0xFF, 0xFF, 0xFF, 0xFF, 13, 10})},
        {GEOCOM_FIL_SET_CURR_DIR, "A:\\GSI", S({'!', 6, 0x1B, 0x60}) + "A:\\GSI" + S({0, 13, 10})},
        {GEOCOM_FIL_INQUIRE_DEVICE, "A:", S({'!', 7, 0x1B, 0x67, 'A', ':', 0, 13, 10})},
        {GEOCOM_UNKNOWN_COMMAND5, "N.GSI", S({'!', 1, 0x1B, 0x6A}) + "A:\\GSI\\N.GSI" + S({0, 0, 0, 0, 13, 10})},
        {GEOCOM_UNKNOWN_COMMAND6, "N.GSI", S({'!', 2, 0x1B, 0x6A}) + "A:\\GSI\\N.GSI" + S({0, 3, 1, 0, 13, 10})},
        {GEOCOM_COM_SWITCH_OFF, nullptr, S({'!', 3, 0x00, 0x70, 0, 0, 0, 0, 13, 10})},
    };
    for (const Case& c : cases) {
        channel.writes.clear();
        ASSERT_TRUE(geocom.SendRequest(c.kind, c.argument)) << c.kind;
        ASSERT_EQ(channel.writes.size(), 1u) << c.kind;
        EXPECT_EQ(channel.writes[0], c.line) << "kind " << c.kind;
        EXPECT_EQ(geocom.LastRequestKind(), c.kind);
    }
    // Stands apart from the table because it needs two names, passed through a struct. It takes id
    // 4, after the 3 of the last case.
    const TGeoComRename rename{"A", "B"};
    channel.writes.clear();
    ASSERT_TRUE(geocom.SendRequest(GEOCOM_FIL_RENAME, &rename));
    EXPECT_EQ(channel.writes[0], S({'!', 4, 0x1B, 0x77, 'A', 0, 'B', 0, 13, 10}));
    for (int32_t refused : {0, 17, 20}) {
        channel.writes.clear();
        EXPECT_FALSE(geocom.SendRequest(refused)) << refused;
        EXPECT_TRUE(channel.writes.empty());
        // A refused kind leaves 0 here, not the kind of the rename sent before it.
        EXPECT_EQ(geocom.LastRequestKind(), 0);
    }
    // a path that would not fit the line is refused, nothing sent, the id untouched
    const uint8_t id = geocom.GetTransactionId();
    // The id is compared as well as the writes, since a request that took its id before finding
    // the path too long would leave a gap in the sequence.
    channel.writes.clear();
    EXPECT_FALSE(geocom.SendRequest(GEOCOM_FIL_OPEN_READ, std::string(1100, 'p').c_str()));
    EXPECT_TRUE(channel.writes.empty());
    EXPECT_EQ(geocom.GetTransactionId(), id);
}

TEST_F(TGeoComFixture, TransactionIdsCycleAndCarriageReturnsAreEscaped)
{
    std::string ids;
    for (int i = 0; i < 9; ++i)
        ids += char('0' + geocom.NextTransactionId());
    // Ids run from 1 to 7 and 0 is never given. The reset puts the counter at 1, so nine calls
    // give 2 to 7, then 1, 2, 3.
    EXPECT_EQ(ids, "234567123");
    geocom.ResetTransactionId();
    channel.writes.clear();
    // The handle's last byte equals the CR that ends a packet, so it has to go out as the pair
    // 0xDD, 0x02.
    ASSERT_TRUE(geocom.SendRequest(GEOCOM_FIL_CLOSE, reinterpret_cast<const void*>(intptr_t(0x0D))));
    EXPECT_EQ(channel.writes[0], S({'!', 2, 0x1B, 0x5D, 0, 0, 0, 0xDD, 0x02, 13, 10})) << "0xDD itself is not escaped";
    TGeoComParsed p;
    const std::string line = channel.writes[0];
    ASSERT_TRUE(TGeoCOM::ParseBinaryPacket(reinterpret_cast<const uint8_t*>(line.data()), line.size(), false, p));
    // Count takes in the '!', the id and the two code bytes but not the closing CR LF, and is
    // taken after unescaping: 4 + 4 = 8, with the restored byte at index 7.
    EXPECT_EQ(p.Packet.Count, 8);
    EXPECT_EQ(p.Packet.Bytes[7], 0x0D);
    const std::string tail = S({'!', 1, 0, 0, 0xDD});
    ASSERT_TRUE(TGeoCOM::ParseBinaryPacket(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), false, p));
    EXPECT_EQ(p.Packet.Bytes[4], 0xDD) << "a final 0xDD stays";
}

TEST_F(TGeoComFixture, AnswerCompletenessAndCheckKinds)
{
    struct Case {
        std::string answer;
        bool complete;
        // The check kinds that must accept the answer; the others from 0 to 10 must refuse it.
        // Kinds 0, 5 and 10 are in no list, so they refuse every answer here.
        std::vector<int32_t> passes;
    } cases[] = {
        {"", false, {}},
        {"%R1P,0,0:0\r\n", true, {1}},
        {"%R1P,0,0:0\r", true, {1}},     // a bare CR completes the answer
        {"%R1P,0,2:0,1\r\n", true, {2}}, // the transaction id of the request sent last
        {"%R1P,0,3:0,1\r\n", true, {}},
        {"@W127", true, {3, 4, 6, 8}},
        {S({'!', 1, 0, 0, 0, 0, 0, 5, 13, 10}), true, {7, 9}},
        {S({'!', 1, 0x1B, 0x5C, 13, 10}), true, {}},
        {S({'!', 0x41, 0, 0, 0xDA, 'x', 13, 10}), true, {9}}, // checksum 0x21 + 0x41 + 'x'
        {S({'!', 0x41, 0, 0, 0xDB, 'x', 13, 10}), false, {}}, // a wrong checksum never completes
        {"hello\r\n", false, {}},
    };
    // Sets the id that check 2 compares with: the reply carrying 2 passes it, the one carrying 3
    // does not.
    geocom.NextTransactionId(); // id 2
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(!geocom.IsAnswerIncomplete(), c.complete) << c.answer;
        for (int32_t kind = 0; kind <= 10; ++kind) {
            const bool expected = std::find(c.passes.begin(), c.passes.end(), kind) != c.passes.end();
            EXPECT_EQ(geocom.CheckAnswer(kind), expected) << "check " << kind << " on \"" << c.answer << "\"";
        }
    }
    // an LF that ends the reply before does not start the next one
    Answer("\n@");
    // Because a bare CR already completes an answer, its LF may come in after the buffer was
    // cleared. It is dropped, and only the '@' counts.
    EXPECT_EQ(geocom.AnswerBuffer().Length(), 1u);
}

TEST_F(TGeoComFixture, ReplyReadersStayWithinThePacket)
{
    // The length goes in as two bytes, high byte first (451 is 0x01, 0xC3), then two further bytes
    // and the text. It is given apart from the text so that the two can disagree. Nothing is
    // escaped here, so a length of 13 would put a bare CR into the packet.
    auto row = [](int length, const std::string& text) {
        return S({'!', 1, 0, 0, length >> 8, length & 0xFF, 0, 0}) + text + "\r\n";
    };
    struct Case {
        std::string answer;
        std::string text;
    } texts[] = {
        {"@", "@"},
        {row(5, "P1 ab"), "P1 ab"},
        {row(40, "short"), "short"}, // the length is cut to what arrived
        {row(451, "x"), "@W127 (packet payload too long)"},
        {row(0, ""), "@"},
        {row(3, S({0, 0, 0})), "@"},
        {S({'!', 1, 0x0F, 0x54, 13, 10}), "@"},
        {S({'!', 1, 0x1B, 0x5C, 13, 10}), "@1B,5C"},
        {"!\r\n", "@W127 (bad packet)"},
        {S({'!', 1, 0, 0, 0, 9, 13, 10}), "@"}, // a length without the two further bytes
    };
    // A reply without usable text reads as '@', alone or followed by the code bytes in hex or a
    // warning, so no case gives an empty string.
    for (const Case& c : texts) {
        Answer(c.answer);
        EXPECT_EQ(geocom.GetReplyText(), c.text) << "\"" << c.answer << "\"";
    }
    Answer(S({'!', 1, 0, 0, 0, 0, 0, 7, 13, 10}));
    EXPECT_EQ(geocom.GetReplyHandle(), 7);
    Answer(S({'!', 1, 0, 0, 0, 0, 13, 10}));
    EXPECT_EQ(geocom.GetReplyHandle(), 255) << "without four payload bytes";
    Answer(S({'!', 1, 0, 0}) + " JOB1 " + S({0}) + "GSI" + S({0, 13, 10}));
    // The name and the extension each end with a NUL; the blanks around the name are trimmed and a
    // dot joins the two.
    EXPECT_EQ(geocom.GetReplyFileName(), "JOB1.GSI");
    Answer(S({'!', 1, 0, 0, 'A', 13, 10}));
    EXPECT_EQ(geocom.GetReplyFileName(), "@W127");
    Answer(S({'!', 1, 0x1B, 0x65, 13, 10}));
    EXPECT_EQ(geocom.GetReplyFileName(), "") << "an error code ends the list";
    // Each byte is shown in hex between braces, then come four blanks and the same bytes as
    // characters, with a dot for those that cannot be printed.
    EXPECT_EQ(TGeoCOM::FormatPacketDump(3, reinterpret_cast<const uint8_t*>("\x21\x02\x0D")), u"{21}{02}{0D}    !..");
}

TEST_F(TGeoComFixture, FileDataGoesInChecksummedPacketsOf450Bytes)
{
    const std::string data(1000, 'd');
    // One reply for each packet that 1000 bytes need (450 + 450 + 100). Another data size needs
    // another number of replies.
    for (int i = 0; i < 3; ++i)
        channel.replies.push_back(S({'!', 1, 0, 0, 13, 10}));
    std::vector<int32_t> percentages;
    // Captures nothing and reaches the vector through the user pointer, which SendFileData hands
    // back.
    auto progress = [](TGeoCOM*, int32_t percentage, void* user) {
        static_cast<std::vector<int32_t>*>(user)->push_back(percentage);
    };
    ASSERT_TRUE(
        geocom.SendFileData(4, reinterpret_cast<const uint8_t*>(data.data()), data.size(), progress, &percentages));
    // The share already sent ahead of each packet: 0, 450 and 900 of 1000 bytes. No call reports
    // 100.
    EXPECT_EQ(percentages, (std::vector<int32_t>{0, 45, 90}));
    // Has to stop the test on failure, as the loop below indexes three writes.
    ASSERT_EQ(channel.writes.size(), 3u);
    const size_t sizes[] = {450, 450, 100};
    for (size_t i = 0; i < 3; ++i) {
        TGeoComParsed p;
        const std::string& w = channel.writes[i];
        ASSERT_TRUE(TGeoCOM::ParseBinaryPacket(reinterpret_cast<const uint8_t*>(w.data()), w.size(), false, p)) << i;
        // The bit is set on top of the id in the same byte, so 0x41 is id 1 with a checksum.
        EXPECT_EQ(p.Identifier & 0x40, 0x40) << "checksummed";
        EXPECT_EQ(p.Code, 7017);
        // The 5 are the '!', the identifier, two code bytes and the checksum; the 13 are what goes
        // with the data, handle and length included. A full packet counts 468, the last one 118.
        EXPECT_EQ(size_t(p.Packet.Count), 5 + sizes[i] + 13);
        EXPECT_EQ(p.Packet.Bytes[8], 4) << "the handle";
        EXPECT_EQ((p.Packet.Bytes[9] << 8) | p.Packet.Bytes[10], int(sizes[i]));
    }
    EXPECT_EQ(geocom.LastRequestKind(), GEOCOM_FILE_DATA);
    channel.writes.clear();
    // No data is a success that sends nothing, and neither the data pointer nor the callback is
    // needed then.
    EXPECT_TRUE(geocom.SendFileData(4, nullptr, 0, nullptr, nullptr));
    EXPECT_TRUE(channel.writes.empty());
}
