// The titled list report: which lines become the title and the rows, and its exports.
#include "platform/ui/ListReport.h"
#include "transform/reports/dmRprt_StringList.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// What the substitute preview saw: the HTML of the last report and how often the preview was asked
// for.
struct SPrinted {
    QString html;
    int calls = 0;
};

SPrinted PrintList(const QStringList& list)
{
    SPrinted out;
    // Preview returns a reference to a shared hook, so assigning to it redirects every later
    // Print. It must be put back before returning, because the lambda refers to the local out.
    auto& preview = TdmRprt_StringList::Preview();
    const auto kept = preview;
    preview = [&](QWidget*, const TListReport& r) {
        out.html = r.Html();
        ++out.calls;
    };
    TdmRprt_StringList report(nullptr);
    report.Print(&list);
    preview = kept;
    return out;
}
} // namespace

TEST(StringListReport, LineZeroIsTheTitleAndTheRestAreRows)
{
    struct Case {
        QStringList list;
        QString title;
        int rows;
    };
    for (const Case& c : {Case{{}, {}, 0}, Case{{"Commands"}, "Commands", 0}, Case{{"T", "a <b>", "c"}, "T", 2}}) {
        const SPrinted p = PrintList(c.list);
        EXPECT_EQ(p.calls, 1);
        EXPECT_TRUE(p.html.contains("<h1>" + c.title.toHtmlEscaped() + "</h1>"));
        // Each row ends in a newline inside the pre block, so counting newlines counts rows: "a",
        // "c" give two. An empty list still prints once, with an empty title.
        const QString body = p.html.section(QStringLiteral("<pre>\n"), 1).section(QStringLiteral("</pre>"), 0, 0);
        EXPECT_EQ(body.count(u'\n'), c.rows) << c.list.join(u'|').toStdString();
    }
    EXPECT_TRUE(PrintList({"T", "a <b>", "c"}).html.contains("a &lt;b&gt;\nc\n"));
}

TEST(StringListReport, DatasetsWalkAsTheReportReadsThem)
{
    const QStringList list{"T", "r1", "r2"};
    TdmRprt_StringList r(nullptr);
    auto& preview = TdmRprt_StringList::Preview();
    const auto kept = preview;
    // A preview that does nothing lets Print load the list without showing a window.
    preview = [](QWidget*, const TListReport&) {};
    r.Print(&list);
    preview = kept;
    QStringList rows;
    for (r.StringListDataSetFirst(); !r.StringListDataSetEof(); r.StringListDataSetNext())
        rows << r.TextRow();
    EXPECT_EQ(rows, QStringList({"r1", "r2"}));
    // The report dataset holds a single record, the title, so one step reaches its end.
    r.ReportDataSetFirst();
    EXPECT_FALSE(r.ReportDataSetEof());
    EXPECT_EQ(r.Title(), "T");
    r.ReportDataSetNext();
    EXPECT_TRUE(r.ReportDataSetEof());
}

TEST(StringListReport, ExportsWriteWholeFilesAndLongListsTakeSeveralPages)
{
    QStringList rows;
    for (int i = 0; i < 500; ++i)
        rows << QStringLiteral("%1  -  command %2").arg(QStringLiteral("Ctrl+F%1").arg(i % 12 + 1), 16).arg(i);
    const TListReport report(QStringLiteral("Commands"), rows);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    ASSERT_TRUE(report.ExportPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    QPdfWriter counter(dir.filePath("count.pdf"));
    // Render returns the number of pages it drew.
    EXPECT_GT(report.Render(counter), 5) << "500 rows do not fit a page";
    ASSERT_TRUE(report.ExportHtml(dir.filePath("list.html")));
    // The folder does not exist, so the export must report failure through its result.
    EXPECT_FALSE(report.ExportHtml(dir.filePath("no/such/folder/list.html")));
}

TEST(ListReportCells, AValueWiderThanItsColumnIsDrawnSmallerOrCutNeverOverTheNextOne)
{
    QTemporaryDir dir;
    QPdfWriter device(dir.filePath("cells.pdf"));
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(7.5);
    const QString number = QStringLiteral("-262.41229568374251");
    // Measured on the same device that FitReportCell receives, since text widths depend on the
    // resolution of the device.
    const qreal need = QFontMetricsF(base, &device).horizontalAdvance(number);
    struct Case {
        qreal width;
        bool whole;   // the text is kept whole
        bool smaller; // in a smaller font
    };
    // At 0.8 of the needed width shrinking is enough. At 0.3 even the smallest allowed font, 0.6
    // of the base or 4.5 points, is twice too wide, so the text is cut as well.
    for (const Case& c : {Case{need * 1.5, true, false}, Case{need * 0.8, true, true}, Case{need * 0.3, false, true}}) {
        QFont font = base;
        // The font is changed in place, which is why each case starts from a new copy of base.
        const QString shown = FitReportCell(number, font, c.width, &device);
        EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(shown), c.width) << c.width / need;
        EXPECT_EQ(shown == number, c.whole) << c.width / need << " " << qPrintable(shown);
        EXPECT_EQ(font.pointSizeF() < base.pointSizeF(), c.smaller) << c.width / need;
        EXPECT_GE(font.pointSizeF(), base.pointSizeF() * 0.6 - 1e-9);
    }
}
