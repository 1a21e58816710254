#include "transform/reports/dmRprt_StringList.h"

#include "platform/ui/ListReport.h"

#include <QApplication>
#include <QStringList>

TdmRprt_StringList::TdmRprt_StringList(QWidget* owner) : m_Owner(owner) {}

TdmRprt_StringList::TPreview& TdmRprt_StringList::Preview()
{
    static TPreview preview = [](QWidget* owner, const TListReport& report) { report.Preview(owner); };
    return preview;
}

QString TdmRprt_StringList::Title() const
{
    return m_List && !m_List->isEmpty() ? m_List->first() : QString();
}

bool TdmRprt_StringList::StringListDataSetEof() const
{
    // Row r is line r + 1, so three lines give rows 0 and 1; the signed size makes an empty list
    // end at once.
    return !m_List || m_RowIndex >= m_List->size() - 1;
}

QString TdmRprt_StringList::TextRow() const
{
    return m_List && m_RowIndex + 1 < m_List->size() ? m_List->at(m_RowIndex + 1) : QString();
}

void TdmRprt_StringList::Print(const QStringList* list)
{
    m_List = list;
    ReportDataSetFirst();
    const QString title = ReportDataSetEof() ? QString() : Title();
    QStringList rows;
    for (StringListDataSetFirst(); !StringListDataSetEof(); StringListDataSetNext())
        rows << TextRow();
    TListReport report(title, rows);
    report.SetCreator(QApplication::applicationDisplayName());
    Preview()(m_Owner, report);
}
