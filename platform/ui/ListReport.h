#pragma once
// A printed report in bands: a title band (title, heading lines, a rich-text block), a master
// band with column titles walking a named dataset (First/Next/Eof, values by field name), an
// optional child band of label/value pairs under each master row, and a page footer with the
// date and "page n / m". A plain list (title and rows of text) is the simplest such report.
// It lays itself out on any paged device, so the preview, the printer and the PDF export show
// the same pages; the HTML export is the same report as a page of text.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QFont;
class QPagedPaintDevice;
class QPaintDevice;
class QWidget;

// The text of a table cell as it fits `width` on the device: whole, in a smaller font (down to
// 60 %), else cut with an ellipsis; `font` is changed to the one to draw it with.
QString FitReportCell(const QString& text, QFont& font, qreal width, QPaintDevice* device);

// One dataset of a report band.
class IReportDataSet {
public:
    virtual ~IReportDataSet() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual QString Value(const QString& field) const = 0;
};

// A dataset of `count` records whose values a function gives by (record index, field name).
class TFieldsDataSet : public IReportDataSet {
public:
    TFieldsDataSet(int count, std::function<QString(int, const QString&)> value)
        : m_Count(count), m_Value(std::move(value))
    {
    }
    void First() override { m_Index = 0; }
    void Next() override { ++m_Index; }
    bool Eof() const override { return m_Index >= m_Count; }
    QString Value(const QString& field) const override { return m_Value(m_Index, field); }

private:
    int m_Count;
    int m_Index = 0;
    std::function<QString(int, const QString&)> m_Value;
};

struct SReportColumn {
    QString Title;
    QString Field;
    char Align = 'L'; // L, C, R
    double Weight = 1.0; // share of the page width while no column holds any text (else widths follow the texts)
};

class TListReport {
public:
    TListReport() = default;
    TListReport(QString title, QStringList rows) : m_Title(std::move(title)), m_Rows(std::move(rows)) {}

    // The text of the PDF's document information (the program's title).
    void SetCreator(const QString& creator) { m_Creator = creator; }
    void SetTitle(const QString& title) { m_Title = title; }
    // Lines printed under the title.
    void SetHeading(const QStringList& lines) { m_Heading = lines; }
    // A block of rich text (HTML) under the heading.
    void SetRichText(const QString& html) { m_RichText = html; }
    // The master band: the dataset is walked once, when the report is laid out or exported; a
    // child band prints (label, field) pairs of the same record under each row.
    void SetTable(std::vector<SReportColumn> columns, IReportDataSet* rows,
                  std::vector<std::pair<QString, QString>> child = {});

    const QString& Title() const { return m_Title; }
    const QString& Creator() const { return m_Creator; }
    const QString& RichText() const { return m_RichText; }
    // The master rows as walked (cells in column order).
    std::vector<QStringList> TableRows() const;

    // Lays the report out on the device's pages (the device's first page must be open);
    // answers the number of pages.
    int Render(QPagedPaintDevice& device) const;
    // The preview window with printing, modal over owner.
    void Preview(QWidget* owner) const;
    // Written whole or not at all: a failed export leaves an older file as it was.
    bool ExportPdf(const QString& path) const;
    bool ExportHtml(const QString& path) const;
    QString Html() const;

private:
    struct SRecord {
        QStringList Cells;
        std::vector<std::pair<QString, QString>> Child;
    };
    std::vector<SRecord> Records() const;

    QString m_Title;
    QStringList m_Rows;
    QString m_Creator;
    QStringList m_Heading;
    QString m_RichText;
    std::vector<SReportColumn> m_Columns;
    IReportDataSet* m_DataSet = nullptr;
    std::vector<std::pair<QString, QString>> m_Child;
};
