/*
 * Keeps grid column widths in an ini section and puts them on a header view. ReadKeys and
 * WriteKeys handle rows of integers under numbered keys, the free load and save functions turn
 * them into pairs of column id and width, and TGridColumnLayout ties these to one file and
 * section. Loading has to come before ApplyWidths for saved widths to show, and each accepted
 * resize is saved at once.
 */
#include "dialogs/GridColumnLayout.h"

#include "app/core/AppFolders.h"
#include "platform/ini/IniFile.h"

#include <QHeaderView>
#include <QStringList>

namespace {
const QString kVersionKey = QStringLiteral("version");
const QString kVersion = QStringLiteral("HDRVER0100");
constexpr int kConfigFolder = 10100;

// A non-negative decimal integer and nothing else; -1 otherwise.
int ReadCount(const QString& s)
{
    const QString t = s.trimmed();
    // Nine digits always fit a 32-bit int, while ten could overflow. " 12 " gives 12; "-5", "+5"
    // and "1.5" give -1.
    if (t.isEmpty() || t.size() > 9)
        return -1;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return -1;
    return t.toInt();
}
} // namespace

QString GridLayoutPath(const QString& fileName)
{
    // No separator is added, so the folder text has to end with one.
    return GetAppFolder(kConfigFolder) + fileName;
}

Qt::Alignment GridColumnAlignment(char align)
{
    switch (align) {
    case 'R':
        return Qt::AlignRight;
    case 'C':
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

std::vector<std::vector<int>> GridLayoutDetail::ReadKeys(const QString& path, const QString& section, int count,
                                                         int parts)
{
    std::vector<std::vector<int>> keys;
    const TIniFile ini(path);
    // Another version gives an empty result, whereas a matching one gives one entry per column,
    // empty where the row is unusable.
    if (ini.ReadString(section, kVersionKey) != kVersion)
        return keys;
    keys.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const QStringList values = ini.ReadString(section, QString::number(i)).split(u',');
        // With two parts, "5,120,7" gives 5 and 120, while "5" and "5,x" leave the entry empty.
        if (values.size() < parts)
            continue;
        std::vector<int> k;
        for (int p = 0; p < parts; ++p)
            k.push_back(ReadCount(values[p]));
        if (std::all_of(k.begin(), k.end(), [](int v) { return v >= 0; }))
            keys[size_t(i)] = std::move(k);
    }
    return keys;
}

bool GridLayoutDetail::WriteKeys(const QString& path, const QString& section, const std::vector<std::vector<int>>& keys)
{
    TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteString(section, kVersionKey, kVersion);
    for (size_t i = 0; i < keys.size(); ++i) {
        QStringList values;
        for (int v : keys[i])
            values << QString::number(v);
        ini.WriteString(section, QString::number(i), values.join(u','));
    }
    return ini.EndUpdate();
}

void LoadGridLayout(SGridHeaderDef* headers, int count, const QString& path, const QString& section)
{
    // Defaults go in first, so a column without a usable saved row keeps its default width.
    for (int i = 0; i < count; ++i)
        headers[i].Width = headers[i].DefaultWidth;
    const auto keys = GridLayoutDetail::ReadKeys(path, section, count, 2);
    for (int i = 0; i < int(keys.size()); ++i) {
        const std::vector<int>& k = keys[size_t(i)];
        // The saved id must match the column now at that position: "7,120" in row 0 counts only if
        // column 0 has id 7. This keeps a width from landing on another column after the
        // definitions change.
        if (!k.empty() && k[0] == headers[i].Id)
            headers[i].Width = std::max(k[1], GridMinColumnWidth);
    }
}

bool SaveGridLayout(const SGridHeaderDef* headers, int count, const QString& path, const QString& section)
{
    std::vector<std::vector<int>> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({headers[i].Id, headers[i].Width});
    return GridLayoutDetail::WriteKeys(path, section, keys);
}

TGridColumnLayout::TGridColumnLayout(std::vector<SGridHeaderDef>& headers, QString fileName, QString section)
    : m_Headers(headers), m_FileName(std::move(fileName)), m_Section(std::move(section))
{
}

QString TGridColumnLayout::Section() const
{
    // An embedded grid gets its own section, so its widths do not overwrite the others; m_Embedded
    // must be set before loading.
    return m_Embedded ? QStringLiteral("Embedded") + m_Section : m_Section;
}

QString TGridColumnLayout::Path() const
{
    return GridLayoutPath(m_FileName);
}

void TGridColumnLayout::LoadGridLayout()
{
    ::LoadGridLayout(m_Headers.data(), int(m_Headers.size()), Path(), Section());
}

bool TGridColumnLayout::SaveGridLayout() const
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::SaveGridLayout(m_Headers.data(), int(m_Headers.size()), Path(), Section());
}

void TGridColumnLayout::ApplyWidths(QHeaderView* header) const
{
    if (!header)
        return;
    // The header does not size a section below its minimum, so the minimum drops to the narrowest
    // column, though never under 1.
    int minimum = GridMinColumnWidth;
    for (const SGridHeaderDef& h : m_Headers)
        minimum = std::min(minimum, h.Width);
    header->setMinimumSectionSize(std::max(minimum, 1));
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    for (int i = 0; i < int(m_Headers.size()) && i < header->count(); ++i) {
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        header->showSection(i);
        header->resizeSection(i, m_Headers[size_t(i)].Width);
    }
}

void TGridColumnLayout::ColumnResized(int position, int width, bool busy)
{
    // resizeSection in ApplyWidths makes the header emit sectionResized, so a host that forwards
    // that signal passes busy meanwhile to avoid a save per column.
    if (busy || position < 0 || position >= int(m_Headers.size()))
        return;
    m_Headers[size_t(position)].Width = width;
    SaveGridLayout();
}
