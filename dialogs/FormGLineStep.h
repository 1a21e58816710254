#pragma once
// The guide ticks along an entity: at a step or in equal parts, over the picked segment or the
// whole polyline, with their size on paper.

#include "platform/geometry/GeoTypes.h"

#include <QDialog>

class CBrvNoBaseObj;
class CCadEntity;
class CDocument;
class CGCadView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

struct SGLineStepValues {
    double Passo = 10;
    int Parti = 1;
    double Tacca = 0.01; // drawing-paper units
    bool ByParts = false;
    bool WholePolyline = true;
};

class TFormGLineStep : public QDialog {
    Q_OBJECT
public:
    explicit TFormGLineStep(QWidget* owner);
    ~TFormGLineStep() override;

    QRadioButton* rbPasso = nullptr;
    QRadioButton* rbParti = nullptr;
    QLineEdit* Passo = nullptr;
    QLineEdit* Parti = nullptr;
    QLabel* LabelTick = nullptr;
    QLineEdit* Tacca = nullptr;
    QGroupBox* ScopeGroup = nullptr;
    QRadioButton* rbPLine = nullptr;
    QRadioButton* rbSegmento = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Binds the values to the boxes and shows them. For a polyline the scope starts on the whole
    // polyline with both buttons enabled; for another entity both are unchecked and disabled.
    void BindValues(SGLineStepValues* values, bool polyline);
    void accept() override;

    // The whole command after the pick of the entity (a polyline's picked segment given by its
    // two ends): the dialog, then a short guide line square to the entity at every tick, all as
    // one undo step. The number of ticks drawn; 0 when cancelled or when there is nothing to tick.
    static int Execute(QWidget* owner, CDocument* doc, CGCadView* view, CCadEntity* entity, const T_POINT2D* segStart,
                       const T_POINT2D* segEnd);
    // More ticks than this in one run are refused: a tiny step must not hang the program.
    static constexpr int kMaxTicks = 100000;

private:
    CBrvNoBaseObj* m_Fields = nullptr;
    SGLineStepValues* m_Values = nullptr;
};
