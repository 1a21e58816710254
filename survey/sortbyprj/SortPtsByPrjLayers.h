#pragma once
// Layers of the comment replacement: made on demand, and the threshold rule that picks one.

#include <QRgb>
#include <QString>

class CCadManager;
class CLayer;

// The layer of that name (layer zero for an empty name), made visible and not frozen when
// missing; created tells whether it was made now.
CLayer* GetOrCreateLayer(CCadManager* m, const QString& name, bool* created = nullptr);
// As GetOrCreateLayer; a layer made now takes the palette colour nearest to rgb (rgb itself
// when the drawing has no palette). An existing layer keeps its colour.
CLayer* GetOrCreateColouredLayer(CCadManager* m, const QString& name, QRgb rgb);
// N below M, N and M compared as the elevations they stand for: a difference that only the
// sum's rounding makes (0.9000000000000001 against 0.90) does not count.
bool ZDiffBelowThreshold(double n, double m);
