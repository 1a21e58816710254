#pragma once
// "Adatta": the maximum distance the ends of the proposal's red lines may move onto the map
// extract, and the command that asks it and adapts.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class CCatastoObject;
class TGCadForm;

class TFormCatastoAdatta : public QDialog {
    Q_OBJECT
public:
    explicit TFormCatastoAdatta(QWidget* owner = nullptr);
    void ApplyLanguage();
    // The distance read from DistMax; false when it does not read as a finite number.
    bool GetDistance(double& distance) const;
    // OK with a distance that does not read is refused in LabelErrore; the dialog stays.
    void accept() override;

    QLabel* BrvLabel1 = nullptr;
    QLabel* BrvLabel2 = nullptr;
    QLabel* BrvLabel3 = nullptr;
    QLineEdit* DistMax = nullptr;
    QLabel* LabelErrore = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// cds.adapt on the window's document: refused (1330) before an orientation; on OK the
// adaptation, then with markers left question 905: Yes starts the manual adaptation, No clears
// the markers. `exec` runs the dialog (tests answer it); null shows it modally.
void RunAdaptProposal(QWidget* owner, CCatastoObject* object, TGCadForm* window,
                      const std::function<int(TFormCatastoAdatta&)>& exec = {});
