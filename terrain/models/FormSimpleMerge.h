#pragma once
// "Unione modelli": the two TINs of the simple merge. OK stays disabled until two different
// models are chosen.

#include <QDialog>

class QComboBox;
class QPushButton;
class CCadManager;
class CEntityTriangles;

class TFormSimpleMerge : public QDialog {
    Q_OBJECT
public:
    explicit TFormSimpleMerge(QWidget* owner);

    void SetCadManager(CCadManager* manager);
    CEntityTriangles* GetSourceModel() const;
    CEntityTriangles* GetMergeModel() const;
    void UpdateOkButton();

    QComboBox* cbTrgSource = nullptr;
    QComboBox* cbTrgMerge = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* Button2 = nullptr;
};
