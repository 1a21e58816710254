#pragma once
// "Modifica griglia per correzione immagini raster": how many inner lines an image correction
// grid has. A change is previewed on the grid; it re-lays every vertex and cannot be undone, so
// Confirm asks first and then clears the document's undo history (its steps may move vertices
// that no longer exist). Cancel puts the grid back exactly as it was, moved vertices included.

#include "platform/geometry/GeoTypes.h"

#include <QDialog>

#include <vector>

class CDocument;
class CEntityImageCorrRefGrid;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TEditImgCorrRefGridDialog : public QDialog {
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2 };
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 30;

    // The grid is saved now; the document's history is cleared on Confirm.
    TEditImgCorrRefGridDialog(QWidget* owner, CDocument* document, CEntityImageCorrRefGrid* grid);

    // The counts of the edits on the grid (borders added), or the saved grid back.
    void ApplyLineCounts();
    void RestoreGrid();
    void btnConfirmClick();
    void reject() override;

    QSpinBox* edNumVertLines = nullptr;
    QSpinBox* edNumHorzLines = nullptr;
    QCheckBox* cbPreview = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Preview();
    void Repaint();

    CDocument* m_Document;
    CEntityImageCorrRefGrid* m_Grid;
    int m_SavedCols = 0;
    int m_SavedRows = 0;
    std::vector<T_POINT2D> m_SavedPoints;
    bool m_Busy = false;
};
