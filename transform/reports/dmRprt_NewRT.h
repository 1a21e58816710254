#pragma once
// The report of a roto-translation by point couples: title, calculation method, a rich-text
// part explaining the method with the computed parameters filled in, the table of couples with
// their residuals, and the page footer.

#include "platform/ui/ListReport.h"

#include <QString>

#include <functional>
#include <memory>

class CCadManager;
class CDocument;
class CStandardRotoTraslaObj;
class QWidget;
struct GfxRotoTransStreamableCoeffs;

class TdmRprt_NewRT {
public:
    explicit TdmRprt_NewRT(QWidget* owner);
    ~TdmRprt_NewRT();

    // Keeps the pointers (not owned) while the preview runs.
    void Print(const QString& title, CDocument* document, CStandardRotoTraslaObj* object);
    // The report as Print shows it.
    TListReport MakeReport(const QString& title, CDocument* document, CStandardRotoTraslaObj* object);

    // The report record's fields (Title, CalcMethod1, CalcMethod2, rtfCalcTech, the column
    // titles tIndex..tResidual) and the couples' (Index, Use, Weight, CodeSrc, SrcE, SrcN,
    // CodeDst, DstE, DstN, ResidE, ResidN, Redisual) of the couple at `index`.
    QString ReportField(const QString& field) const;
    QString PointField(int index, const QString& field) const;

    // The rich-text part of a calculation kind ("" for a kind without one).
    static QString PartName(int kind);
    // The filled rich-text block for the object's parameters.
    QString CalcTech() const;
    // A placeholder's text by its format letter (A angle, C coordinate, R with decimals, S scale).
    static QString ValueText(double value, char letter, int decimals = -1);
    // The folder of the rich-text parts (the reports folder's "rtf_parts/" by default).
    void SetPartsFolder(const QString& folder) { m_PartsFolder = folder; }

    using TPreview = std::function<void(QWidget* owner, const TListReport& report)>;
    static TPreview& Preview();

private:
    bool Params(GfxRotoTransStreamableCoeffs& out) const;

    QWidget* m_Owner;
    QString m_PartsFolder;
    QString m_Title;
    CDocument* m_Document = nullptr;
    CCadManager* m_Manager = nullptr;
    CStandardRotoTraslaObj* m_Object = nullptr;
    std::unique_ptr<TFieldsDataSet> m_Points;
};
