#pragma once
// A small dialog that switches output fields on and off and orders them; it edits the caller's
// table in place when it closes with OK.

#include "survey/sortbyprj/OutputFieldTable.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

struct TSelAndOrderOutputFieldsParams {
    QString Caption;
    QString Description;
    TOutputFieldDefs fieldDefs;
};

class TDlgSelAndOrderOutputFields : public QDialog {
    Q_OBJECT
public:
    TDlgSelAndOrderOutputFields(QWidget* owner, TSelAndOrderOutputFieldsParams* params);

    void btnMoveFieldUpClick();
    void btnMoveFieldDownClick();
    void btnInvertFieldsOrderClick();
    void btnOKClick();

private:
    void SetTexts();
    void Exchange(int a, int b);

    TSelAndOrderOutputFieldsParams* m_Params;
    QLabel* lblDescription;
    QListWidget* clbFields;
    QToolButton* btnMoveFieldUp;
    QToolButton* btnMoveFieldDown;
    QToolButton* btnInvertFieldsOrder;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Runs the chooser modally; true when it closed with OK (the table then changed in place).
bool ShowOutputFieldChooser(QWidget* owner, TSelAndOrderOutputFieldsParams& params);
