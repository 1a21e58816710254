#pragma once
// A printed list: a title band, one row per line, and a page footer with the page number and
// the date. It lays itself out on any paged device, so the preview, the printer and the PDF
// export show the same pages; the HTML export is the same list as a page of text.

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QWidget;

class TListReport {
public:
    TListReport(QString title, QStringList rows) : m_Title(std::move(title)), m_Rows(std::move(rows)) {}

    // The text of the PDF's document information (the program's title).
    void SetCreator(const QString& creator) { m_Creator = creator; }

    // Lays the report out on the device's pages (the device's first page must be open);
    // answers the number of pages.
    int Render(QPagedPaintDevice& device) const;
    // The preview window with printing, modal over owner.
    void Preview(QWidget* owner) const;
    bool ExportPdf(const QString& path) const;
    bool ExportHtml(const QString& path) const;
    QString Html() const;

private:
    QString m_Title;
    QStringList m_Rows;
    QString m_Creator;
};
