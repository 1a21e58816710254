#pragma once
// The regular polygon the user is drawing: number of sides, side length and radius, kept
// consistent while they are edited (side = 2 x radius x sin(pi / sides)).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormRayRPoligon : public QDialog {
    Q_OBJECT
public:
    explicit TFormRayRPoligon(QWidget* owner = nullptr);

    // Fills the three fields from the sides and the radius.
    void SetValues(int sides, double radius);
    // The sides (at least 3) and the radius as the fields hold them; false when the radius does
    // not read.
    bool GetValues(int& sides, double& radius) const;

    QLineEdit* NumLati = nullptr;
    QLineEdit* DimLato = nullptr;
    QLineEdit* Raggio = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    int Sides();
    void SidesOrRadiusEdited();
    void SideEdited();

    bool m_Updating = false;
};

// Fills the document's regular-polygon and polyline-attribute questions (DocumentAsk.h) with
// their dialogs.
void InstallPolygonAndPLineAttributeDialogs();
