#pragma once
// The column layout of one grid: per column its caption, whether it shows, the value it shows,
// its width and a sort position; the user hides, shows and reorders columns and the layout is
// kept in a section of the main ini file.

#include <QByteArray>
#include <QString>

#include <vector>

class TBrvDrawGrid;
class TIniManager;

struct SColumnRecord {
    QByteArray Caption;
    bool Visible = true;
    int32_t ValueId = 0;
    int32_t Width = 80;
    int32_t Order = 0;
};

class CColumnManager {
public:
    CColumnManager(int count, TBrvDrawGrid* grid);
    virtual ~CColumnManager() = default;

    int Count() const { return int(m_records.size()); }
    void SetCaption(int i, const QByteArray& text);
    void SetColumnId(int i, int32_t id);
    void SetWidth(int i, int32_t width);
    void SetOrder(int i, int32_t order);
    // The number of visible columns after the change (also for an index out of range).
    int SetVisible(int i, bool visible);
    int SetVisibleById(int32_t id, bool visible);
    QByteArray GetCaption(int i) const;
    bool IsVisible(int i) const;
    int32_t GetWidth(int i) const;
    int32_t GetColumnId(int i) const;
    int VisibleToIndex(int p) const;
    int32_t GetVisibleColumnId(int p) const;
    void SwapVisibleColumns(int a, int b);
    void SortByOrder();
    void SaveLayout(const QString& section, TIniManager* ini) const;
    void LoadLayout(const QString& section, TIniManager* ini);

private:
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    int VisibleCount() const;

    TBrvDrawGrid* m_grid;
    std::vector<SColumnRecord> m_records;
};
