#pragma once
// The point list of one document: an MDI child whose grid shows every point of the drawing as
// a row (code, name, coordinates, field-book data, symbol, colour, layer...), in step with the
// drawing - rows follow the live point list, and the grid's selection and the drawing's follow
// each other. Cells are edited in place, each change one undo step of the document; a header
// click sorts; the columns are chosen, ordered and sized by the user and kept in
// "PtListGrid.ini".

#include "mainwindow/AttachableForm.h"
#include "survey/pointlist/PtListHeader.h"

#include <QPixmap>
#include <QPointer>

#include <utility>
#include <vector>

class CCadEntity;
class CDocument;
class CEntityPoint;
class CGCadPalette;
class CPointSymbol;
class CVirtualListEntity;
class IVTEditLink;
class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QStatusBar;
class TPointListModel;
class TVirtualTreeView;
enum class EBulkSelect;
struct IFBPoint;
template <class T> class TSmartRef;

struct SFormElencoPuntiParams {
    CDocument* Document = nullptr;
    int Kind = 0; // the point list; any other kind is a programming error
    void* Reserved = nullptr;
};

// What a row's field-book point tells the list.
struct SPtListFieldBook {
    bool Present = false;
    int32_t Quality = 0;
    int32_t Measures = 0;
    uint32_t Flags = 0;
    bool Mismatch = false;
    uint32_t Integers[2] = {0, 0};
    double E = 0, N = 0, Z = 0;
};

class TFormElencoPunti : public TAttachableForm {
    Q_OBJECT
public:
    TFormElencoPunti(QWidget* owner, const SFormElencoPuntiParams& params);
    ~TFormElencoPunti() override;

    CDocument* GetDocument() const { return m_Document; }
    CVirtualListEntity* GetList() const { return m_List; }
    void ReloadPoints();

    // ---- cells (the grid asks for them when it paints) ----
    QString CellText(int row, int columnId) const;
    int CellImage(int row, int columnId) const;
    // Red, green or no colour (invalid) for a cell's text.
    QColor CellFontColor(int row, int columnId) const;
    static SPtListFieldBook ReadFieldBook(const CEntityPoint* p);
    // The image list of the grid (indexes 3 to 13 used).
    static const QPixmap& Image(int index);
    static constexpr int ImageSize = 16;
    // Custom drawing: in measure mode moves the content rectangle's left edge, in draw mode
    // paints (icon strip, symbol, swatch).
    void PaintCell(QPainter* painter, int row, int columnId, QRect& rect, bool measure) const;
    // Draws a point symbol in a cell square of the rectangle's height - 2; answers that side.
    int DrawPointSymbol(QPainter* painter, const QRect& rect, const CPointSymbol* symbol) const;

    // ---- layout ----
    void BuildColumns();
    // Widens the columns whose rows on screen no longer fit (longer numbers after a change of
    // units or decimals); a column wider than its cells keeps the width the user gave it.
    void WidenColumnsToFit();
    void SaveLayout();
    int RowHeight() const { return m_RowHeight; }
    const std::vector<int>& VisibleColumnIds() const;

    // ---- rows and status ----
    void RefreshRows();
    void UpdateStatusLine();
    QString StatusText() const;
    void SelectPointRow(const CCadEntity* point);

    // ---- editing ----
    bool CanEditCell(int row, int columnId) const;
    IVTEditLink* CreateCellEditor(int row, int column);
    // One row's accepted text, or choice; true when a step was added.
    bool ApplyNewText(int row, int columnId, const QString& text);
    bool ApplyListChoice(int row, int columnId, int index, const QString& text);
    bool ApplyColourChoice(int row, int paletteIndex);
    void FinishEdit(int row, int column, bool cancelled);
    bool PickColour(int& paletteIndex);
    // Tests choose the colour the dialog would give (-1: show the dialog).
    std::function<bool(const CGCadPalette* palette, int& index)> ColourPicker;

    // ---- sorting ----
    void SortByColumn(int column, Qt::MouseButton button = Qt::LeftButton);
    void SortByColumnId(int id, bool ascending);
    int GetSortColumnId() const { return m_SortColumnId; }
    bool IsSortAscending() const { return m_SortAscending; }
    // The grid column that shows the sort glyph, -1 for none.
    int SortGlyphColumn() const;
    void CancelSort(); // "Annulla ordinamento"

    // ---- selection ----
    void SelectEntityOfRow(int row);
    void DeselectEntityOfRow(int row);
    void SelectAllListed();
    void InvertListedSelection();
    void MarkSelectionStart();
    void MarkSelectionEnd();
    int GetSelectionStartMark() const { return m_SelStartMark; }

    // ---- commands ----
    void DeleteSelected();
    void ShowProperties();
    void EscapeCommand();
    bool ClipboardCommand(int id);
    void InsertNewPoint();
    bool HandleKeyAction(QKeyEvent* e);
    int GetPageJump() const { return m_PageJump; }
    void SetPageJump(int rows);
    void CustomizeGrid(); // "Personalizza griglia..."
    void StoreColumnWidth(int column, int width);
    void StoreColumnOrder();

    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    void OnFirstActivate() override;

    TVirtualTreeView* Grid() const { return vstPoints; }
    TPointListModel* Model() const { return m_Model; }
    QMenu* PopupMenu() const { return m_Popup; }

    TVirtualTreeView* vstPoints = nullptr;
    QWidget* pnlTopControls = nullptr;
    QPushButton* btnLayers = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;
    QAction* ActionCadOrder = nullptr;
    QAction* ActionPersonalizzaGriglia = nullptr;
    QAction* ActionSelStart = nullptr;
    QAction* ActionSelEnd = nullptr;
    QAction* ActionEnter = nullptr;
    QAction* ActionDEL = nullptr;
    QAction* ActionINS = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionSelectAll = nullptr;
    QAction* ActionUnselectAll = nullptr;
    QAction* ActionInvertSelection = nullptr;

protected:
    bool HandleMessage(TMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void MeasureRowHeight();
    void BindList();
    void CreateActions();
    void RegisterCommands();
    void ApplyTexts();
    void GridSelectionChanged(const class QItemSelection& selected, const class QItemSelection& deselected);
    void SyncSelection(int row);
    void BulkSelectListed(EBulkSelect how, bool alone);
    void PlaceSortGlyph();
    void PopupAboutToShow();
    bool IsDestroying() const { return m_Destroying; }
    // A point's protection refuses the change of a column; the message box tells why.
    bool RefusedByProtection(const CEntityPoint* p, int columnId) const;
    void AddStep(class TCommandPerformerGroup* group);
    CEntityPoint* PointOfRow(int row) const;

    CDocument* m_Document = nullptr;
    CVirtualListEntity* m_List = nullptr;
    TPointListModel* m_Model = nullptr;
    QMenu* m_Popup = nullptr;
    QMenu* m_PageMenu = nullptr;
    int m_Kind = 0;
    int m_SortColumnId = -1;
    bool m_SortAscending = true;
    int m_SelStartMark = -1;
    int m_PageJump = -1;
    int m_RowHeight = 18;
    bool m_Updating = false;
    bool m_RefreshPending = false;
    bool m_Destroying = false;
    bool m_MirroringToDrawing = false;
    bool m_SelectionAllDirty = false;
    // While "select all" or "invert" runs, the rows it left selected, found by its own walk: the
    // grid then need not read the rows again.
    bool m_RunsKnown = false;
    std::vector<std::pair<size_t, size_t>> m_KnownRuns;
    std::vector<int> m_SelectionRows;
    bool m_LayoutDirty = false;
    uint32_t m_LastChangedEuid = 0; // the last point an edit changed (by EUID, never by pointer)
};

// The main window's opening of a document's point list: one window per document, kept by the
// document's point-list token; an open one is shown and brought up to date.
TFormElencoPunti* OpenPointList(QWidget* mainForm, class CB3DProject* project, CDocument* document);

// Message ids the point list uses beyond its captions.
inline constexpr int PtListMsgBadCoordinate = 98024;
inline constexpr int PtListMsgCodeInUse = 98025;
inline constexpr int PtListMsgNoCode = 98026;
