#pragma once
// A scale factor from a distance measured in the drawing and its real value.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormFattoreDiScala : public QDialog {
    Q_OBJECT
public:
    explicit TFormFattoreDiScala(QWidget* owner);

    QLineEdit* MisuraCad = nullptr;   // shown for reference, not read back
    QLineEdit* MisuraReale = nullptr;
    QPushButton* Button1 = nullptr;   // confirm
    QPushButton* Button2 = nullptr;   // cancel
};
