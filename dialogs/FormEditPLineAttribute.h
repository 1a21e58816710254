#pragma once
// "Attributi": the colour and thickness of a polyline or a polyline segment.

#include "platform/cadengine/CadTypes.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class CCadManager;
class TFrameSelColor;

class TFormEditPLineAttribute : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditPLineAttribute(QWidget* owner = nullptr);

    // The dialog over the manager's palette (no by-layer item, the second special item) with the
    // colour and the thickness in metres; true on OK with both read back.
    static bool Ask(CCadManager* manager, tagCOLORSTRUCT& colour, double& thickness);

    TFrameSelColor* PLineColor = nullptr;
    QLineEdit* PLineThick = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
