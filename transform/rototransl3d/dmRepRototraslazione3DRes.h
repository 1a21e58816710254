#pragma once
// The report of a 3D roto-translation: title, the seven parameters as label/value pairs and the
// count of couples, then one record per couple with its source, destination and residuals as
// a child band of label/value pairs, and the page footer. Values are produced by name.

#include "platform/ui/ListReport.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TRototraslazione3DResDlg;

class TdmRepRototraslazione3DRes {
public:
    explicit TdmRepRototraslazione3DRes(QWidget* owner);
    ~TdmRepRototraslazione3DRes();

    // Keeps the dialog (not owned) while the preview runs.
    void Print(const QString& title, TRototraslazione3DResDlg* source);
    TListReport MakeReport(const QString& title, TRototraslazione3DResDlg* source);

    // The one record of the report ("Title", "lbl_parameters", "dx", "s"...; other names empty).
    QString ReportValue(const QString& name) const;
    // A couple's record: "lbl_..." labels (prefix in any case), "name", and the grid texts
    // "index", "srcX" .. "dirResid3D".
    QString CoupleValue(int index, const QString& name) const;

    using TPreview = std::function<void(QWidget* owner, const TListReport& report)>;
    static TPreview& Preview();

private:
    QWidget* m_Owner;
    QString m_Title;
    TRototraslazione3DResDlg* m_Source = nullptr;
    std::unique_ptr<TFieldsDataSet> m_Couples;
};
