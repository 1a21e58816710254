#pragma once
// The framing of a CAD view (centre, width, height, scale, rotation) and the reference scale of
// the drawing, for the command that sets them.

#include <QDialog>

class CBrvNoBaseObj;
class CBrvNoManager;
class CCadManager;
class CGCadView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct SViewParamsValues {
    double CenterX = 0, CenterY = 0;
    double Width = 0, Height = 0;
    double Scale = 1;
    double Rotation = 0; // radians
    double ReferenceScale = 1;
};

class TFormViewParamsCHG : public QDialog {
    Q_OBJECT
public:
    explicit TFormViewParamsCHG(QWidget* owner);
    ~TFormViewParamsCHG() override;

    QLineEdit* CenterX = nullptr;
    QLineEdit* CenterY = nullptr;
    QLineEdit* Width = nullptr;
    QLineEdit* Height = nullptr;
    QLineEdit* Scale = nullptr;
    QLineEdit* Rotation = nullptr;
    QLineEdit* ReferenceScale = nullptr;
    QLabel* Note = nullptr;
    QGroupBox* ReferenceGroup = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Binds the values to the boxes and shows them; on OK (every box read) the values hold what
    // the boxes say. The values must outlive the dialog's run.
    void BindValues(SViewParamsValues* values);
    // OK keeps the dialog open while a box does not read (that box gets the focus).
    void accept() override;

    // The reference scale shown for a size scale and the size scale stored for a reference scale:
    // the inverse, or the value itself when it is 0, not finite or beyond ±1e38.
    static double InvertScale(double value);
    // The whole command: the view's frame and the manager's reference scale shown; on OK the
    // frame set on the view (one scale for both axes) and the reference scale stored as every
    // size scale of the manager, the drawing repainted. False when cancelled or without both.
    static bool Execute(QWidget* owner, CGCadView* view, CCadManager* manager);

private:
    CBrvNoBaseObj* m_Fields = nullptr;
};
