#pragma once
// The report of a raster image's georeferencing by point couples: title, method, the rich-text
// part with the computed parameters, the program's version, and the table of couples.

#include "platform/ui/ListReport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CStandardRotoTraslaObj;
class QWidget;

class TdmRprt_GeoRef {
public:
    explicit TdmRprt_GeoRef(QWidget* owner);
    ~TdmRprt_GeoRef();

    // Keeps the pointers (not owned) while the preview runs; codes: the destination codes by
    // couple, or null.
    void Print(const QString& title, CStandardRotoTraslaObj* object, const QStringList* codes);
    TListReport MakeReport(const QString& title, CStandardRotoTraslaObj* object, const QStringList* codes);

    QString ReportField(const QString& field) const;
    QString PointField(int index, const QString& field) const;
    // "Brevant Suite 365", the program's version and, when an update is installed, its number.
    const QString& VersionText() const { return m_Version; }
    void SetPartsFolder(const QString& folder) { m_PartsFolder = folder; }

    using TPreview = std::function<void(QWidget* owner, const TListReport& report)>;
    static TPreview& Preview();

private:
    QWidget* m_Owner;
    QString m_PartsFolder;
    QString m_Version;
    QString m_Title;
    CStandardRotoTraslaObj* m_Object = nullptr;
    const QStringList* m_Codes = nullptr;
    std::unique_ptr<TFieldsDataSet> m_Points;
};
