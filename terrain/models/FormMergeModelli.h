#pragma once
// "Merge modelli": the two TINs of the advanced merge, whether the result goes to a new model
// (its name, colour, layer and edge thickness) and the closed polyline within which the merge
// happens, picked in the CAD view. The 3D-model executor fills it, reads it and merges.

#include "document/MergeTrgParams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class CCadManager;
class CEntityPLine;
class CEntityTriangles;
class TFrameSelColor;
struct IInOutManager;

class TFormMergeModelli : public QDialog {
    Q_OBJECT
public:
    explicit TFormMergeModelli(QWidget* owner);

    void SetInOutObject(IInOutManager* inOut) { m_InOut = inOut; }
    // Binds the colour frame to the manager's palette and lists its TINs and layers.
    void SetCadManager(CCadManager* manager);
    // The closed polyline picked; none until one was.
    CEntityPLine* GetPerimeter() const { return m_Perimeter; }
    CEntityTriangles* GetSourceModel() const;
    CEntityTriangles* GetMergeModel() const;
    // The merge parameters as the dialog shows them.
    sMergeTrgParams GetParams() const;

    void ckNewTrgClick();
    void UpdateOkButton();
    void sbPerimeterClick();

    QComboBox* cbTrgSource = nullptr;
    QComboBox* cbTrgMerge = nullptr;
    QCheckBox* ckNewTrg = nullptr;
    QLineEdit* Name = nullptr;
    TFrameSelColor* TrgColor = nullptr;
    QComboBox* Layer = nullptr;
    QLineEdit* Thick = nullptr;
    QToolButton* sbPerimeter = nullptr;
    QLabel* PTEXT = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetTexts();

    IInOutManager* m_InOut = nullptr;
    CCadManager* m_CadManager = nullptr;
    CEntityPLine* m_Perimeter = nullptr;
    bool m_Shown = false;
};

// Fills a combo box with the manager's TINs (entity as item data), in drawing order.
void FillTinCombo(QComboBox* combo, CCadManager* manager);
// The TIN of the combo's current item; none when nothing is chosen.
CEntityTriangles* TinOfCombo(const QComboBox* combo);
