#pragma once
// The drawing device's global options (brvc2): antialiasing of vectors and images and what every
// CAD view leaves out while the user pans or zooms. Held in memory by number, changed at once for
// the next redraw, and stored in the device's own file in its configuration folder when saved.
//
// Options: 0 vectors antialiasing, 1 images antialiasing; 30..37 while panning and 50..57 while
// zooming, in this order: hide raster images, hide point symbols, hide line symbology, do not
// fill closed figures, do not shade triangles, no image transparency, no image antialiasing,
// hide texts.

#include <QString>

enum EBrvcGlobalOption : int {
    brvcVectorsAntiAliasing = 0,
    brvcImagesAntiAliasing = 1,
    brvcOnPanFirst = 30,
    brvcOnZoomFirst = 50,
};
// Offsets from brvcOnPanFirst or brvcOnZoomFirst.
enum EBrvcPhaseOption : int {
    brvcHideImages = 0,
    brvcHidePointSymbols = 1,
    brvcHideLineSymbols = 2,
    brvcNoFillFigures = 3,
    brvcNoTrgShading = 4,
    brvcNoImagesTransparency = 5,
    brvcNoImagesAntiAliasing = 6,
    brvcHideTexts = 7,
};

// False for an option number the device does not have.
bool brvcGetGlobalOption(int option, int* value);
bool brvcSetGlobalOption(int option, int value);
void brvcResetGlobalOptionsToDefaultValues();
// Writes the options to the configuration folder's file; false when it cannot be written.
bool brvcSaveGlobalOptions();
// The folder the options live in; setting it loads the stored options (defaults for what is
// missing or damaged).
void brvcSetConfigFolder(const QString& folder);
// Shorthand for the painters: the option's value as a switch.
bool brvcOption(int option);
