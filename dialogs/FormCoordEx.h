#pragma once
// Coordinate entry while drawing: the previous point (the pole) and the next point (the
// destination), given by its coordinates, the code of an existing point, its differences from
// the pole, or a distance along a direction counted from a reference angle with an angle or a
// square offset. Every field follows the others as the user types; each can be measured in the
// drawing. The record is written as the user edits; the caller takes the destination on OK.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class CBrvNoBaseObj;
struct IInOutManager;
struct TFormCoordExParams;

class TFormCoordEx : public QDialog {
    Q_OBJECT
public:
    TFormCoordEx(QWidget* owner, TFormCoordExParams* params);
    ~TFormCoordEx() override;

    bool IsSquareMode() const;
    // The recomputations after an edit of the direction, the deltas, the destination or the code.
    void DirectionChanged();
    void DeltasChanged();
    void DestinationChanged(bool fromCode);
    void CodeChanged();

    void PickPole();
    void PickDestination();
    void Measure();

    QLineEdit *PoloX = nullptr, *PoloY = nullptr, *PoloZ = nullptr;
    QLineEdit *DeltaX = nullptr, *DeltaY = nullptr, *DeltaZ = nullptr;
    QLineEdit *Distanza = nullptr, *AngRif = nullptr, *Angolo = nullptr, *Squadro = nullptr;
    QLineEdit *DestX = nullptr, *DestY = nullptr, *DestZ = nullptr;
    QLineEdit* Codice = nullptr;
    QRadioButton *rbAngolo = nullptr, *rbSquadro = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *tsAngolo = nullptr, *tsDistanza = nullptr;
    QPushButton *btnPikPolo = nullptr, *btnPikDest = nullptr, *btnMisura = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Derive();
    void Show(std::initializer_list<QLineEdit*> boxes);
    void Edited(QLineEdit* box);
    CBrvNoBaseObj* FieldOf(QLineEdit* box) const;

    TFormCoordExParams* m_P;
    IInOutManager* m_InOut = nullptr;
    CBrvNoBaseObj* m_Fields = nullptr;
    QLineEdit* m_LastFocus = nullptr;
    bool m_Updating = false;
};

// Fills the document's extended coordinate question with the dialog.
void InstallCoordExDialog();
