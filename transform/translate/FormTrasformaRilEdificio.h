#pragma once
// "Trasforma rilievo edificio": how the new frame of a building survey is found (the regression
// line through every point, that line only drawn, or an East axis picked by hand). The CAD
// window's step reads the checked button after OK and does the work.

#include <QDialog>

class QPushButton;
class QRadioButton;

class TFormTrasformaRilEdificio : public QDialog {
    Q_OBJECT
public:
    explicit TFormTrasformaRilEdificio(QWidget* owner);

    QRadioButton *rbCalcolaRetta = nullptr, *rbDisegnaRetta = nullptr, *rbRettaManuale = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};
