/*
 * Builds the report of a georeferencing solution and hands it to a preview. MakeReport stores the
 * title, the object and the codes, then asks for texts by field name: ReportField answers for the
 * heading, the column titles and the rich text, PointField for the cells of one couple. The object
 * and the code list are kept as plain pointers, so they must stay alive as long as the report is
 * used.
 */
#include "transform/reports/dmRprt_GeoRef.h"

#include "app/BrevantIni.h"
#include "app/FileVersion.h"
#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "transform/reports/CalcTechText.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>

#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr int kReportsFolder = 600;

// Kinds 13 and 20 share one text. A kind not listed, such as 11, gets 52214, the same text the
// rich-text block uses for other kinds.
int MethodText(int kind)
{
    switch (kind) {
    case 15: return 52049;
    case 16: return 52050;
    case 8: return 52051;
    case 13:
    case 20: return 52052;
    case 17: return 52053;
    default: return 52214;
    }
}

QString ProgramVersion()
{
    QString version = QStringLiteral("Brevant Suite 365 ") +
                      GetFileVersionText(QCoreApplication::applicationDirPath() + QStringLiteral("/Version.ini"));
    const TBrevantIni ini;
    const QString update = ini.ReadLastString(QStringLiteral("LIVEUPDATER"), QStringLiteral("KBT32_005T"));
    bool ok = false;
    // Only the part before the first comma counts: "5,abc" adds " UPDT5", while a missing entry, a
    // non-number or 0 adds nothing.
    const int number = update.section(u',', 0, 0).trimmed().toInt(&ok);
    if (ok && number >= 1)
        version += QStringLiteral(" UPDT%1").arg(number);
    return version;
}
} // namespace

// The subfolder is joined on directly, so the folder from GetAppFolder has to end with a
// separator. The version text is read once here and reused for later reports.
TdmRprt_GeoRef::TdmRprt_GeoRef(QWidget* owner)
    : m_Owner(owner), m_PartsFolder(GetAppFolder(kReportsFolder) + QStringLiteral("rtf_parts/")),
      m_Version(ProgramVersion())
{
}

TdmRprt_GeoRef::~TdmRprt_GeoRef() = default;

// Returns a reference to one shared function, so assigning to it replaces the preview for all
// instances.
TdmRprt_GeoRef::TPreview& TdmRprt_GeoRef::Preview()
{
    static TPreview preview = [](QWidget* owner, const TListReport& report) { report.Preview(owner); };
    return preview;
}

QString TdmRprt_GeoRef::ReportField(const QString& field) const
{
    static const std::pair<const char*, int> titles[] = {
        {"tIndex", 52200}, {"tUse", 52201},   {"tWeight", 52212}, {"tSrcX", 52202},   {"tSrcY", 52203},     {"tCode", 52204},
        {"tDstX", 52205},  {"tDstY", 52206},  {"tResidX", 52207}, {"tResidY", 52208}, {"tResidual", 52209}};
    GfxRotoTransStreamableCoeffs p;
    const bool params = m_Object && m_Object->GetSolverParams(&p);
    if (field == u"Title")
        return m_Title;
    if (field == u"CalcMethod1")
        return LoadLangString(52213);
    // Kind 14 is reported as having no parameters even when the solver returns some, in line with
    // the rich-text block.
    if (field == u"CalcMethod2")
        return LoadLangString(params && p.kind != 14 ? MethodText(int(p.kind)) : 52215);
    if (field == u"rtfCalcTech")
        return FillCalcTechText(params ? &p : nullptr, m_PartsFolder, 52214, 52215, true);
    if (field == u"sComputedBy")
        return LoadLangString(52216).replace(QStringLiteral("%s"), m_Version);
    for (const auto& [name, id] : titles)
        if (field == QLatin1String(name))
            return LoadLangString(id);
    return {};
}

// Index counts from 0, while the printed number starts at 1. An index out of range, a missing
// object or an unknown field name gives an empty cell.
QString TdmRprt_GeoRef::PointField(int index, const QString& field) const
{
    if (!m_Object || index < 0 || index >= m_Object->GetCoupleCount())
        return {};
    const SRotoTraslaCouple& c = m_Object->GetCouple(index);
    // Undefined values, such as the residuals of an unsolved couple, print as blanks instead of a
    // huge number.
    auto number = [](double v, int kind) { return IsUsableReal(v) ? _Double2StrW(v, kind) : QString(); };
    if (field == u"Index")
        return QString::number(index + 1);
    if (field == u"Use")
        return LoadLangString(c.IsUsed() ? 52210 : 52211);
    // The sign of the weight marks whether the couple is used, so only its size is printed: -2
    // shows as 2, and the Use column tells the rest.
    if (field == u"Weight")
        return _Double2StrW(std::fabs(c.weight), -100);
    if (field == u"SrcX")
        return number(c.srcX, -100);
    if (field == u"SrcY")
        return number(c.srcY, -100);
    if (field == u"Code")
        return m_Codes && index < m_Codes->size() ? m_Codes->at(index) : QString();
    if (field == u"DstX")
        return number(c.dstX, 5);
    if (field == u"DstY")
        return number(c.dstY, 5);
    if (field == u"ResidX")
        return number(c.residE, 5);
    if (field == u"ResidY")
        return number(c.residN, 5);
    // The spelling must match the entry in the columns table of MakeReport; changing only one of
    // them would leave the column blank.
    if (field == u"Redisual")
        return number(c.residual, 5);
    return {};
}

TListReport TdmRprt_GeoRef::MakeReport(const QString& title, CStandardRotoTraslaObj* object, const QStringList* codes)
{
    // These three must be set before the first ReportField call, which reads them.
    m_Title = title;
    m_Object = object;
    m_Codes = codes;
    TListReport report;
    report.SetCreator(QApplication::applicationDisplayName());
    report.SetTitle(m_Title);
    report.SetHeading({ReportField(QStringLiteral("CalcMethod1")) + u' ' + ReportField(QStringLiteral("CalcMethod2")),
                       ReportField(QStringLiteral("sComputedBy"))});
    report.SetRichText(ReportField(QStringLiteral("rtfCalcTech")));
    static const std::pair<const char*, const char*> columns[] = {
        {"tIndex", "Index"}, {"tUse", "Use"},   {"tWeight", "Weight"},   {"tSrcX", "SrcX"},
        {"tSrcY", "SrcY"},   {"tCode", "Code"}, {"tDstX", "DstX"},       {"tDstY", "DstY"},
        {"tResidX", "ResidX"}, {"tResidY", "ResidY"}, {"tResidual", "Redisual"}};
    std::vector<SReportColumn> cols;
    for (const auto& [t, f] : columns) {
        const QString field = QString::fromLatin1(f);
        const bool text = field == u"Index" || field == u"Use" || field == u"Code";
        cols.push_back({ReportField(QString::fromLatin1(t)), field, text ? 'L' : 'R', text ? 0.7 : 1.0});
    }
    // The report gets only a raw pointer to this data set, and the callback captures this object.
    // A report is therefore usable only until the next MakeReport call or the end of this object.
    // The row count is fixed here.
    m_Points = std::make_unique<TFieldsDataSet>(m_Object ? m_Object->GetCoupleCount() : 0,
                                                [this](int i, const QString& f) { return PointField(i, f); });
    report.SetTable(std::move(cols), m_Points.get());
    return report;
}

void TdmRprt_GeoRef::Print(const QString& title, CStandardRotoTraslaObj* object, const QStringList* codes)
{
    const TListReport report = MakeReport(title, object, codes);
    // The report is a local, so a preview that goes on after returning must keep its own copy.
    Preview()(m_Owner, report);
}
