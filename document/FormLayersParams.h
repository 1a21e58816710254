#pragma once
// What the layers dialog works on, as the document fills it.

#include "platform/cadengine/DocumentBase.h"

class CDocument;
class CCadManager;
class QObject;

struct TFormLayersParams {
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
    SSelFilterRecord SelFilter;
    QObject* Combo = nullptr; // the combo box the dialog refreshes; may be null
    bool Flag = false;        // handed through from the caller
    int Result = 0;           // set by the dialog: the EUID of the resulting layer, 0 for none
};
