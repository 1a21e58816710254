#pragma once
// "Imposta colore triangoli": one colour for the triangles, or each triangle the colour of the
// polygon it lies in. The opener sets the choice before showing it and reads it after OK.

#include <QDialog>

class QPushButton;
class QRadioButton;
class TFrameSelColor;

class TFormTrgColorByPLine : public QDialog {
    Q_OBJECT
public:
    explicit TFormTrgColorByPLine(QWidget* owner);

    TFrameSelColor* TrgColor = nullptr;
    QRadioButton* rbColore = nullptr;
    QRadioButton* rbColorePLine = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
