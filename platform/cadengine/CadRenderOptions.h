#pragma once
// What the views leave out or smooth when they draw: the global options of the drawing device
// (antialiasing, what to leave out while panning or zooming) and of the CAD options (texts of
// hidden points, vertices in the display list, multithreaded drawing). The program tells where the
// device's options come from; the CAD options are this library's own (gcGetGlobalOption).

#include <QString>

#include <functional>

enum class ECadViewPhase { Still, Pan, Zoom };

struct SCadRenderOptions {
    bool VectorsAntiAliasing = false;
    bool ImagesAntiAliasing = false;
    bool HideImages = false;
    bool HidePointSymbols = false;
    bool HideLineSymbols = false;
    bool NoFillFigures = false;
    bool NoTrgShading = false;
    bool NoImagesTransparency = false;
    bool HideTexts = false;
    bool HideTextsOfHiddenPoints = false;
    // The vertices of polylines and polygons marked in the drawing (CAD option 0).
    bool DrawVertices = false;

    bool operator==(const SCadRenderOptions&) const = default;
};

// The device's part of the options for a phase; without a source, the defaults above.
using TCadRenderOptionsSource = std::function<SCadRenderOptions(ECadViewPhase)>;
void SetCadRenderOptionsSource(TCadRenderOptionsSource source);
// The options a view draws with now: the device's, completed with the CAD options.
SCadRenderOptions CadRenderOptions(ECadViewPhase phase);
// Whether a pan or zoom draws otherwise than a still view: the views then draw each moving
// frame with those options instead of moving their last picture.
bool CadPhaseDrawsOtherwise(ECadViewPhase phase);

// The CAD options, by number: 0 send the vertices to draw to the display list (each view's kept
// picture then carries the marks of polyline vertices; CadRenderOptions says so), 1 hide the texts
// of hidden points, 2 multithreaded drawing. False for an unknown number.
bool gcGetGlobalOption(int option, int* value, int reserved = 0);
bool gcSetGlobalOption(int option, int value);
void gcResetGlobalOptionsToDefault();
// Writes the options to the configuration folder's file; false when it cannot be written.
bool gcSaveGlobalOptions();
// The folder the options live in; setting it loads them (defaults for what is missing or damaged).
void gcSetConfigFolder(const QString& folder);
