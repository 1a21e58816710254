#pragma once
// "Rinumera codici": the code from which the selected parcels are renumbered, and the command
// that asks it and renumbers.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class CCatastoObject;

class TFormRinominaCodici : public QDialog {
    Q_OBJECT
public:
    explicit TFormRinominaCodici(QWidget* owner = nullptr);

    QLineEdit* CodiceIniziale = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// cds.parcels.rename: the dialog preset with the drawing's current polyline code; on OK with a
// start code the selected parcels are renumbered from it (an empty code renumbers nothing).
// `exec` runs the dialog (tests answer it); null shows it modally.
void RunRenumberParcels(QWidget* owner, CCatastoObject* object,
                        const std::function<int(TFormRinominaCodici&)>& exec = {});
