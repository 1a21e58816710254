#pragma once
// "Personalizza lista figure": which columns the entity list shows and in which order, and which
// kinds of entity it lists.

#include <QDialog>

#include <functional>

class CColumnManager;
class QCheckBox;
class QListWidget;
class QPushButton;
class QToolButton;

struct TFormModificaListaFigureParams {
    CColumnManager* Columns = nullptr;
    bool* Kinds = nullptr; // the list's eleven kind switches
    std::function<void()> OnChange;
};

class TFormModificaListaFigure : public QDialog {
    Q_OBJECT
public:
    TFormModificaListaFigure(QWidget* owner, const TFormModificaListaFigureParams& params);

    void MoveUp();
    void MoveDown();
    void Confirm();

    QListWidget* ckLIST = nullptr;
    QToolButton* sbUP = nullptr;
    QToolButton* sbDOWN = nullptr;
    QCheckBox* ckPunto = nullptr;
    QCheckBox* ckPolyLine = nullptr;
    QCheckBox* ckTesto = nullptr;
    QCheckBox* ckArco = nullptr;
    QCheckBox* ckImg = nullptr;
    QCheckBox* ckHatches = nullptr;
    QCheckBox* ckImgCorrRefGrids = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void UpdateArrows();

    TFormModificaListaFigureParams m_Params;
    QCheckBox* m_Boxes[7] = {};
};
