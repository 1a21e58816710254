#pragma once
// How "Seleziona interni" combines the selected polygons: union (entities inside any polygon)
// or subtraction (those of the first, less those of the others), and whether figures that only
// cross a polygon count.

#include <QDialog>

class CDocument;
class QCheckBox;
class QPushButton;
class QToolButton;

class TFormSelezionaInterni : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelezionaInterni(QWidget* owner);

    bool Subtract() const;
    bool WhollyInside() const;

    QToolButton* SBUnione = nullptr;
    QToolButton* SBSottrazione = nullptr;
    QCheckBox* CKBIntersezioni = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

// The command: the dialog with its defaults and, on OK, the document's selection inside the
// selected polylines. True when confirmed.
bool SelectInsidePolygons(CDocument* document, QWidget* owner);
