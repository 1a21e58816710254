#pragma once
// The options of joining the selected polylines: close the result, follow the selection order,
// keep the sources. The command shows the count of polylines in the information line.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TFormUnisciPLine : public QDialog {
    Q_OBJECT
public:
    explicit TFormUnisciPLine(QWidget* owner = nullptr);
    void SetInfo(const QString& text);

    QLabel* Info = nullptr;
    QCheckBox *cbChiudi = nullptr, *cbSelOrder = nullptr, *cbEntitaOriginali = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
};
