/*
 * Turns the results dialog into a list report by looking up values by name. MakeReport stores the
 * title and the dialog first, then asks ReportValue for the heading lines and CoupleValue for the
 * table labels; the data set gets a callback to CoupleValue for the couples' fields. Couple cells
 * come from the dialog's GridText through the grid's column tags. The dialog and this object must
 * both outlive the use of the report.
 */
#include "transform/rototransl3d/dmRepRototraslazione3DRes.h"

#include "app/core/LangSupport.h"
#include "transform/rototransl3d/GeoRef3DResultAccess.h"
#include "transform/rototransl3d/Rototraslazione3DResDlg.h"

#include <QApplication>

#include <utility>
#include <vector>

namespace {
// Couple value names and the grid column tags they read.
const std::pair<const char*, int> kCoupleFields[] = {
    {"index", 0},  {"srcX", 50},      {"srcY", 51},      {"srcZ", 52},      {"dstX", 60},        {"dstY", 61},
    {"dstZ", 62},  {"dirResidX", 70}, {"dirResidY", 71}, {"dirResidZ", 72}, {"dirResid3D", 80},
};
const std::pair<const char*, int> kCoupleLabels[] = {
    {"lbl_name", 209510},      {"lbl_index", 209511},     {"lbl_srcX", 209512},      {"lbl_srcY", 209513},
    {"lbl_srcZ", 209514},      {"lbl_dstX", 209515},      {"lbl_dstY", 209516},      {"lbl_dstZ", 209517},
    {"lbl_dirResidX", 209518}, {"lbl_dirResidY", 209519}, {"lbl_dirResidZ", 209520}, {"lbl_dirResid3D", 209521},
};
const std::pair<const char*, int> kReportLabels[] = {
    {"lbl_parameters", 209501}, {"lbl_dx", 209502}, {"lbl_dy", 209503}, {"lbl_dz", 209504},
    {"lbl_rx", 209505},         {"lbl_ry", 209506}, {"lbl_rz", 209507}, {"lbl_s", 209508},
};
} // namespace

TdmRepRototraslazione3DRes::TdmRepRototraslazione3DRes(QWidget* owner) : m_Owner(owner) {}

TdmRepRototraslazione3DRes::~TdmRepRototraslazione3DRes() = default;

TdmRepRototraslazione3DRes::TPreview& TdmRepRototraslazione3DRes::Preview()
{
    static TPreview preview = [](QWidget* owner, const TListReport& report) { report.Preview(owner); };
    return preview;
}

// The title answers even before a source is set; the other names need the dialog and give an empty
// text without it, as does an unknown name.
QString TdmRepRototraslazione3DRes::ReportValue(const QString& name) const
{
    if (name == QLatin1String("Title"))
        return m_Title;
    if (!m_Source)
        return {};
    // The message text is itself the format string, so it must take exactly one int.
    if (name == QLatin1String("lbl_ptlist"))
        return QString::asprintf(LoadLangString(209500).toUtf8().constData(), int(m_Source->Rows().size()));
    for (const auto& [key, id] : kReportLabels)
        if (name == QLatin1String(key))
            return LoadLangString(id);
    static const char* const translations[3] = {"dx", "dy", "dz"};
    static const char* const rotations[3] = {"rx", "ry", "rz"};
    for (int a = 0; a < 3; ++a) {
        if (name == QLatin1String(translations[a]))
            return m_Source->TranslationText(a);
        if (name == QLatin1String(rotations[a]))
            return m_Source->RotationText(a);
    }
    if (name == QLatin1String("s")) {
        const double s = GetGeoRef3DScale(m_Source->Result());
        // This message is a format too and must take two doubles, first the scale, then its
        // difference from 1 in millionths: 1.00002 gives 20.
        return QString::asprintf(LoadLangString(209509).toUtf8().constData(), s, (s - 1.0) * 1000000.0);
    }
    return {};
}

QString TdmRepRototraslazione3DRes::CoupleValue(int index, const QString& name) const
{
    // Labels ignore index and source, which lets MakeReport ask for them with index 0 even when
    // there are no couples. The prefix matches in either case, the key itself exactly.
    if (name.startsWith(QLatin1String("lbl_"), Qt::CaseInsensitive)) {
        for (const auto& [key, id] : kCoupleLabels)
            if (name == QLatin1String(key))
                return LoadLangString(id);
        return {};
    }
    if (name == QLatin1String("name"))
        return QString::asprintf("%d", index + 1);
    if (!m_Source)
        return {};
    for (const auto& [key, tag] : kCoupleFields)
        if (name == QLatin1String(key))
            return m_Source->GridText(index, tag);
    return {};
}

TListReport TdmRepRototraslazione3DRes::MakeReport(const QString& title, TRototraslazione3DResDlg* source)
{
    m_Title = title;
    m_Source = source;
    // The callback captures this, and the table below gets a bare pointer to the data set. Making
    // another report destroys the previous data set.
    m_Couples = std::make_unique<TFieldsDataSet>(source ? int(source->Rows().size()) : 0,
                                                 [this](int i, const QString& f) { return CoupleValue(i, f); });
    TListReport report;
    report.SetTitle(title);
    report.SetCreator(QApplication::applicationDisplayName());
    QStringList heading{ReportValue(QStringLiteral("lbl_parameters"))};
    for (const char* v : {"dx", "dy", "dz", "rx", "ry", "rz", "s"}) {
        const QString name = QString::fromLatin1(v);
        heading << ReportValue(QStringLiteral("lbl_") + name) + QStringLiteral(": ") + ReportValue(name);
    }
    heading << ReportValue(QStringLiteral("lbl_ptlist"));
    report.SetHeading(heading);
    std::vector<std::pair<QString, QString>> child;
    // The number, tag 0, is skipped because the main column already shows it through name; the
    // other ten fields become child columns.
    for (const auto& [key, tag] : kCoupleFields)
        if (tag != 0)
            child.emplace_back(CoupleValue(0, QStringLiteral("lbl_") + QLatin1String(key)), QLatin1String(key));
    report.SetTable({{CoupleValue(0, QStringLiteral("lbl_name")), QStringLiteral("name"), 'L', 1.0}}, m_Couples.get(),
                    std::move(child));
    return report;
}

void TdmRepRototraslazione3DRes::Print(const QString& title, TRototraslazione3DResDlg* source)
{
    // The report is a local that ends with this call, so a replaced preview must not keep the
    // reference.
    const TListReport report = MakeReport(title, source);
    Preview()(m_Owner, report);
}
