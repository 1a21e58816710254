#pragma once
// Which closed figures to build from the selected lines: all, the one holding a picked point,
// or the union figure; and whether they take the default colour and thickness on every side.
// The point comes only from the pick.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CDocument;
struct IInOutManager;

class TFormContorno : public QDialog {
    Q_OBJECT
public:
    explicit TFormContorno(QWidget* owner = nullptr);

    void SetInOut(IInOutManager* inOut) { m_InOut = inOut; }
    void SetDocument(CDocument* document) { m_Document = document; }

    // 1 all figures, 2 the figure holding the point, 3 the union figure, 0 none chosen.
    int GetMode() const;
    double GetPointX() const { return m_X; }
    double GetPointY() const { return m_Y; }
    void PickPoint();

    QRadioButton *rbGeneraTutto = nullptr, *rbDaPuntoInterno = nullptr, *rbBounding = nullptr;
    QLineEdit *PuntoEst = nullptr, *PuntoNord = nullptr;
    QLabel *lblEst = nullptr, *lblNord = nullptr;
    QPushButton* btnPick = nullptr;
    QCheckBox *ckDefColor = nullptr, *ckDefThick = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    void UpdateControls();

    IInOutManager* m_InOut = nullptr;
    CDocument* m_Document = nullptr;
    double m_X, m_Y;
};
