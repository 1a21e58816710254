#pragma once
// Values the CAD engine's interactive tools ask the document for while they run: coordinates, a
// distance with an elevation, a real, a text, a regular polygon, a polyline's colour and
// thickness. The document keeps the frame of every question (the one re-entrancy flag, the
// values written back only on OK); the dialogs themselves are above the document and reach it
// through these hooks, filled in at start-up (InstallDocumentAskDialogs). An empty hook is a
// dialog that is never confirmed.

#include "platform/cadengine/CadTypes.h"

#include <QString>

#include <functional>

class CDocument;
class CCadManager;

// The record of the extended coordinate dialog, in its designed order.
struct TFormCoordExParams {
    CDocument* Document = nullptr;
    double BaseAngle = 0;                // radians
    double RefX = 0, RefY = 0, RefZ = 0; // the reference point (the pole)
    double DX = 0, DY = 0, DZ = 0;       // the point minus the reference
    double Distance = 0, Angle = 0;      // filled by the dialog
    double DialogBaseAngle = 0;          // the dialog's own copy
    double X = 0, Y = 0, Z = 0;          // the point
    double SquareOffset = 0;
};

struct TDocumentAskHooks {
    // A one-line input box; true on OK with the typed text.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> InputQuery;
    // The coordinate dialog bound to x, y, z; true on OK with the values read back.
    std::function<bool(double& x, double& y, double& z)> EditCoordinates;
    // The extended coordinate dialog over its record; true on OK.
    std::function<bool(TFormCoordExParams& params)> EditCoordinatesEx;
    // The distance dialog bound to the distance and z; true on OK.
    std::function<bool(double& distance, double& z)> EditDistance;
    // The regular polygon dialog; true on OK with the sides and the radius read back.
    std::function<bool(int& sides, double& radius)> EditRegularPolygon;
    // The polyline attribute dialog over the manager's palette; thickness in metres.
    std::function<bool(CCadManager* manager, tagCOLORSTRUCT& colour, double& thickness)> EditPLineAttributes;
    // The new-symbol dialog: name and kind (0 point, 1 line, 2 fill); true on OK.
    std::function<bool(QString& name, int& kind)> AskNewSymbol;
};

TDocumentAskHooks& DocumentAskHooks();

// Set while one of the dialogs of these questions is open; every question asked meanwhile is
// answered true at once with its values untouched.
bool IsDocumentAskOpen();

// A real as text with a count of decimals (-1: the number manager's decimals of reals).
QString FormatRealDecimals(int decimals, double value);
// The text of a real by the number library's extended conversion (kind, with the unit when
// flag is set), at most 255 characters.
QString FormatRealDecimalsEx(int kind, bool flag, double value);
// An angle in radians as text in the number manager's angle unit and decimals; with the flag
// the unit's symbol follows (every caller asks for it).
QString AngleToText(bool withUnit, double radians);
