// The buffered text file of the document on real files: line ends of every kind, tokens, cut
// lines, end of file, writing, and files that cannot be opened.

#include "document/FileManager.h"
#include "platform/com/SmartRef.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {
// Answer of the reading, writing, skipping and seeking calls while no file is open. Truncate
// answers E_FAIL instead, and IsEOF and GetProgressPercent still answer S_OK.
constexpr HRESULT kNoFile = -1;

// Writes the bytes to a file in the test home and holds a manager opened on it for reading. Two
// objects with the same name use the same path, so a test that needs both at once must name them
// differently.
struct TFile {
    explicit TFile(const QByteArray& bytes, const QString& name = QStringLiteral("fm.txt"))
    {
        path = WriteHomeFile(name, bytes);
        fm = new CFileManager;
        // The count of a new manager is zero. Without this AddRef the Release in the destructor
        // would find zero and change nothing, and the manager would stay alive.
        fm->AddRef();
        // Kept for the test to check, since an ASSERT returns from its function and cannot be used
        // in a constructor.
        ok = fm->Open(path, true);
    }
    ~TFile() { fm->Release(); }
    // Reads to the end of the file with a buffer of the given size, terminating NUL included, so a
    // longer line comes back as several entries. The end is noticed by a read that runs into it:
    // after a final line end one more read is made, and it adds an empty entry.
    std::vector<std::string> Lines(int size = 256)
    {
        std::vector<std::string> out;
        std::vector<char> buf(size_t(size), '\x7f');
        int32_t eof = 0;
        // The guard ends the loop even if the manager does not report the end of the file.
        for (int guard = 0; guard < 100000 && fm->IsEOF(&eof) == S_OK && !eof; ++guard) {
            EXPECT_EQ(fm->ReadLine(buf.data(), size), S_OK);
            // The string is taken up to its first NUL, so the bytes a, NUL, b of a line give just
            // "a".
            out.emplace_back(buf.data());
        }
        return out;
    }
    QString path;
    CFileManager* fm = nullptr;
    bool ok = false;
};

using Lines = std::vector<std::string>;
} // namespace

TEST(FileManagerTest, ReadLineTakesEveryKindOfLineEnd)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        Lines expected;
    };
    // A line end is one character, or two different ones in either order. In "one\r\rtwo" the
    // second CR cannot pair with the first and ends an empty line; in "one\n\rtwo" the CR belongs
    // to the LF. The case with a NUL passes its length of 6, as the literal would otherwise end at
    // the NUL.
    const Case cases[] = {
        {"CR LF with an empty line", "one\r\n\r\ntwo", {"one", "", "two"}},
        {"LF alone", "one\n\ntwo", {"one", "", "two"}},
        {"LF CR is one line end", "one\n\rtwo", {"one", "two"}},
        {"CR CR are two line ends", "one\r\rtwo", {"one", "", "two"}},
        {"CR alone, ending with one", "one\rtwo\r", {"one", "two", ""}},
        {"ending CR LF gives a last empty line", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"empty file", "", {""}},
        {"NUL bytes inside a line", QByteArray("a\0b\r\nc", 6), {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFile f(c.bytes);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.Lines(), c.expected);
    }
}

TEST(FileManagerTest, ALineLongerThanTheBufferGoesOnWithTheNextCall)
{
    TFile f("0123456789\r\nnext");
    // Four characters a call; the one that does not fit is not lost.
    EXPECT_EQ(f.Lines(5), (Lines{"0123", "4567", "89", "next"}));
}

TEST(FileManagerTest, AMegabyteLineIsReadWholeInPieces)
{
    QByteArray big(1 << 20, 'x');
    TFile f(big + "\r\nend\r\n");
    const Lines lines = f.Lines(4096);
    size_t total = 0;
    // Leaves out the last two entries, "end" and the empty one after its line end. At 4095
    // characters a piece the long line takes 256 full pieces and one of 256 characters. Writing i
    // + 2 on the left avoids wrapping below zero when there are fewer than two entries.
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        total += lines[i].size();
    EXPECT_EQ(total, size_t(1 << 20));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "end");
}

TEST(FileManagerTest, TokensEndAtDelimitersAndCrAndSkipTheLf)
{
    TFile f("a1,b2\r\nthird line\r\n");
    char buf[64];
    ASSERT_EQ(f.fm->ReadToken(buf, 64, ","), S_OK);
    EXPECT_STREQ(buf, "a1");
    ASSERT_EQ(f.fm->ReadToken(buf, 64, ","), S_OK);
    EXPECT_STREQ(buf, "b2");
    // The token before stopped at the CR, so the LF is still waiting and has to be skipped here.
    // The space is not in the delimiter list and stays in the token.
    ASSERT_EQ(f.fm->ReadToken(buf, 64, ","), S_OK);
    EXPECT_STREQ(buf, "third line");
}

TEST(FileManagerTest, SkipLinesAgreesWithReadLine)
{
    for (const char* text : {"a\r\nb\r\nc", "a\nb\nc", "a\rb\rc", "a\n\rb\n\rc"}) {
        SCOPED_TRACE(text);
        TFile f(text);
        // After two skips the second half of a two-character line end may still be unread; the
        // ReadLine that follows has to drop it, or it would return an empty line instead of "c".
        ASSERT_EQ(f.fm->SkipLines(2), S_OK);
        char buf[16] = "untouched";
        ASSERT_EQ(f.fm->ReadLine(buf, 16), S_OK);
        EXPECT_STREQ(buf, "c");
    }
}

TEST(FileManagerTest, EndOfFileLeavesBuffersAloneAndProgressReachesHundred)
{
    TFile f(QByteArray(200, 'z'));
    char c = 0;
    int32_t eof = 0;
    // The end is reported after a read has failed to find a byte, so the loop makes one call more
    // than the 200 bytes.
    while (f.fm->IsEOF(&eof) == S_OK && !eof)
        f.fm->ReadChar(&c);
    int32_t pct = 0;
    ASSERT_EQ(f.fm->GetProgressPercent(&pct), S_OK);
    EXPECT_EQ(pct, 100);
    char buf[8] = "keep";
    // At the end S_OK comes with an unchanged buffer. A caller must ask IsEOF, since the result
    // alone does not tell a new line from an old one.
    EXPECT_EQ(f.fm->ReadLine(buf, 8), S_OK);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(f.fm->ReadToken(buf, 8, nullptr), S_OK);
    EXPECT_STREQ(buf, "keep");
}

TEST(FileManagerTest, WritingTruncatesAndEndsLinesWithCrLf)
{
    // The old text is longer than the new, so anything not truncated would show behind "xyz".
    const QString path = WriteHomeFile(QStringLiteral("w.txt"), "an older and much longer text\r\n");
    auto* raw = new CFileManager;
    raw->AddRef();
    ASSERT_TRUE(raw->Open(path, false));
    EXPECT_EQ(raw->WriteLine("first"), S_OK);
    EXPECT_EQ(raw->WriteLine(""), S_OK); // nothing, not even a line end
    EXPECT_EQ(raw->WriteChar('x'), S_OK);
    EXPECT_EQ(raw->Write("yz", 2), S_OK);
    // The last reference goes before the file is read back, so the manager is done with it by
    // then.
    raw->Release();
    EXPECT_EQ(ReadWholeFile(path), QByteArray("first\r\nxyz"));
}

TEST(FileManagerTest, AFileThatCannotBeOpenedAnswersMinusOneAndMakesNothing)
{
    const QString missing = TestHome() + QStringLiteral("/no/such/folder/f.txt");
    const QString probe = TestHome() + QStringLiteral("/world.tfw");
    // A folder nobody may write to, whoever runs the tests (root writes past a mode of 0555).
    const QString roDir = QStringLiteral("/proc");
    struct Case {
        QString path;
        bool forReading;
    };
    // A missing folder for reading and for writing, a missing file in a folder that exists, and a
    // folder that takes no new file.
    for (const Case& c : {Case{missing, true}, Case{missing, false}, Case{probe, true},
                          Case{roDir + QStringLiteral("/new.txt"), false}}) {
        SCOPED_TRACE(c.path.toStdString());
        auto* fm = new CFileManager;
        fm->AddRef();
        EXPECT_FALSE(fm->Open(c.path, c.forReading));
        char buf[8] = "keep";
        char ch = 1;
        int32_t n = 5;
        EXPECT_EQ(fm->ReadLine(buf, 8), kNoFile);
        EXPECT_EQ(fm->ReadToken(buf, 8, ","), kNoFile);
        EXPECT_EQ(fm->ReadChar(&ch), kNoFile);
        EXPECT_EQ(fm->Read(buf, 8, &n), kNoFile);
        EXPECT_EQ(fm->Write("a", 1), kNoFile);
        EXPECT_EQ(fm->WriteLine("a"), kNoFile);
        EXPECT_EQ(fm->WriteChar('a'), kNoFile);
        EXPECT_EQ(fm->SkipLines(1), kNoFile);
        EXPECT_EQ(fm->Seek(1), kNoFile);
        EXPECT_EQ(fm->Truncate(), E_FAIL);
        // Both start with values other than the expected ones, so the checks show that the calls
        // wrote them.
        int32_t eof = 0, pct = 7;
        EXPECT_EQ(fm->IsEOF(&eof), S_OK);
        EXPECT_EQ(eof, 1); // a reading loop stops
        EXPECT_EQ(fm->GetProgressPercent(&pct), S_OK);
        EXPECT_EQ(pct, 0);
        fm->Release();
        EXPECT_FALSE(QFile::exists(c.path)); // a probe leaves no empty file behind
    }
}

TEST(FileManagerTest, CountStartsAtZeroAndReleaseAtZeroChangesNothing)
{
    auto* fm = new CFileManager;
    // The object must survive this call, as the lines below go on using it.
    EXPECT_EQ(fm->Release(), 0u);
    EXPECT_EQ(fm->AddRef(), 1u);
    EXPECT_EQ(fm->AddRef(), 2u);
    EXPECT_EQ(fm->Release(), 1u);
    // Starts as a non-null pointer to show that it is cleared. S_OK comes with a null pointer
    // here, so the pointer has to be tested, not the result.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(fm->QueryInterface(IFileManager::iid, &out), S_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(fm->Release(), 0u);
}

TEST(FileManagerTest, SeekAndTruncate)
{
    TFile f("abcdef");
    char c = 0;
    ASSERT_EQ(f.fm->ReadChar(&c), S_OK);
    EXPECT_EQ(c, 'a');
    f.fm->Rewind();
    // After the rewind 3 is counted from the start of the file, which leaves "def": 8 bytes are
    // asked for and n says that 3 came.
    ASSERT_EQ(f.fm->Seek(3), S_OK);
    int32_t n = 0;
    char buf[8] = {};
    ASSERT_EQ(f.fm->Read(buf, 8, &n), S_OK);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(buf, 3), "def");
    // The reading manager lets go of the file before a second one opens the same path for writing.
    f.fm->Close();
    auto* w = new CFileManager;
    w->AddRef();
    ASSERT_TRUE(w->Open(f.path, false));
    w->WriteLine("abc");
    // The position stands behind the five bytes of "abc" and its line end, yet the file ends up
    // with size 0: the whole content goes, not just what follows the position.
    EXPECT_EQ(w->Truncate(), S_OK);
    int32_t eof = 0;
    w->IsEOF(&eof);
    EXPECT_EQ(eof, 1);
    w->Release();
    EXPECT_EQ(QFileInfo(f.path).size(), 0);
}

namespace {
// The reading rules one character at a time, as a file read in buffers of the manager's size
// delivers them: what the manager reads must match it byte for byte, however it scans.
class TCharReader {
public:
    explicit TCharReader(std::string data) : m_Data(std::move(data)) {}

    void ReadLine(char* buffer, int size)
    {
        if (m_Eof)
            return;
        bool stops[256] = {};
        stops['\r'] = stops['\n'] = true;
        CopyUntil(buffer, size, StartLine(), stops);
    }
    // LF is not a stop unless the list names it, so it can stand inside a token, while every LF in
    // front of a token is skipped even when it is listed. NUL ends the list and so cannot be a
    // delimiter.
    void ReadToken(char* buffer, int size, const char* delimiters)
    {
        if (m_Eof)
            return;
        bool stops[256] = {};
        stops['\r'] = true;
        for (const char* d = delimiters; d && *d; ++d)
            stops[static_cast<unsigned char>(*d)] = true;
        int c = Next();
        while (c == '\n')
            c = Next();
        CopyUntil(buffer, size, c, stops);
    }
    void SkipLines(int count)
    {
        // The loop leaves the first character of a line end consumed and its partner, if there is
        // one, for the next StartLine.
        for (int i = 0; i < count && !m_Eof; ++i) {
            int c = StartLine();
            while (c >= 0 && c != '\r' && c != '\n')
                c = Next();
        }
    }
    bool Eof() const { return m_Eof; }
    // Nothing consumed gives 0, which also keeps an empty file from dividing by its size.
    int Percent() const { return m_Consumed > 0 ? int(m_Consumed * 100 / int64_t(m_Data.size())) : 0; }

private:
    // Gives the next byte as 0 to 255, or -1 at the end. The end is set when a refill finds no
    // bytes, not when the last byte is handed out, so a reader that stops on the last byte is not
    // yet at the end.
    int Next()
    {
        if (m_Eof)
            return -1;
        if (m_Pos >= m_Count) {
            m_Base += size_t(m_Count);
            m_Pos = 0;
            m_Count = int(std::min<size_t>(CFileManager::BufferSize, m_Data.size() - m_Base));
            if (m_Count == 0) {
                m_Eof = true;
                return -1;
            }
        }
        ++m_Consumed;
        return static_cast<unsigned char>(m_Data[m_Base + size_t(m_Pos++)]);
    }
    // Valid just after Next has returned a byte: m_Pos is then at least 1, so the step back stays
    // inside the current buffer.
    void Unread()
    {
        --m_Pos;
        --m_Consumed;
    }
    int Previous() const
    {
        return (m_Eof || m_Count == 0 || m_Pos == 0) ? 0
                                                     : static_cast<unsigned char>(m_Data[m_Base + size_t(m_Pos - 1)]);
    }
    int StartLine()
    {
        // Has to be taken before Next, which may refill the buffer. A CR that was the last byte of
        // one buffer is still seen here and joins the LF that opens the next.
        const int prev = Previous();
        int c = Next();
        if ((prev == '\r' && c == '\n') || (prev == '\n' && c == '\r'))
            c = Next();
        return c;
    }
    void CopyUntil(char* buffer, int size, int c, const bool* stops)
    {
        int n = 0;
        while (c >= 0 && !stops[c]) {
            // Stops are tested before the room, so a line that fits exactly also takes its line
            // end. With size 1 nothing fits: the character goes back and the buffer gets an empty
            // string. The size must be at least 1 to leave room for the NUL.
            if (n == size - 1) {
                Unread();
                break;
            }
            buffer[n++] = char(c);
            c = Next();
        }
        buffer[n] = 0;
    }

    std::string m_Data;
    // Offset in the data of the current buffer's first byte; m_Pos and m_Count are counted from
    // there.
    size_t m_Base = 0;
    int m_Pos = 0;
    int m_Count = 0;
    bool m_Eof = false;
    int64_t m_Consumed = 0;
};
} // namespace

TEST(FileManagerTest, LinesTokensAndSkipsMatchACharacterByCharacterReading)
{
    // Short and long runs of text, every line end, delimiters and NUL bytes, across several
    // buffers of the manager.
    std::mt19937 random(20240611);
    std::string data;
    const char alphabet[] = {'a', 'b', 'c', ',', ';', ' ', '\r', '\n', '\0', 'x'};
    while (data.size() < size_t(CFileManager::BufferSize) * 4 + 1234) {
        // About one run in seven may reach 2999 characters, the others at most 39, so lines both
        // shorter and longer than the reading buffers occur.
        const int run = random() % 7 == 0 ? int(random() % 3000) : int(random() % 40);
        data.append(size_t(run), char('a' + random() % 26));
        data.push_back(alphabet[random() % sizeof alphabet]);
    }
    TFile f(QByteArray(data.data(), qsizetype(data.size())));
    ASSERT_TRUE(f.ok);
    TCharReader model(data);

    const int sizes[] = {1, 2, 3, 5, 17, 64, 4000};
    const char* delimiters[] = {nullptr, ",", ",;", "\n", "", ";, "};
    // One byte more than the largest size passed, so that the comparison also covers a byte behind
    // the buffer the manager was given.
    std::vector<char> got(4001), want(4001);
    int32_t eof = 0;
    int op = 0;
    for (; op < 400000 && !model.Eof(); ++op) {
        const int size = sizes[random() % std::size(sizes)];
        // Both buffers get the same filler before each operation. Comparing them whole then also
        // finds bytes written behind the terminating NUL, and buffers that should have been left
        // alone.
        std::fill(got.begin(), got.end(), '\x7f');
        std::fill(want.begin(), want.end(), '\x7f');
        switch (random() % 5) {
        case 0:
        case 1:
            ASSERT_EQ(f.fm->ReadLine(got.data(), size), S_OK);
            model.ReadLine(want.data(), size);
            break;
        case 2:
        case 3: {
            const char* d = delimiters[random() % std::size(delimiters)];
            ASSERT_EQ(f.fm->ReadToken(got.data(), size, d), S_OK);
            model.ReadToken(want.data(), size, d);
            break;
        }
        default: {
            const int n = int(random() % 3);
            ASSERT_EQ(f.fm->SkipLines(n), S_OK);
            model.SkipLines(n);
            break;
        }
        }
        ASSERT_EQ(got, want) << "operation " << op;
        ASSERT_EQ(f.fm->IsEOF(&eof), S_OK);
        ASSERT_EQ(eof != 0, model.Eof()) << "operation " << op;
        int32_t percent = -1;
        ASSERT_EQ(f.fm->GetProgressPercent(&percent), S_OK);
        ASSERT_EQ(percent, model.Percent()) << "operation " << op;
    }
    // Fails if the limit of 400000 operations ended the loop before the end of the data.
    EXPECT_TRUE(model.Eof()) << "the whole file was read in " << op << " operations";
}

TEST(FileManagerTest, MangledFilesAreReadWholeLineByLine)
{
    // A small point file with a header, a blank line and a comment: every cut, line end and noise
    // of the shared table reads as the character model reads it, and nothing but line ends is lost.
    const QByteArray fixture("Code;E;N;Q\r\nP1;1000.000;2000.000;10.5\r\n\r\n# note\r\nP2;1001.5;2002.25\r\n"
                             "P3 with a longer name than its field;7;8;9\r\n");
    ForEachMangledInput(fixture, [](const TMangledInput& in) {
        TFile f(in.bytes, QStringLiteral("mangled.txt"));
        ASSERT_TRUE(f.ok) << qPrintable(in.label);
        TCharReader model(std::string(in.bytes.constData(), size_t(in.bytes.size())));
        // The same size is used for the manager below, so a line would be cut at the same place in
        // both, and not before 2097151 characters.
        std::vector<char> want(1 << 21);
        Lines expected;
        while (!model.Eof()) {
            want[0] = 0;
            model.ReadLine(want.data(), int(want.size()));
            expected.emplace_back(want.data());
        }
        const Lines got = f.Lines(1 << 21);
        EXPECT_EQ(got, expected) << qPrintable(in.label);
        // Line ends aside, every byte before the first NUL of each line is kept.
        size_t kept = 0;
        for (const std::string& l : got)
            kept += l.size();
        qsizetype content = 0;
        for (char c : in.bytes)
            content += c != '\r' && c != '\n';
        // A NUL hides the rest of its line from the strings, so the count can match just for
        // inputs without one.
        if (!in.bytes.contains('\0'))
            EXPECT_EQ(qsizetype(kept), content) << qPrintable(in.label);
    });
}
