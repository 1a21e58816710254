#pragma once
// One point of the sort-by-projection dialog and the record its caller hands the dialog.

#include <cstdint>
#include <vector>

class CCadManager;
class CDocument;
class CEntityPLine;
class CEntityPoint;
class TCadWindowBase;

struct SSortPtsByPrjRow {
    CEntityPoint* point = nullptr;
    int32_t SelPos = 0; // position in the selection, kept through sorting
    double X = -1e100, Y = -1e100, Z = -1e100;
    double ZVar = -1e100; // read from the comment
    double Chainage = -1e100;
    double PartialChainage = -1e100;
    double Deflection = -1e100;
    double FootX = -1e100, FootY = -1e100, FootZ = -1e100;
    double Offset = -1e100;
    double LineZ = -1e100;
};

struct TDlgSortPointsByProjectionParams {
    CDocument* pDoc = nullptr;
    CCadManager* pCadManager = nullptr;
    TCadWindowBase* pCadWindow = nullptr; // may be absent: no feedback in the drawing then
    CEntityPLine* pPLine = nullptr;
    std::vector<SSortPtsByPrjRow*>* pPoints = nullptr; // the caller's rows
};
