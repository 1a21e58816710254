#pragma once
// The layer of a name, made when the drawing has none: what the document's helpers and the
// survey commands that sort entities into named layers share.

#include <QString>

class CCadManager;
class CLayer;

// Layer 0 for an empty or blank name; else the layer of the trimmed name, or a new visible,
// thawed layer of palette colour 7 (created set true). Null without manager.
CLayer* FindOrCreateLayer(CCadManager* mgr, const QString& name, bool* created = nullptr);
