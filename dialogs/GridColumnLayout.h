#pragma once
// The column layouts of the list grids: each list has a header table fixed by the program (one
// record per column, shared by every instance of its window) and a small ini file in the
// configuration folder ("version" = "HDRVER0100" and a key per column position).
// Two forms:
// - fixed order: key i holds "id,width"; the columns always stand in the program's order and a
//   key whose id is not the column at its position is ignored;
// - ordered: key i holds "id,visible,width"; the column with that id moves to position i.
// Anything that does not read leaves the column as it was; a layout that cannot be written simply
// does not persist.

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QHeaderView;

struct SGridHeaderDef {
    int Id = 0;        // column id, the column's tag and what the file stores
    int CaptionId = 0; // message id of the caption
    int DefaultWidth = 100;
    int Width = 100;
    char Align = 'L'; // 'L', 'R' or 'C'
};

// A record with its default width.
inline SGridHeaderDef MakeGridHeader(int id, int captionId, int width, char align)
{
    return SGridHeaderDef{id, captionId, width, width, align};
}

// A record of an ordered layout: the column may also be hidden.
struct SOrderedGridHeaderDef : SGridHeaderDef {
    int Visible = 1;
};

inline constexpr int GridMinColumnWidth = 8;

// The layout file of that name in the configuration folder.
QString GridLayoutPath(const QString& fileName);
// Qt's alignment for a record's letter; any other letter is left.
Qt::Alignment GridColumnAlignment(char align);

// Fixed order: every width back to its default, then each readable key of the section whose id
// is the column at its position sets that column's width (at least 8).
void LoadGridLayout(SGridHeaderDef* headers, int count, const QString& path, const QString& section);
// Both forms write the version and one key per position, widths as held; other keys and sections
// of the file stay. False when the file could not be written.
bool SaveGridLayout(const SGridHeaderDef* headers, int count, const QString& path, const QString& section);

namespace GridLayoutDetail {
// The section's key values that read: for each position, the numbers of its key (`parts` of
// them, non-negative), or nothing. Empty when the version is not "HDRVER0100".
std::vector<std::vector<int>> ReadKeys(const QString& path, const QString& section, int count, int parts);
// One key per position: "id,visible,width" (ordered) or "id,width".
bool WriteKeys(const QString& path, const QString& section, const std::vector<std::vector<int>>& keys);
} // namespace GridLayoutDetail

// Ordered: each readable key moves the column of its id to the key's position by exchange with
// the record there, and sets its visibility and width (at least 8); an id no column has is
// skipped. H is SOrderedGridHeaderDef or a record built on it.
template <class H> void LoadOrderedGridLayout(H* headers, int count, const QString& path, const QString& section)
{
    const auto keys = GridLayoutDetail::ReadKeys(path, section, count, 3);
    for (int i = 0; i < int(keys.size()); ++i) {
        const std::vector<int>& k = keys[size_t(i)];
        if (k.empty())
            continue;
        int at = -1;
        for (int j = 0; j < count && at < 0; ++j)
            if (headers[j].Id == k[0])
                at = j;
        if (at < 0)
            continue;
        std::swap(static_cast<SOrderedGridHeaderDef&>(headers[at]), static_cast<SOrderedGridHeaderDef&>(headers[i]));
        headers[i].Visible = k[1] != 0 ? 1 : 0;
        headers[i].Width = std::max(k[2], GridMinColumnWidth);
    }
}

template <class H>
bool SaveOrderedGridLayout(const H* headers, int count, const QString& path, const QString& section)
{
    std::vector<std::vector<int>> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back({headers[i].Id, headers[i].Visible ? 1 : 0, headers[i].Width});
    return GridLayoutDetail::WriteKeys(path, section, keys);
}

// The fixed-order layout of one list grid whose model takes its columns from the header table:
// the file, the standalone section and, shown inside another window, the "Embedded" one.
class TGridColumnLayout {
public:
    TGridColumnLayout(std::vector<SGridHeaderDef>& headers, QString fileName, QString section);

    void SetEmbedded(bool embedded) { m_Embedded = embedded; }
    bool Embedded() const { return m_Embedded; }
    QString Section() const;
    QString Path() const;
    const std::vector<SGridHeaderDef>& Headers() const { return m_Headers; }

    void LoadGridLayout();
    bool SaveGridLayout() const;
    // Loads the layout and gives the grid one column per record with its width; `busy` is set
    // meanwhile so that the grid's handlers (the resize hook among them) stay quiet.
    // `rebuild` makes the model show the table's columns again.
    template <class F> void BuildColumns(QHeaderView* header, bool& busy, F&& rebuild)
    {
        busy = true;
        LoadGridLayout();
        rebuild();
        ApplyWidths(header);
        busy = false;
    }
    // The grid's report that the column at `position` now has `width`.
    void ColumnResized(int position, int width, bool busy);

private:
    void ApplyWidths(QHeaderView* header) const;

    std::vector<SGridHeaderDef>& m_Headers;
    QString m_FileName, m_Section;
    bool m_Embedded = false;
};
