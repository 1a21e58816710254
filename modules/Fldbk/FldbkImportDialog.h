#pragma once
// The choice of an instrument job: a driver of the drivers' folder (listed by the description it
// gives, else by file name), one of its models by name (text parts 0 to 2), and the job file
// (with the model's file patterns, text part 3) or, for models with a control form, "From the
// instrument". The last driver, model and folder are remembered in the module's ini file.

#include "modules/Fldbk/FldbkJobReader.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TFldbkImportChoice {
    QString driverPath;
    int modelIndex = 0;
    QString file; // empty when the job comes from the instrument
    bool download = false;
};

class TFldbkImportDialog : public QDialog {
    Q_OBJECT
public:
    // driverFolder: where the .drd files are; iniPath: the module's ini file.
    TFldbkImportDialog(const QString& driverFolder, const QString& iniPath, QWidget* parent = nullptr);
    ~TFldbkImportDialog() override;

    TFldbkImportChoice Choice() const;
    // False with a message shown when no driver was found.
    bool HasDrivers() const;

    // The model's file patterns ("*.gsi;*.txt") as a file dialog filter.
    static QString PatternFilter(const QString& modelName, const QString& patterns);

    void accept() override;

private:
    void DriverChanged(int index);
    void ModelChanged(int index);
    void Browse();
    void UpdateOk();
    // Grows the shown dialog to what its texts now need; it never shrinks.
    void FitContents();
    // The driver of that file name without extension ("tsdrvOrvikB"), or -1.
    int DriverIndex(const QString& baseName) const;

    QString m_driverFolder;
    QString m_iniPath;
    QString m_lastFolder;
    std::unique_ptr<CFldbkJobReader> m_reader; // the chosen driver, for its models
    QComboBox* m_driver = nullptr;
    QComboBox* m_model = nullptr;
    QLabel* m_modelText = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_download = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_problem = nullptr;
};
