/*
 * Gathers a report's records, either plain lines of text or a dataset read by field name, and
 * turns them into painted pages or HTML. Render, TableRows and the table branch of Html all take
 * their rows from Records, which starts a set table's dataset over on each call. Render does the
 * measuring and page splitting for any paged device, while Preview and ExportPdf set up a device
 * and hand it over. The setters come before these calls, and the dataset must stay alive through
 * them.
 */
#include "platform/ui/ListReport.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>

namespace {
// Rows keep their spaces: the key map pads its shortcuts into a column.
QFont RowFont()
{
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    QFont f(QString::fromLatin1("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(9);
    return f;
}

} // namespace

// Measures the text on the target device and shrinks the caller's font by the overflow. On a width
// of 150, a text needing 200 gets 0.97 * 150 / 200 = 0.7275, so 7.5 pt becomes about 5.5 pt; one
// needing 400 is held at 0.6, still takes about 240 and is cut. The font must be sized in points,
// since the new size comes from pointSizeF.
QString FitReportCell(const QString& text, QFont& font, qreal width, QPaintDevice* device)
{
    const qreal need = QFontMetricsF(font, device).horizontalAdvance(text);
    if (need <= width || need <= 0)
        return text;
    // Text wider than its column would run over the next one: it is drawn smaller, and only past
    // 60 % of the size cut with an ellipsis.
    font.setPointSizeF(font.pointSizeF() * std::max(0.6, 0.97 * width / need)); // a margin for hinting
    return QFontMetricsF(font, device).elidedText(text, Qt::ElideRight, width);
}

namespace {
QFont TableFont()
{
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    QFont f(QString::fromLatin1("DejaVu Sans"));
    f.setPointSizeF(7.5);
    return f;
}

Qt::Alignment AlignOf(char a)
{
    return Qt::AlignVCenter | (a == 'R' ? Qt::AlignRight : a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft);
}
} // namespace

// Keeps the dataset's pointer without owning it and reads nothing yet: the values are fetched when
// Records runs.
void TListReport::SetTable(std::vector<SReportColumn> columns, IReportDataSet* rows,
                           std::vector<std::pair<QString, QString>> child)
{
    m_Columns = std::move(columns);
    m_DataSet = rows;
    m_Child = std::move(child);
}

// Copies the values out, so Render can go over them for widths, page splits and drawing with a
// single walk, which leaves the dataset at its end. A null dataset or an empty column list falls
// back to the plain rows, one cell each.
std::vector<TListReport::SRecord> TListReport::Records() const
{
    std::vector<SRecord> out;
    if (!m_DataSet || m_Columns.empty()) {
        for (const QString& r : m_Rows)
            out.push_back({QStringList{r}, {}});
        return out;
    }
    for (m_DataSet->First(); !m_DataSet->Eof(); m_DataSet->Next()) {
        SRecord r;
        for (const SReportColumn& c : m_Columns)
            r.Cells << m_DataSet->Value(c.Field);
        // Value answers for the current record, so the child fields have to be read before Next
        // moves on.
        for (const auto& [label, field] : m_Child)
            r.Child.emplace_back(label, m_DataSet->Value(field));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<QStringList> TListReport::TableRows() const
{
    std::vector<QStringList> out;
    for (const SRecord& r : Records())
        out.push_back(r.Cells);
    return out;
}

// Measures first, then assigns records to pages, then paints: each footer prints the total number
// of pages, so the split must be complete before drawing. Answers 0 when painting can't start,
// which ExportPdf takes as a failure.
int TListReport::Render(QPagedPaintDevice& device) const
{
    QPainter p(&device);
    if (!p.isActive())
        return 0;
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF area(0, 0, page.width(), page.height());
    const bool table = m_DataSet && !m_Columns.empty();
    QFont titleFont = RowFont();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    const QFont rowFont = table ? TableFont() : RowFont();
    QFont headFont = rowFont;
    headFont.setBold(true);
    QFont footFont = RowFont();
    footFont.setPointSizeF(8);
    // Metrics are taken against the device: a printer puts many more pixels into the same point
    // size than a screen, whose metrics would make the bands too low.
    const qreal titleH = QFontMetricsF(titleFont, &device).height() * 2;
    const qreal lineH = QFontMetricsF(RowFont(), &device).height() * 1.3;
    const qreal rowH = QFontMetricsF(rowFont, &device).height() * 1.4;
    const qreal footH = QFontMetricsF(footFont, &device).height() * 2;

    // The rich-text block, laid out at the page's width and resolution.
    QTextDocument rich;
    qreal richH = 0;
    if (!m_RichText.isEmpty()) {
        // The layout needs the device before the size is read, so that the block's height is in
        // the same pixels as the bands.
        rich.documentLayout()->setPaintDevice(&device);
        rich.setDefaultFont(RowFont());
        rich.setHtml(m_RichText);
        rich.setTextWidth(area.width());
        richH = rich.size().height();
    }
    // Has to add up the same heights that drawing the first page adds to y below, including the
    // half line after the rich text; a band changed in one place only would shift the rows against
    // the footer.
    const qreal firstTop = titleH + lineH * m_Heading.size() + richH + (richH > 0 ? lineH / 2 : 0);
    const std::vector<SRecord> records = Records();
    const qreal headerH = table ? rowH : 0;
    // A master row and its child lines count as one block, so no page break falls between them:
    // two child pairs make three row heights.
    const qreal recordH = rowH * (1 + qreal(m_Child.size()));
    const qreal bottom = area.height() - footH;

    // Which records go on which page.
    std::vector<std::pair<int, int>> pages; // first, end
    {
        int i = 0;
        qreal top = firstTop;
        // The body runs once even without records, so an empty report still gets one page with its
        // title and footer.
        do {
            // With a table, a bottom of 1000, a top of 200, a header of 20 and records of 60 give
            // 780 / 60 = 13 records. The minimum of 1 keeps i moving when not even one record
            // fits.
            const int per = std::max(1, int((bottom - top - headerH) / recordH));
            const int end = std::min<int>(int(records.size()), i + per);
            pages.emplace_back(i, end);
            i = end;
            top = 0;
        } while (i < int(records.size()));
    }
    // Each column as wide as its widest text (title or value), the page's width shared out in
    // those proportions (columns with no text at all by their weights): numbers of many digits
    // get the room that short flags and row numbers leave.
    std::vector<qreal> widths(m_Columns.size(), 0);
    const qreal inset = QFontMetricsF(rowFont, &device).averageCharWidth() * 0.75; // each side of a cell
    if (table) {
        const QFontMetricsF rowM(rowFont, &device), headM(headFont, &device);
        const qreal pad = 2 * inset;
        qreal total = 0, weights = 0;
        for (size_t c = 0; c < m_Columns.size(); ++c) {
            qreal need = headM.horizontalAdvance(m_Columns[c].Title);
            for (const SRecord& r : records)
                need = std::max(need, rowM.horizontalAdvance(r.Cells.value(int(c))));
            widths[c] = need > 0 ? need + pad : 0;
            total += widths[c];
            weights += std::max(0.01, m_Columns[c].Weight);
        }
        // Needs of 300 and 100 on a page 1000 wide give 750 and 250. Without any text total is 0
        // and the weights decide: 1 and 3 give 250 and 750. The 0.01 floor keeps the divisor above
        // 0.
        for (size_t c = 0; c < m_Columns.size(); ++c)
            widths[c] = total > 0 ? area.width() * widths[c] / total
                                  : area.width() * std::max(0.01, m_Columns[c].Weight) / weights;
    }
    auto drawCells = [&](qreal y, const QStringList& cells, const QFont& font) {
        p.setFont(font);
        qreal x = 0;
        for (int c = 0; c < int(m_Columns.size()); ++c) {
            const qreal w = widths[size_t(c)];
            const QRectF cell(x + inset, y, std::max<qreal>(1, w - 2 * inset), rowH);
            const QString text = c < cells.size() ? cells[c] : QString();
            const int align = AlignOf(m_Columns[size_t(c)].Align) | Qt::TextSingleLine;
            // A copy for each cell, because FitReportCell shrinks the font it is given and one
            // long text must not affect its neighbours.
            QFont shown = font;
            const QString fitted = FitReportCell(text, shown, cell.width(), &device);
            p.setFont(shown);
            p.drawText(cell, align, fitted);
            p.setFont(font);
            x += w;
        }
    };
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    const int count = int(pages.size());
    for (int pg = 0; pg < count; ++pg) {
        if (pg > 0)
            device.newPage();
        qreal y = 0;
        if (pg == 0) { // the title band is on the first page only
            p.setFont(titleFont);
            p.drawText(QRectF(0, 0, area.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter, m_Title);
            y = titleH;
            p.setFont(RowFont());
            for (const QString& line : m_Heading) {
                p.drawText(QRectF(0, y, area.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += lineH;
            }
            if (richH > 0) {
                p.save();
                p.translate(0, y);
                rich.drawContents(&p);
                p.restore();
                y += richH + lineH / 2;
            }
        }
        if (table) {
            QStringList titles;
            for (const SReportColumn& c : m_Columns)
                titles << c.Title;
            drawCells(y, titles, headFont);
            p.drawLine(QPointF(0, y + rowH), QPointF(area.width(), y + rowH));
            y += rowH;
        } else {
            y = std::max(y, titleH);
        }
        for (int i = pages[size_t(pg)].first; i < pages[size_t(pg)].second; ++i) {
            const SRecord& r = records[size_t(i)];
            if (table) {
                drawCells(y, r.Cells, rowFont);
            } else {
                p.setFont(rowFont);
                p.drawText(QRectF(0, y, area.width(), rowH), Qt::AlignLeft | Qt::AlignVCenter, r.Cells.value(0));
            }
            y += rowH;
            for (const auto& [label, value] : r.Child) {
                p.setFont(rowFont);
                p.drawText(QRectF(area.width() * 0.05, y, area.width() * 0.3, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                           label);
                p.drawText(QRectF(area.width() * 0.35, y, area.width() * 0.6, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                           value);
                y += rowH;
            }
        }
        p.setFont(footFont);
        const QRectF foot(0, area.height() - footH, area.width(), footH);
        p.drawLine(foot.topLeft(), foot.topRight());
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, date);
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(pg + 1).arg(count));
    }
    return count;
}

void TListReport::Preview(QWidget* owner) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_Title);
    printer.setCreator(m_Creator);
    QPrintPreviewDialog dlg(&printer, owner);
    dlg.setWindowTitle(m_Title);
    // The dialog asks again whenever it has to rebuild its pages, and each Render walks the
    // dataset anew. The captured this stays valid because exec blocks until closing.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* p) { Render(*p); });
    dlg.exec();
}

bool TListReport::ExportPdf(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Declared outside the block because the writer must be gone before commit, while its page
    // count decides whether to commit at all.
    int pages = 0;
    {
        QPdfWriter pdf(&file);
        pdf.setTitle(m_Creator.isEmpty() ? m_Title : m_Creator);
        pdf.setCreator(m_Creator);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pages = Render(pdf);
    } // the writer ends the file as it goes
    if (pages <= 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString TListReport::Html() const
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + m_Title.toHtmlEscaped() +
                   QStringLiteral("</title></head><body>\n<h1>") + m_Title.toHtmlEscaped() +
                   QStringLiteral("</h1>\n");
    for (const QString& line : m_Heading)
        html += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>\n");
    if (!m_RichText.isEmpty()) {
        QTextDocument rich;
        rich.setHtml(m_RichText);
        QString body = rich.toHtml();
        const qsizetype b = body.indexOf(QStringLiteral("<body"));
        const qsizetype e = body.lastIndexOf(QStringLiteral("</body>"));
        // toHtml gives a whole document, which can't be nested in this one's body. The cut starts
        // 5 characters in, just after the tag name, so the body's attributes carry over to the div
        // along with its content.
        if (b >= 0 && e > b)
            body = QStringLiteral("<div") + body.mid(b + 5, e - b - 5) + QStringLiteral("</div>");
        html += body + u'\n';
    }
    if (m_DataSet && !m_Columns.empty()) {
        html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
        for (const SReportColumn& c : m_Columns)
            html += QStringLiteral("<th>") + c.Title.toHtmlEscaped() + QStringLiteral("</th>");
        html += QStringLiteral("</tr>\n");
        for (const SRecord& r : Records()) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < int(m_Columns.size()); ++c)
                html += QStringLiteral("<td align=\"%1\">")
                            .arg(m_Columns[size_t(c)].Align == 'R'   ? QStringLiteral("right")
                                 : m_Columns[size_t(c)].Align == 'C' ? QStringLiteral("center")
                                                                     : QStringLiteral("left")) +
                        r.Cells.value(c).toHtmlEscaped() + QStringLiteral("</td>");
            html += QStringLiteral("</tr>\n");
            // The pair sits under the columns after the first: five columns give a span of 4, a
            // single column is held at 1.
            for (const auto& [label, value] : r.Child)
                html += QStringLiteral("<tr><td></td><td colspan=\"%1\">").arg(std::max<int>(1, int(m_Columns.size()) - 1)) +
                        label.toHtmlEscaped() + QStringLiteral(": ") + value.toHtmlEscaped() +
                        QStringLiteral("</td></tr>\n");
        }
        html += QStringLiteral("</table>\n");
    } else {
        html += QStringLiteral("<pre>\n");
        for (const QString& row : m_Rows)
            html += row.toHtmlEscaped() + u'\n';
        html += QStringLiteral("</pre>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html;
}

bool TListReport::ExportHtml(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Html().toUtf8();
    // A short write skips commit, and the file object then discards its temporary file when it is
    // destroyed.
    return f.write(bytes) == bytes.size() && f.commit();
}
