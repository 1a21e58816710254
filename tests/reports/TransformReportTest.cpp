// The roto-translation report: the rich-text part by kind and language with its placeholders,
// the number formats, the couple table, and the report read back from PDF and HTML.

#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/ui/ListReport.h"
#include "tests/support/TestEnv.h"
#include "transform/reports/dmRprt_GeoRef.h"
#include "transform/reports/dmRprt_NewRT.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace {
// Offsets count from the start of the record, while data begins 16 bytes in: offset 52 is data +
// 36. An offset below 16 would write ahead of data. The value is copied bytewise because such
// offsets need not be aligned for a double.
void Put(GfxRotoTransStreamableCoeffs& r, size_t offset, double v)
{
    std::memcpy(r.data + offset - 16, &v, sizeof v);
}

// The file is closed on return, so a report made next reads the full text. A failed assertion here
// ends this helper, not the test that called it.
void WritePart(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// An object loaded with a record of a kind.
void Load(CStandardRotoTraslaObj& o, GfxRotoTransStreamableCoeffs r)
{
    ASSERT_TRUE(o.SetSolverParams(&r));
}
} // namespace

class TransformReportTest : public DocTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the reports need its document.
        DocTest::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
    }
    // Builds a new report on each call, so a part found earlier cannot linger when files or
    // language have changed in between. The folder is set before the report is made, because
    // making it is what looks the part up.
    QString Tech(CStandardRotoTraslaObj& o)
    {
        TdmRprt_NewRT r(nullptr);
        r.SetPartsFolder(m_Dir.path() + u'/');
        r.MakeReport(QStringLiteral("T"), m_Doc.get(), &o);
        return r.CalcTech();
    }
    QTemporaryDir m_Dir;
};

TEST(TransformReportValues, FormatsByLetter)
{
    struct Case {
        double v;
        char letter;
        int decimals;
        const char* want;
    };
    // With -1 decimals, letter S gives six significant digits, so 0.0012 shows as 0.00120000. R
    // takes a fixed number of decimals. Values of 1e39 in size, not-a-number and an unknown letter
    // all give dashes.
    for (const Case c : {Case{0.0012, 'S', -1, "0.00120000"}, Case{3.5, 'S', -1, "3.50000"}, Case{0, 'S', -1, "0.00000"},
                         Case{1234.5678, 'R', 3, "1234.568"}, Case{1234.4, 'R', 0, "1234"}, Case{1e39, 'S', -1, "---"},
                         Case{std::nan(""), 'C', -1, "---"}, Case{-1e39, 'A', -1, "---"}, Case{1, 'X', -1, "---"}})
        EXPECT_EQ(TdmRprt_NewRT::ValueText(c.v, c.letter, c.decimals), QString::fromLatin1(c.want))
            << c.v << " " << c.letter;
    // Kinds 13 and 20 share one part, and an unknown kind has no name at all.
    EXPECT_EQ(TdmRprt_NewRT::PartName(13), TdmRprt_NewRT::PartName(20));
    EXPECT_TRUE(TdmRprt_NewRT::PartName(99).isEmpty());
}

TEST_F(TransformReportTest, PartsAreFoundByLanguageThenEngThenItaInAnyCase)
{
    GfxRotoTransStreamableCoeffs r;
    r.kind = 15;
    Put(r, GfxRotoTransStreamableCoeffs::CL_SCALE, 3.5);
    CStandardRotoTraslaObj o;
    Load(o, r);
    EXPECT_EQ(Tech(o), QStringLiteral("Error: file not found (\"RT_Classic_Isotropic_0000_ITA.html\")"));
    // Written in another letter case than the name in the error above, and still found, also where
    // the file system tells cases apart.
    WritePart(m_Dir, QStringLiteral("rt_classic_isotropic_0000_ITA.HTML"), QStringLiteral("ita k=[k] [k]"));
    EXPECT_EQ(Tech(o), QStringLiteral("ita k=3.50000 3.50000")); // both places
    // Adding the English part changes nothing while Italian is the language: its own part is
    // preferred.
    WritePart(m_Dir, QStringLiteral("RT_Classic_Isotropic_0000_eng.html"), QStringLiteral("eng [k]"));
    EXPECT_EQ(Tech(o), QStringLiteral("ita k=3.50000 3.50000"));
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1033); // .ENG: ENG, eng, ita
    EXPECT_EQ(Tech(o), QStringLiteral("eng 3.50000"));
    // The loaded messages outlast this test, so Italian (1040) is put back for those that follow.
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
}

TEST_F(TransformReportTest, Kind18FillsGAndHFromTheirOwnFields)
{
    GfxRotoTransStreamableCoeffs r;
    r.kind = 18;
    // Eight values, 2 to 9, are laid eight bytes apart from offset 52 to 108, in the order of the
    // letters a to h.
    for (int i = 0; i < 8; ++i)
        Put(r, 52 + 8 * size_t(i), 2.0 + i);
    // Offset 92 is 52 + 8 * 5, the sixth value, so [f] turns into dashes while [g] and [h] still
    // show the seventh and eighth, 8 and 9.
    Put(r, 92, 1e39);
    CStandardRotoTraslaObj o;
    Load(o, r);
    WritePart(m_Dir, QStringLiteral("RT_Homographic_W_0000_ita.html"), QStringLiteral("[a]|[b]|[f]|[g]|[h]"));
    EXPECT_EQ(Tech(o), QStringLiteral("2.00000|3.00000|---|8.00000|9.00000"));
}

TEST_F(TransformReportTest, WithoutParametersTheTextsSaySoAndTheTableStillPrints)
{
    // Couples are added but nothing is computed, so the object holds no parameters and both texts
    // fall back to the same message.
    CStandardRotoTraslaObj o;
    SRotoTraslaCouple c;
    c.srcX = 1, c.srcY = 2, c.dstX = 3, c.dstY = 4;
    o.AddCouple(c);
    TdmRprt_NewRT r(nullptr);
    const TListReport rep = r.MakeReport(QStringLiteral("Titolo"), m_Doc.get(), &o);
    EXPECT_EQ(r.ReportField(QStringLiteral("CalcMethod2")), LoadLangString(213016));
    EXPECT_EQ(r.CalcTech(), LoadLangString(213016));
    ASSERT_EQ(rep.TableRows().size(), 1u);
    EXPECT_EQ(rep.TableRows()[0].value(0), QStringLiteral("1"));
}

TEST_F(TransformReportTest, AComputedReportReadsBackFromPdfAndHtml)
{
    const T_POINT2D src[4] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    CStandardRotoTraslaObj o;
    for (int i = 0; i < 4; ++i) {
        // The couple refers to its source point by identifier, which is how the table can show the
        // code S0 further down.
        CEntityPoint* s = NewPoint(src[i].X, src[i].Y, 0, QStringLiteral("S%1").arg(i));
        SRotoTraslaCouple c;
        c.srcEUID = s->GetEUID();
        c.srcX = src[i].X, c.srcY = src[i].Y;
        // A shift by (10, -5), with the third point 0.01 off so that the fit is not exact.
        c.dstX = src[i].X + 10, c.dstY = src[i].Y - 5 + (i == 2 ? 0.01 : 0);
        // A negative weight marks the couple as not used. The last couple still gets its table
        // row, so there are four rows, and its second cell says so.
        c.weight = i == 3 ? -1.0 : 1.0;
        o.AddCouple(c);
    }
    ASSERT_TRUE(o.Compute(15));
    TdmRprt_NewRT r(nullptr);
    r.SetPartsFolder(TestBinDir() + QStringLiteral("/Reports/rtf_parts/"));
    const TListReport rep = r.MakeReport(LoadLangString(211000), m_Doc.get(), &o);
    EXPECT_FALSE(rep.RichText().contains(QStringLiteral("Error")));
    // A leftover bracket would mean a placeholder that nothing filled in.
    EXPECT_FALSE(rep.RichText().contains(u'['));
    const auto rows = rep.TableRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][3], QStringLiteral("S0"));
    EXPECT_EQ(rows[3][1], LoadLangString(213013));
    const QString html = rep.Html();
    EXPECT_TRUE(html.contains(LoadLangString(211022)));
    EXPECT_TRUE(html.contains(QStringLiteral("<td align=\"left\">S2</td>")));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rt.pdf"));
    // Set before the report is made and exported, so that the document information can pick it up.
    QApplication::setApplicationDisplayName(QStringLiteral("GemraStudio"));
    TdmRprt_NewRT named(nullptr);
    const TListReport withCreator = named.MakeReport(QStringLiteral("T"), m_Doc.get(), &o);
    ASSERT_TRUE(withCreator.ExportPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Trimmed because a line end may follow the closing mark.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(bytes.contains("/Count 1")) << "one page";
    // The document information carries the application's title (UTF-16 in the file).
    EXPECT_TRUE(bytes.contains("/Title") && bytes.contains("/Creator"));
    // A folder that cannot take the file: no file, failure.
    EXPECT_FALSE(withCreator.ExportPdf(dir.filePath(QStringLiteral("no/such/rt.pdf"))));
    EXPECT_TRUE(withCreator.ExportHtml(dir.filePath(QStringLiteral("rt.html"))));
}

TEST_F(TransformReportTest, TheGeoreferencingReportTakesItsOwnTextsAndCodes)
{
    CStandardRotoTraslaObj o;
    for (int i = 0; i < 4; ++i) {
        SRotoTraslaCouple c;
        // The destinations are the sources doubled and shifted by (1000, 2000), an exact fit:
        // couple 1 goes from (10, 5) to (1020, 2010).
        c.srcX = 10.0 * i, c.srcY = 5.0 * (i % 2), c.dstX = 1000 + 20.0 * i, c.dstY = 2000 + 10.0 * (i % 2);
        o.AddCouple(c);
    }
    // Two codes for four couples, to see what the rows beyond the list show.
    const QStringList codes{QStringLiteral("P1"), QStringLiteral("P2")};
    TdmRprt_GeoRef none(nullptr);
    none.MakeReport(QStringLiteral("G"), &o, &codes);
    // Without computed parameters the method text is 52215, the same that kind 14 gets in the
    // table below.
    EXPECT_EQ(none.ReportField(QStringLiteral("CalcMethod2")), LoadLangString(52215));
    EXPECT_TRUE(none.VersionText().startsWith(QStringLiteral("Brevant Suite 365 ")));
    EXPECT_EQ(none.ReportField(QStringLiteral("sComputedBy")),
              LoadLangString(52216).replace(QStringLiteral("%s"), none.VersionText()));
    struct Case {
        int kind;
        int method;
        // Whether the report is expected to carry a formatted part or just plain text.
        bool part;
    };
    for (const Case c : {Case{15, 52049, true}, Case{14, 52215, false}, Case{11, 52214, false}, Case{18, 52214, false},
                         Case{20, 52052, true}}) {
        // Kind 18 is reached by a detour: the object is computed as 17, and the parameters are
        // then handed back labelled 18. The other kinds are computed under their own number.
        ASSERT_TRUE(o.Compute(c.kind == 20 ? 20 : c.kind == 18 ? 17 : c.kind)) << c.kind;
        GfxRotoTransStreamableCoeffs r;
        ASSERT_TRUE(o.GetSolverParams(&r));
        r.kind = uint32_t(c.kind);
        if (c.kind == 18 || c.kind == 11 || c.kind == 14)
            ASSERT_TRUE(o.SetSolverParams(&r));
        TdmRprt_GeoRef g(nullptr);
        g.SetPartsFolder(TestBinDir() + QStringLiteral("/Reports/rtf_parts/"));
        const TListReport rep = g.MakeReport(QStringLiteral("G"), &o, &codes);
        EXPECT_EQ(g.ReportField(QStringLiteral("CalcMethod2")), LoadLangString(c.method)) << c.kind;
        // A part is HTML and begins with a tag, so the first character tells whether one was used.
        EXPECT_EQ(!rep.RichText().startsWith(u'<') ? false : true, c.part) << c.kind;
        const auto rows = rep.TableRows();
        ASSERT_EQ(rows.size(), 4u);
        // Codes go to rows by position: the second code to the second row.
        EXPECT_EQ(rows[1][5], QStringLiteral("P2"));
        EXPECT_EQ(rows[2][5], QString()); // no code past the list
    }
}
