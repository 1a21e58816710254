#pragma once
// The layers dialog of a document: every layer with its visible, frozen and printable flags,
// colour and line thickness. Edits are collected here and applied on "Conferma" as one undo step
// of the document (new layers and the current layer directly); rows hold their layers by EUID,
// so a layer that went away meanwhile is never reached.

#include "document/FormLayersParams.h"
#include "platform/cadengine/CadTypes.h"

#include <QDialog>
#include <QString>

#include <vector>

class CLayer;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TBrvDrawGrid;
class TFrameSelColor;

class TFormLayers : public QDialog {
    Q_OBJECT
public:
    // One row of the grid.
    struct SRow {
        QString Name;
        bool Selected = false;
        uint32_t LayerEuid = 0; // 0: added here, not yet created
        bool Visible = true;
        bool Frozen = false;
        bool Printable = true;
        tagCOLORSTRUCT Color = tagCOLORSTRUCT::Palette(7);
        double Thickness = 0.0001; // metres
    };
    struct SRemoved {
        QString Name;
        uint32_t LayerEuid = 0;
    };

    TFormLayers(QWidget* owner, TFormLayersParams& params);
    ~TFormLayers() override;

    const std::vector<SRow>& Rows() const { return m_Rows; }
    const std::vector<SRemoved>& Removed() const { return m_Removed; }
    int CurrentRow() const { return m_Current; }
    // The row's layer as the CAD manager has it now; null for a new row or a layer gone.
    CLayer* LayerOf(const SRow& row) const;

    // ---- what the buttons and the grid do ----
    void SelectRows(const std::vector<int>& rows);
    void AddLayer();
    void DeleteSelected();
    void DeleteEmptyLayers();
    void MakeCurrent();
    void SelectEntities(bool select);
    // Sets a flag column (1 visible, 2 frozen, 3 printable) on the selected rows to the inverse
    // of the row's value.
    void ToggleColumn(int row, int column);
    // Renames a row; false (and a message) for an empty name or one another row has.
    bool RenameRow(int row, const QString& text);
    void SetThicknessText(int row, const QString& text);
    void ToggleDetails();
    bool Apply();

    TBrvDrawGrid* LayersDrawGrid = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDEL = nullptr;
    QPushButton* btnDelEmptyLayers = nullptr;
    QPushButton* btnCurrent = nullptr;
    QPushButton* btnSelEntity = nullptr;
    QPushButton* btnUnselEntity = nullptr;
    QPushButton* btnDetails = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* Dettagli = nullptr;
    QLineEdit* Name = nullptr;
    QLineEdit* LineThick = nullptr;
    TFrameSelColor* FrameSelColor = nullptr;
    QCheckBox* ckVisible = nullptr;
    QCheckBox* ckFrozen = nullptr;
    QCheckBox* ckPrintable = nullptr;
    QLabel* lblCurrent = nullptr;
    QLabel* lblSTATUS = nullptr;
    // A button held down this long on a name or thickness cell edits it in place.
    static constexpr int kEditHoldMs = 1500;
    QTimer* TimerEditMode = nullptr;
    // The ini section of the grid's column widths.
    static constexpr const char* GridSection = "LAYERS_GRID";

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillGrid();
    void PaintRow(int row);
    void ShowDetails(int row = -1);
    void UpdateLabels();
    void GridSelectionChanged();
    bool NameTaken(const QString& name, int except) const;
    void RemoveRows(bool selectedOnly);
    void DetailsChanged(int what);
    QString CleanName(const QString& text) const;
    bool IsSystemRow(const SRow& row) const;

    TFormLayersParams& m_Params;
    std::vector<SRow> m_Rows;
    std::vector<SRemoved> m_Removed;
    int m_Current = 0;
    int m_HoldRow = -1, m_HoldColumn = -1; // the cell where the button went down
    bool m_HoldDone = false;          // held long enough: the editor opens as the button comes up
    bool m_Busy = false;
    static bool s_DetailsHidden;
};

// Gives the document its layers dialog (the main window calls it at start-up).
void InstallLayersDialogHook();
