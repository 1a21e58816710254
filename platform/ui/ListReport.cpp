#include "platform/ui/ListReport.h"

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

namespace {
// Rows keep their spaces: the key map pads its shortcuts into a column.
QFont RowFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(9);
    return f;
}
} // namespace

int TListReport::Render(QPagedPaintDevice& device) const
{
    QPainter p(&device);
    if (!p.isActive())
        return 0;
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF area(0, 0, page.width(), page.height());
    QFont titleFont = RowFont();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    const QFont rowFont = RowFont();
    QFont footFont = rowFont;
    footFont.setPointSizeF(8);
    const qreal titleH = QFontMetricsF(titleFont, &device).height() * 2;
    const qreal rowH = QFontMetricsF(rowFont, &device).height() * 1.2;
    const qreal footH = QFontMetricsF(footFont, &device).height() * 2;
    const int perPage = std::max(1, int((area.height() - titleH - footH) / rowH));
    const int pages = std::max(1, int((m_Rows.size() + perPage - 1) / perPage));
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        qreal y = 0;
        if (page == 0) { // the title band is on the first page only
            p.setFont(titleFont);
            p.drawText(QRectF(0, 0, area.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter, m_Title);
        }
        y = titleH;
        p.setFont(rowFont);
        for (int i = page * perPage; i < std::min<int>(m_Rows.size(), (page + 1) * perPage); ++i) {
            p.drawText(QRectF(0, y, area.width(), rowH), Qt::AlignLeft | Qt::AlignVCenter, m_Rows[i]);
            y += rowH;
        }
        p.setFont(footFont);
        const QRectF foot(0, area.height() - footH, area.width(), footH);
        p.drawLine(foot.topLeft(), foot.topRight());
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, date);
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    }
    return pages;
}

void TListReport::Preview(QWidget* owner) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_Title);
    printer.setCreator(m_Creator);
    QPrintPreviewDialog dlg(&printer, owner);
    dlg.setWindowTitle(m_Title);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter* p) { Render(*p); });
    dlg.exec();
}

bool TListReport::ExportPdf(const QString& path) const
{
    QPdfWriter pdf(path);
    pdf.setTitle(m_Title);
    pdf.setCreator(m_Creator);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    return Render(pdf) > 0 && QFile::exists(path);
}

QString TListReport::Html() const
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + m_Title.toHtmlEscaped() +
                   QStringLiteral("</title></head><body>\n<h1>") + m_Title.toHtmlEscaped() +
                   QStringLiteral("</h1>\n<pre>\n");
    for (const QString& row : m_Rows)
        html += row.toHtmlEscaped() + u'\n';
    html += QStringLiteral("</pre>\n</body></html>\n");
    return html;
}

bool TListReport::ExportHtml(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Html().toUtf8();
    return f.write(bytes) == bytes.size() && f.commit();
}
