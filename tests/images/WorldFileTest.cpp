// World files: their names, reading messy files, refusing what cannot place an image, writing
// them whole, and the affine placement they give a picture.

#include "document/Tfwsupport.h"
#include "app/core/LangSupport.h"
#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/raster/TFWGeoRef.h"
#include "platform/raster/TFWManager.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QStringList>

#include <cmath>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
// A folder of its own for each test.
QString Folder(const char* name)
{
    const QString dir = QDir(TestHome()).filePath(QLatin1String(name));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Answers every box with the given button and counts the boxes (the texts come from the build's
// message files).
struct TAnswer {
    explicit TAnswer(int answer)
    {
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        m_Old = SetMsgBoxHook([this, answer](const QString&, const QString&, unsigned) {
            ++Asked;
            return answer;
        });
    }
    ~TAnswer() { SetMsgBoxHook(m_Old); }
    int Asked = 0;

private:
    TMsgBoxHook m_Old;
};
} // namespace

TEST(WorldFile, NamesFollowTheImageExtension)
{
    struct Case {
        const char* image;
        const char* world;
    };
    for (const Case& c : {Case{"/m/sheet.tif", "/m/sheet.TFW"}, Case{"/m/photo.jpeg", "/m/photo.JGW"},
                          Case{"/m/a.png", "/m/a.PGW"}, Case{"/m/b.bmp", "/m/b.BPW"}, Case{"/m/photo.jp", ""},
                          Case{"/m/noext", ""}, Case{"/m.d/x", ""}}) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(WorldFilePathFor(QLatin1String(c.image)), QLatin1String(c.world));
    }
}

TEST(WorldFile, MessyFilesReadTheSameAndBadOnesChangeNothing)
{
    const QString dir = Folder("wf_read");
    const QString image = dir + QStringLiteral("/photo.tif");
    TAnswer yes(IDYES);
    struct Case {
        const char* name;
        QByteArray text;
        bool ok;
    };
    const QByteArray clean = "0.5\n0\n0\n-0.5\n1000.25\n2000.75\n";
    const Case cases[] = {
        {"clean", clean, true},
        {"blank lines, spaces, CR LF", "\r\n 0.5  \r\n\r\n0\r\n   \r\n0\r\n-0.5\t\r\n1000.25\r\n2000.75\r\n", true},
        {"CR only", "0.5\r0\r0\r-0.5\r1000.25\r2000.75\r", true},
        {"extra lines ignored", clean + "junk\nmore\n", true},
        {"five lines", "0.5\n0\n0\n-0.5\n1000.25\n", false},
        {"a word", "0.5\n0\nzero\n-0.5\n1000.25\n2000.75\n", false},
        {"cannot place (A E - B D = 0)", "0\n0\n0\n0\n1000\n2000\n", false},
        {"not finite", "0.5\n0\n0\n-0.5\n1e999\n2000\n", false},
        {"offsets of +-1e308", "0.5\n0\n0\n-0.5\n1e308\n-1e308\n", false},
        {"a pixel past 1e38", "2e38\n0\n0\n-0.5\n0\n0\n", false},
        {"a 10 MB line", QByteArray(10 * 1024 * 1024, '7') + "\n0\n0\n-0.5\n1\n2\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir + QStringLiteral("/photo.tfw"), c.text); // lower case: still found
        STFWParams p;
        p.Values[0] = 42;
        const bool ok = ReadWorldFile(image, p, true);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(p.Values[0], 0.5);  // A
            EXPECT_DOUBLE_EQ(p.Values[1], -0.5); // E
            EXPECT_DOUBLE_EQ(p.Values[2], 0);    // D
            EXPECT_DOUBLE_EQ(p.Values[3], 0);    // B
            EXPECT_DOUBLE_EQ(p.Values[4], 1000.25);
            EXPECT_DOUBLE_EQ(p.Values[5], 2000.75);
        } else {
            EXPECT_EQ(p.Values[0], 42); // left as it was
        }
    }
    EXPECT_EQ(yes.Asked, 0); // quiet asks nothing
    STFWParams p;
    EXPECT_FALSE(ReadWorldFile(dir + QStringLiteral("/other.tif"), p, false)); // no world file
}

// The shared table of mangled input: every line end reads the same placement; a cut or noisy
// file either places (finite values) or is refused with the message that says so, the caller's
// values untouched. Nothing is refused without a word.
TEST(WorldFile, MangledFilesPlaceOrSaySoAndEveryLineEndReadsTheSame)
{
    const QString dir = Folder("wf_mangled");
    const QString image = dir + QStringLiteral("/photo.tif");
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    QStringList boxes;
    const TMsgBoxHook old = SetMsgBoxHook([&boxes](const QString& text, const QString&, unsigned) {
        boxes << text;
        return IDYES;
    });
    const QByteArray clean = "0.5\n0\n0\n-0.5\n1000.25\n2000.75\n";
    for (const TMangledInput& c : LineEndVariants(clean)) {
        SCOPED_TRACE(c.label.toStdString());
        Write(dir + QStringLiteral("/photo.tfw"), c.bytes);
        STFWParams p;
        ASSERT_TRUE(ReadWorldFile(image, p, true));
        EXPECT_DOUBLE_EQ(p.Values[4], 1000.25);
        EXPECT_DOUBLE_EQ(p.Values[5], 2000.75);
    }
    const QString refused = LoadLangString(1306);
    ForEachMangledInput(clean, [&](const TMangledInput& c) {
        SCOPED_TRACE(c.label.toStdString());
        Write(dir + QStringLiteral("/photo.tfw"), c.bytes);
        boxes.clear();
        STFWParams p;
        p.Values[0] = 42;
        if (ReadWorldFile(image, p, false)) {
            for (double v : p.Values)
                EXPECT_TRUE(std::isfinite(v));
        } else {
            EXPECT_EQ(p.Values[0], 42);
            bool said = false;
            for (const QString& b : boxes)
                said = said || b.contains(refused.left(20));
            EXPECT_TRUE(said) << "a refused world file is refused with a word";
        }
    });
    SetMsgBoxHook(old);
}

TEST(WorldFile, TheQuestionDecidesUnlessQuiet)
{
    const QString dir = Folder("wf_ask");
    Write(dir + QStringLiteral("/a.TFW"), "1\n0\n0\n-1\n10\n20\n");
    STFWParams p;
    {
        TAnswer no(IDNO);
        EXPECT_FALSE(ReadWorldFile(dir + QStringLiteral("/a.tif"), p, false));
        EXPECT_EQ(no.Asked, 1);
    }
    TAnswer yes(IDYES);
    EXPECT_TRUE(ReadWorldFile(dir + QStringLiteral("/a.tif"), p, false));
    EXPECT_DOUBLE_EQ(p.Values[4], 10);
}

TEST(WorldFile, WritingMakesSixFixedLinesAndReplacesTheFileFound)
{
    const QString dir = Folder("wf_write");
    STFWParams p;
    const double v[6] = {0.5, -0.5, 0.125, -0.25, 1500000.25, 5000000.5}; // A E D B C F
    std::copy(std::begin(v), std::end(v), p.Values);
    {
        TAnswer yes(IDYES);
        ASSERT_TRUE(WriteWorldFile(dir + QStringLiteral("/sheet.jpeg"), p, false));
        EXPECT_EQ(yes.Asked, 1); // no file yet: one question
    }
    const QByteArray text = ReadWholeFile(dir + QStringLiteral("/sheet.JGW"));
    EXPECT_EQ(text, QByteArray("0.500000000000\r\n0.125000000000\r\n-0.250000000000\r\n-0.500000000000\r\n"
                               "1500000.250000000000\r\n5000000.500000000000\r\n"));
    STFWParams back;
    ASSERT_TRUE(ReadWorldFile(dir + QStringLiteral("/sheet.jpeg"), back, true));
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(back.Values[i], v[i]) << i;

    // A file of another letter case is the one replaced; No to overwrite keeps it.
    QFile::rename(dir + QStringLiteral("/sheet.JGW"), dir + QStringLiteral("/sheet.jgw"));
    p.Values[4] = 7;
    {
        TAnswer no(IDNO);
        EXPECT_FALSE(WriteWorldFile(dir + QStringLiteral("/sheet.jpeg"), p, false));
    }
    EXPECT_EQ(ReadWholeFile(dir + QStringLiteral("/sheet.jgw")), text);
    ASSERT_TRUE(WriteWorldFile(dir + QStringLiteral("/sheet.jpeg"), p, true)); // quiet replaces
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/sheet.JGW")));
    EXPECT_TRUE(ReadWholeFile(dir + QStringLiteral("/sheet.jgw")).contains("7.000000000000"));

    // A folder that cannot take the file: false, and nothing asked in quiet mode.
    EXPECT_FALSE(WriteWorldFile(dir + QStringLiteral("/missing/x.tif"), p, true));
}

// A world file's pixel centres land where it says once turned into the affine placement.
TEST(WorldFile, ThePlacementPutsEachPixelCentreWhereTheFileSays)
{
    const double A = 0.5, B = 0.1, D = -0.05, E = -0.5, C = 1500000, F = 5000000;
    const int w = 40, h = 30;
    double abdecf[6] = {A, B, D, E, C, F};
    ASSERT_TRUE(imgAdjustTFWGeoRefParams(0, abdecf));
    TFWMatrixData m;
    m.A = abdecf[0], m.B = abdecf[1], m.D = abdecf[2], m.E = abdecf[3], m.C = abdecf[4], m.F = abdecf[5];
    GfxRotoTransStreamableCoeffs r;
    ASSERT_TRUE(CTFWManager::GeoRefFromTFWData(&m, 17, w, h, &r));
    using Rec = GfxRotoTransStreamableCoeffs;
    gcIMAGEPARAMS2 p;
    p.Mode = 1;
    p.OriginX = r.Real(Rec::AF_A), p.OriginY = r.Real(Rec::AF_B), p.D28 = r.Real(Rec::AF_C);
    p.D36 = r.Real(Rec::AF_D), p.InvScaleX = r.Real(Rec::AF_E), p.InvScaleY = r.Real(Rec::AF_F);
    for (auto [col, row] : {std::pair{0, 0}, {39, 0}, {0, 29}, {17, 11}}) {
        T_POINT2D got{};
        // The centre of pixel (col, row) counted from the top is (col + 0.5, h - row - 0.5) from the bottom.
        ASSERT_TRUE(gcImageParamsPoint(p, col + 0.5, h - row - 0.5, got));
        EXPECT_NEAR(got.X, A * col + B * row + C, 1e-6);
        EXPECT_NEAR(got.Y, D * col + E * row + F, 1e-6);
    }
    // What cannot place a picture is refused.
    m.A = 0, m.B = 0;
    EXPECT_FALSE(CTFWManager::GeoRefFromTFWData(&m, 17, w, h, &r));
    m.A = 1;
    EXPECT_FALSE(CTFWManager::GeoRefFromTFWData(&m, 15, w, h, &r));
    // Each value usable, but the far corner past the usable range.
    m.A = 1e37;
    EXPECT_TRUE(CTFWManager::GeoRefFromTFWData(&m, 17, 9, h, &r));
    EXPECT_FALSE(CTFWManager::GeoRefFromTFWData(&m, 17, 11, h, &r));
    m.A = 1;
    EXPECT_FALSE(CTFWManager::GeoRefFromTFWData(&m, 17, 0, h, &r));
}
