/*
 * Builds the report of a roto-translation by point couples and hands it to a replaceable preview.
 * MakeReport stores title, document and object first, because ReportField, CalcTech and PointField
 * read them from the members. The method's name and the rich-text part both follow from the kind
 * in the solver's coefficients: FillCalcTechText loads an HTML template for that kind and puts
 * formatted values in place of its bracketed keys. Table cells come through m_Points, a data set
 * that calls back into this object, so the object and its couples must live as long as the report
 * is in use.
 */
#include "transform/reports/dmRprt_NewRT.h"

#include "transform/reports/CalcTechText.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {
constexpr int kReportsFolder = 600;

// Offsets count from 16 bytes before data: 52 reads at data + 36, and an offset below 16 is
// invalid. memcpy is used because such an address need not be aligned for a double.
double At(const GfxRotoTransStreamableCoeffs& p, size_t offset)
{
    double v;
    std::memcpy(&v, p.data + offset - 16, sizeof v);
    return v;
}

// Same offset rule as At, for a 32-bit word such as the flags of kind 14 at 52, just before its
// angle at 56.
uint32_t WordAt(const GfxRotoTransStreamableCoeffs& p, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, p.data + offset - 16, sizeof v);
    return v;
}

// Gives the language text id of a kind's name. An unlisted kind gets 213015, the text CalcTech
// also shows for a kind without a template, so a new kind needs its case here, in PartName and in
// FillCalcTechText.
int MethodText(int kind)
{
    switch (kind) {
    case 14: return 211021;
    case 15: return 211022;
    case 16: return 211023;
    case 11: return 211024;
    case 8: return 211025;
    case 13:
    case 20: return 211026;
    case 17: return 211027;
    case 18: return 211028;
    default: return 213015;
    }
}

// The file of a name in a folder, its letter case not minding.
QString FindNoCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    // An exact name wins; the scan matters on file systems that tell letter cases apart. No match,
    // or no such folder, gives an empty path.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

// The key stands without its brackets, the letter selects the format in ValueText, and decimals
// counts only for the letter 'R'.
struct SPlaceholder {
    const char* key;
    double value;
    char letter;
    int decimals = -1;
};

} // namespace

// The subfolder is appended without a separator, so the reports folder has to end with one.
TdmRprt_NewRT::TdmRprt_NewRT(QWidget* owner)
    : m_Owner(owner), m_PartsFolder(GetAppFolder(kReportsFolder) + QStringLiteral("rtf_parts/"))
{
}

TdmRprt_NewRT::~TdmRprt_NewRT() = default;

// One function object shared by all instances; assigning through the returned reference changes
// the viewer for every later Print.
TdmRprt_NewRT::TPreview& TdmRprt_NewRT::Preview()
{
    static TPreview preview = [](QWidget* owner, const TListReport& report) { report.Preview(owner); };
    return preview;
}

QString TdmRprt_NewRT::PartName(int kind)
{
    switch (kind) {
    case 14: return QStringLiteral("RT_Classic_Rigid_0000");
    case 15: return QStringLiteral("RT_Classic_Isotropic_0000");
    case 16: return QStringLiteral("RT_Classic_Anisotropic_0000");
    case 11: return QStringLiteral("RT_Barycentric_Rigid_W_0000");
    case 8: return QStringLiteral("RT_Barycentric_Isotropic_W_0000");
    case 13:
    case 20: return QStringLiteral("RT_Barycentric_Anisotropic_W_0000");
    case 17: return QStringLiteral("RT_Affine_W_0000");
    case 18: return QStringLiteral("RT_Homographic_W_0000");
    default: return {};
    }
}

QString TdmRprt_NewRT::ValueText(double v, char letter, int decimals)
{
    // Undefined or absurdly large numbers become dashes before any format is tried, so the
    // template never shows a huge digit string.
    if (!std::isfinite(v) || std::fabs(v) > 1e38)
        return QStringLiteral("---");
    switch (letter) {
    case 'A':
        return AngleToText(true, v);
    case 'C':
        return FormatRealDecimalsEx(5, true, v);
    case 'R':
        // Plain rounding to d decimals.
        return decimals < 0 ? _Double2StrW(v, -100) : QString::asprintf("%0.*f", decimals, v);
    case 'S': {
        int n = 5;
        // Small scales get more decimals, by the natural logarithm: 0.001 gives ceil(1 + 6.91) = 8
        // and prints 0.00100000, while 0.5 gives 2 and is raised to 5. Zero is kept away from the
        // logarithm and prints with 5 decimals.
        if (v != 0 && std::fabs(v) <= 1)
            n = std::clamp(int(std::ceil(1 - std::log(std::fabs(v)))), 5, 12);
        return QString::asprintf("%0.*f", n, v);
    }
    default:
        return QStringLiteral("---");
    }
}

// Clears out before asking the solver; false means there is no object or it has no parameters, and
// then out must not be used.
bool TdmRprt_NewRT::Params(GfxRotoTransStreamableCoeffs& out) const
{
    out = GfxRotoTransStreamableCoeffs();
    return m_Object && m_Object->GetSolverParams(&out);
}

// Returns either a filled template or a plain message: noParamsText without parameters,
// otherKindText for a kind without a template, or an error naming the file that was looked for.
QString FillCalcTechText(const GfxRotoTransStreamableCoeffs* params, const QString& partsFolder, int otherKindText,
                         int noParamsText, bool geoRef)
{
    // With geoRef set, kind 14 counts as having no parameters, while kinds 11 and 18 below count
    // as kinds without a template.
    if (!params || (geoRef && params->kind == 14))
        return LoadLangString(noParamsText);
    const GfxRotoTransStreamableCoeffs& p = *params;
    const int kind = int(p.kind);
    const QString part = geoRef && (kind == 11 || kind == 18) ? QString() : TdmRprt_NewRT::PartName(kind);
    if (part.isEmpty())
        return LoadLangString(otherKindText);
    QString first;
    QString text;
    bool found = false;
    QString own = GetCurrentLangExt();
    if (own.startsWith(u'.'))
        own.remove(0, 1);
    // Tries the current language, then English, then Italian, and stops at the first file that
    // opens; for kind 17 the English name is RT_Affine_W_0000_eng.html.
    for (const QString& lang : {own, QStringLiteral("eng"), QStringLiteral("ita")}) {
        if (lang.isEmpty())
            continue;
        const QString name = part + u'_' + lang + QStringLiteral(".html");
        // Keeps the most preferred name for the error message, not the last fallback tried.
        if (first.isEmpty())
            first = name;
        const QString path = FindNoCase(partsFolder, name);
        QFile f(path);
        if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) {
            text = QString::fromUtf8(f.readAll());
            found = true;
            break;
        }
    }
    if (!found)
        return QStringLiteral("Error: file not found (\"%1\")").arg(first);
    std::vector<SPlaceholder> values;
    switch (kind) {
    case 14:
        // Without rotation the translation is read from 112 and 120 instead of 64 and 72, and the
        // angle is shown as zero.
        if (WordAt(p, 52) & GfxRotoTransStreamableCoeffs::CL_FLAG_NOROTATION)
            values = {{"a", 0.0, 'A'}, {"dE", At(p, 112), 'C'}, {"dN", At(p, 120), 'C'}};
        else
            values = {{"a", At(p, 56), 'A'}, {"dE", At(p, 64), 'C'}, {"dN", At(p, 72), 'C'}};
        break;
    case 15:
        values = {{"a", At(p, 56), 'A'}, {"k", At(p, 80), 'S'}, {"dE", At(p, 64), 'C'}, {"dN", At(p, 72), 'C'}};
        break;
    case 16:
        // The second scale is stored as a ratio to the first: 2 at offset 80 and 1.5 at 88 show m
        // as 3.
        values = {{"a", At(p, 56), 'A'}, {"k", At(p, 80), 'S'}, {"m", At(p, 80) * At(p, 88), 'S'},
                  {"dE", At(p, 64), 'C'}, {"dN", At(p, 72), 'C'}};
        break;
    case 11:
        values = {{"a", std::atan2(At(p, 68), At(p, 76)), 'A'}, {"dE", At(p, 84), 'C'}, {"dN", At(p, 92), 'C'},
                  {"xb", At(p, 52), 'C'}, {"yb", At(p, 60), 'C'}};
        break;
    case 8:
        // Angle and scale are packed in one pair of coefficients: 3 and 4 give a scale of 5 and an
        // angle of atan2(3, 4).
        values = {{"a", std::atan2(At(p, 68), At(p, 76)), 'A'}, {"k", std::hypot(At(p, 68), At(p, 76)), 'S'},
                  {"dE", At(p, 100), 'C'}, {"dN", At(p, 108), 'C'}, {"xb", At(p, 52), 'R', 3},
                  {"yb", At(p, 60), 'R', 3}};
        break;
    case 13:
    case 20:
        // Here the scales have their own fields, and the first argument of atan2 is at the higher
        // offset, the reverse of kinds 8 and 11.
        values = {{"a", std::atan2(At(p, 92), At(p, 84)), 'A'}, {"k", At(p, 68), 'S'}, {"m", At(p, 76), 'S'},
                  {"dE", At(p, 100), 'C'}, {"dN", At(p, 108), 'C'}, {"xb", At(p, 52), 'R', 3},
                  {"yb", At(p, 60), 'R', 3}};
        break;
    case 17:
    case 18:
        values = {{"a", At(p, 52), 'S'}, {"b", At(p, 60), 'S'}, {"c", At(p, 68), 'C'},
                  {"d", At(p, 76), 'S'}, {"e", At(p, 84), 'S'}, {"f", At(p, 92), 'C'}};
        // Kind 18 shares the first six coefficients with kind 17 and adds two.
        if (kind == 18) {
            values.push_back({"g", At(p, 100), 'S'});
            values.push_back({"h", At(p, 108), 'S'});
        }
        break;
    default:
        break;
    }
    // Values are escaped because the template is HTML. A key the template lacks is simply skipped,
    // and a bracketed key without a value here stays in the text.
    for (const SPlaceholder& v : values)
        text.replace(u'[' + QString::fromLatin1(v.key) + u']', TdmRprt_NewRT::ValueText(v.value, v.letter, v.decimals).toHtmlEscaped());
    return text;
}

QString TdmRprt_NewRT::CalcTech() const
{
    GfxRotoTransStreamableCoeffs p;
    return FillCalcTechText(Params(p) ? &p : nullptr, m_PartsFolder, 213015, 213016, false);
}

// Resolves a field by name from the state MakeReport stored; an unknown name gives an empty
// string.
QString TdmRprt_NewRT::ReportField(const QString& field) const
{
    static const std::pair<const char*, int> titles[] = {
        {"tIndex", 213000}, {"tUse", 213001},     {"tWeight", 213002}, {"tSrcCode", 213003},
        {"tSrcE", 213004},  {"tSrcN", 213005},    {"tDstCode", 213006}, {"tDstE", 213007},
        {"tDstN", 213008},  {"tResidE", 213009},  {"tResidN", 213010}, {"tResidual", 213011}};
    if (field == u"Title")
        return m_Title;
    if (field == u"CalcMethod1")
        return LoadLangString(213014);
    if (field == u"CalcMethod2") {
        GfxRotoTransStreamableCoeffs p;
        return LoadLangString(Params(p) ? MethodText(int(p.kind)) : 213016);
    }
    if (field == u"rtfCalcTech")
        return CalcTech();
    for (const auto& [name, id] : titles)
        if (field == QLatin1String(name))
            return LoadLangString(id);
    return {};
}

// The index is zero-based, though the Index column shows it plus one. An index out of range, a
// missing object or an unknown field gives an empty cell.
QString TdmRprt_NewRT::PointField(int index, const QString& field) const
{
    if (!m_Object || index < 0 || index >= m_Object->GetCoupleCount())
        return {};
    const SRotoTraslaCouple& c = m_Object->GetCouple(index);
    auto code = [this](uint32_t euid) {
        // The code is looked up in the drawing at call time; a zero id, a missing manager or an
        // entity that is not a point leaves the cell empty.
        auto* p = euid && m_Manager ? dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(euid)) : nullptr;
        return p ? p->GetCode() : QString();
    };
    auto number = [](double v, int kind) { return IsUsableReal(v) ? _Double2StrW(v, kind) : QString(); };
    if (field == u"Index")
        return QString::number(index + 1);
    if (field == u"Use")
        return LoadLangString(c.IsUsed() ? 213012 : 213013);
    // The sign of a weight can mark an unused couple, as the couple-list loader sets it, so only
    // the magnitude is printed.
    if (field == u"Weight")
        return _Double2StrW(std::fabs(c.weight), -100);
    if (field == u"CodeSrc")
        return code(c.srcEUID);
    if (field == u"SrcE")
        return number(c.srcX, -100);
    if (field == u"SrcN")
        return number(c.srcY, -100);
    if (field == u"CodeDst")
        return code(c.dstEUID);
    if (field == u"DstE")
        return number(c.dstX, 5);
    if (field == u"DstN")
        return number(c.dstY, 5);
    if (field == u"ResidE")
        return number(c.residE, 5);
    if (field == u"ResidN")
        return number(c.residN, 5);
    // This spelling is the field's key and must match the one in the column table of MakeReport.
    if (field == u"Redisual")
        return number(c.residual, 5);
    return {};
}

TListReport TdmRprt_NewRT::MakeReport(const QString& title, CDocument* document, CStandardRotoTraslaObj* object)
{
    // These members must be set before the first ReportField call below, which would otherwise use
    // the previous report's data.
    m_Title = title;
    m_Document = document;
    m_Manager = document ? document->GetCadManager() : nullptr;
    m_Object = object;
    TListReport report;
    report.SetCreator(QApplication::applicationDisplayName());
    report.SetTitle(ReportField(QStringLiteral("Title")));
    report.SetHeading({ReportField(QStringLiteral("CalcMethod1")) + u' ' + ReportField(QStringLiteral("CalcMethod2"))});
    report.SetRichText(ReportField(QStringLiteral("rtfCalcTech")));
    static const std::pair<const char*, const char*> columns[] = {
        {"tIndex", "Index"}, {"tUse", "Use"},       {"tWeight", "Weight"},   {"tSrcCode", "CodeSrc"},
        {"tSrcE", "SrcE"},   {"tSrcN", "SrcN"},     {"tDstCode", "CodeDst"}, {"tDstE", "DstE"},
        {"tDstN", "DstN"},   {"tResidE", "ResidE"}, {"tResidN", "ResidN"},   {"tResidual", "Redisual"}};
    std::vector<SReportColumn> cols;
    for (const auto& [t, f] : columns) {
        const QString field = QString::fromLatin1(f);
        const bool text = field == u"Index" || field == u"Use" || field.startsWith(u"Code");
        const bool narrow = field.startsWith(u"Resid") || field == u"Redisual" || field == u"Index" || field == u"Use";
        cols.push_back({ReportField(QString::fromLatin1(t)), field, text ? 'L' : 'R', narrow ? 0.7 : 1.0});
    }
    // The report receives a plain pointer to this data set, so a further MakeReport call, which
    // replaces it, ends the use of an earlier report's table.
    m_Points = std::make_unique<TFieldsDataSet>(m_Object ? m_Object->GetCoupleCount() : 0,
                                                [this](int i, const QString& f) { return PointField(i, f); });
    report.SetTable(std::move(cols), m_Points.get());
    return report;
}

void TdmRprt_NewRT::Print(const QString& title, CDocument* document, CStandardRotoTraslaObj* object)
{
    const TListReport report = MakeReport(title, document, object);
    Preview()(m_Owner, report);
}
