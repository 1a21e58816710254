#pragma once
// "Proprietà particella": the code and register data of one parcel, and the command that shows it
// for the selected parcel.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class CDocument;
struct SDatiParticellaCatasto;

class TFormParticellaProperty : public QDialog {
    Q_OBJECT
public:
    explicit TFormParticellaProperty(QWidget* owner = nullptr);

    void SetData(const QString& code, const SDatiParticellaCatasto& data);
    // The fields read back: the class is the field's leading integer, the reals as the number
    // library reads them.
    void GetData(QString& code, SDatiParticellaCatasto& data) const;

    QLineEdit* Codice = nullptr;
    QLineEdit* Classe = nullptr;
    QLineEdit* Qualita = nullptr;
    QLineEdit* SupCensuaria = nullptr;
    QLineEdit* SupCarto = nullptr;
    QLineEdit* RAgrario = nullptr;
    QLineEdit* RDominicale = nullptr;
    QLineEdit* Area = nullptr;
    QLineEdit* CodicePMadre = nullptr;
    QCheckBox* ckFabbricato = nullptr;
    QCheckBox* ckElaboraFabbricato = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// cds.parcels.properties: with exactly one polyline selected, shows its data (area and map area
// taken from the polyline while they are 0); on OK the code, the data and the building flag with
// its look are one undo step. `exec` runs the dialog (tests answer it); null shows it modally.
void RunParcelProperties(QWidget* owner, CDocument* document,
                         const std::function<int(TFormParticellaProperty&)>& exec = {});
