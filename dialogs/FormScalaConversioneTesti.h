#pragma once
// Asks for the scale with which the texts of a file being imported, placed in drawing
// coordinates, are converted to real coordinates.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormScalaConversioneTesti : public QDialog {
    Q_OBJECT
public:
    explicit TFormScalaConversioneTesti(QWidget* owner);

    QLineEdit* Scala = nullptr;
    QLabel* LabelScala = nullptr;
    QLabel* LabelInfo = nullptr;
    QPushButton* BtnConferma = nullptr;

    // Shows the dialog with the starting value and gives the number in the edit when it closes,
    // however it was closed.
    static double AskScale(QWidget* owner, double initial);
    // Escape and the close box confirm like the button.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
