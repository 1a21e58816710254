#pragma once
// The rendering options that hold for every CAD view: antialiasing, what to leave out while
// panning or zooming, multithreaded drawing, the texts of hidden points, the display list, and
// the mouse wheel's zoom sensitivity.

#include "platform/cadengine/CadRenderOptions.h"

#include <QDialog>

#include <QString>

class QCheckBox;
class QPushButton;
class QSlider;
class QTabWidget;

class TFormGlobalCADOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormGlobalCADOptions(QWidget* owner);

    // Whether OK stores the options for the next start (true at start, kept while the program runs).
    static bool& StoreAndMakeDefault();

    void btnOkClick();
    void btnRestoreDefaultsClick();

    QTabWidget* Pages = nullptr;
    QCheckBox* cbVectorsAntiAliasing = nullptr;
    QCheckBox* cbImagesAntiAliasing = nullptr;
    QCheckBox* cbDontSendDrawVerticesToDL = nullptr;
    QCheckBox* cbHideTextsIfPointIsHidden = nullptr;
    QCheckBox* cbCADMultithreadRendering = nullptr;
    QCheckBox* cbDontHideGCADCursor = nullptr;
    QCheckBox* cbStoreAndMakeDefault = nullptr;
    QCheckBox* cbOnPan[8] = {};
    QCheckBox* cbOnZoom[8] = {};
    QSlider* TrackBarWheelSensivity = nullptr;
    QPushButton* btnRestoreDefaults = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void LoadControls();
};

// Points the drawing-device and CAD-option stores at the configuration folder (loading what they
// hold) and lets the views draw with the device's options.
void InitGlobalCadOptions(const QString& configFolder);
// The device's options of a view phase, as the views draw with them.
SCadRenderOptions DeviceRenderOptions(int phase);
