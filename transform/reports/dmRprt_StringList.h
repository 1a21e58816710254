#pragma once
// Prints a titled list of lines (line 0 is the title, every further line a row) in the
// report preview, from which the user prints or exports it.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TListReport;

class TdmRprt_StringList {
public:
    explicit TdmRprt_StringList(QWidget* owner);

    // Keeps the list (not owned) and shows the preview.
    void Print(const QStringList* list);

    // The two datasets the report walks: the title (one record) and the rows.
    bool ReportDataSetEof() const { return m_TitleIndex >= 1; }
    void ReportDataSetFirst() { m_TitleIndex = 0; }
    void ReportDataSetNext() { ++m_TitleIndex; }
    QString Title() const; // empty without a line
    void StringListDataSetFirst() { m_RowIndex = 0; }
    void StringListDataSetNext() { ++m_RowIndex; }
    bool StringListDataSetEof() const;
    QString TextRow() const; // line index + 1, when it exists

    // Shows a report; tests put a recorder here instead of the modal preview.
    using TPreview = std::function<void(QWidget* owner, const TListReport& report)>;
    static TPreview& Preview();

private:
    QWidget* m_Owner;
    const QStringList* m_List = nullptr;
    int m_TitleIndex = 0;
    int m_RowIndex = 0;
};
