/*
 * Builds the dialog for the drawing device's and the CAD engine's global options and carries
 * values between its controls and the option stores. The constructor creates the controls, lays
 * them out on two tabs and ends with LoadControls, which reads the live options; btnOkClick writes
 * them back and saves the stores only when the store-as-default box is checked. The wheel
 * sensitivity takes its own way through the ini file. Outside the dialog, InitGlobalCadOptions
 * gives both stores their folder and registers DeviceRenderOptions as the source of the views'
 * options.
 */
#include "app/FormGlobalCADOptions.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "platform/cadengine/CadRenderOptions.h"
#include "platform/ui/GlobalDrawOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString WheelSection = QStringLiteral("WheelSettings");
const QString WheelKey = QStringLiteral("WheelSensivity");

// Names and caption ids of the pan and zoom check boxes, in the order of the device's options.
constexpr const char* PhaseNames[8] = {"HideImages",         "HidePointSymbols",     "HideLineSymbols",
                                       "NoFillFigures",      "NoTrgShading",         "NoImagesTransparency",
                                       "NoImagesAntiAliasing", "HideTexts"};
// The captions run alphabetically by control name (56006..56013 and 56014..56021).
constexpr int PhaseCaptionOffset[8] = {0, 2, 1, 4, 7, 6, 5, 3};

// A read that fails counts as off, and a non-zero value counts as on.
bool DeviceOption(int option)
{
    int v = 0;
    return brvcGetGlobalOption(option, &v) && v != 0;
}

bool CadOption(int option)
{
    int v = 0;
    return gcGetGlobalOption(option, &v, 0) && v != 0;
}

QString GroupCaption(int id)
{
    return QLatin1Char(' ') + LoadLangString(id) + QLatin1Char(' ');
}
} // namespace

bool& TFormGlobalCADOptions::StoreAndMakeDefault()
{
    // The static outlives the dialog, so the choice made with OK is there when the dialog is next
    // opened. Callers change it through the returned reference.
    static bool store = true;
    return store;
}

TFormGlobalCADOptions::TFormGlobalCADOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormGlobalCADOptions"));
    setWindowTitle(LoadLangString(56000));
    auto check = [this](const QString& name, int caption) {
        auto* c = new QCheckBox(LoadLangString(caption), this);
        c->setObjectName(name);
        return c;
    };
    cbVectorsAntiAliasing = check(QStringLiteral("cbVectorsAntiAliasing"), 56023);
    cbImagesAntiAliasing = check(QStringLiteral("cbImagesAntiAliasing"), 56005);
    cbDontSendDrawVerticesToDL = check(QStringLiteral("cbDontSendDrawVerticesToDL"), 56004);
    cbHideTextsIfPointIsHidden = check(QStringLiteral("cbHideTextsIfPointIsHidden"), 56032);
    cbCADMultithreadRendering = check(QStringLiteral("cbCADMultithreadRendering"), 56033);
    cbDontHideGCADCursor = check(QStringLiteral("cbDontHideGCADCursor"), 56034);
    cbDontHideGCADCursor->hide();
    cbStoreAndMakeDefault = check(QStringLiteral("cbStoreAndMakeDefault"), 56022);
    for (int i = 0; i < 8; ++i) {
        // The offset picks the caption only; i stays the option's number. For i = 1,
        // HidePointSymbols, the offset is 2, so the pan box takes text 56008 and the zoom box
        // 56016.
        cbOnPan[i] = check(QStringLiteral("cbOnPan") + QLatin1String(PhaseNames[i]), 56006 + PhaseCaptionOffset[i]);
        cbOnZoom[i] = check(QStringLiteral("cbOnZoom") + QLatin1String(PhaseNames[i]), 56014 + PhaseCaptionOffset[i]);
    }
    TrackBarWheelSensivity = new QSlider(Qt::Horizontal, this);
    TrackBarWheelSensivity->setObjectName(QStringLiteral("TrackBarWheelSensivity"));
    TrackBarWheelSensivity->setRange(1, 32);
    btnRestoreDefaults = new QPushButton(LoadLangString(56003), this);
    btnRestoreDefaults->setObjectName(QStringLiteral("btnRestoreDefaults"));
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TFormGlobalCADOptions::btnRestoreDefaultsClick);

    Pages = new QTabWidget(this);
    auto* prestazioni = new QWidget(this);
    prestazioni->setObjectName(QStringLiteral("tsPrestazioni"));
    auto* first = new QVBoxLayout(prestazioni);
    auto* top = new QHBoxLayout;
    top->addWidget(btnRestoreDefaults);
    top->addWidget(cbStoreAndMakeDefault);
    first->addLayout(top);
    auto* aa = new QGroupBox(GroupCaption(56024), this);
    aa->setObjectName(QStringLiteral("gbAntialiasing"));
    auto* aaLayout = new QVBoxLayout(aa);
    aaLayout->addWidget(cbVectorsAntiAliasing);
    aaLayout->addWidget(cbImagesAntiAliasing);
    first->addWidget(aa);
    auto* phases = new QHBoxLayout;
    // The arrays decay to pointers inside the tuples, so boxes[i] reaches the member check boxes
    // themselves.
    for (auto [boxes, caption, name] : {std::tuple{cbOnPan, 56025, "gbPanPhase"}, {cbOnZoom, 56026, "gbZoomPhase"}}) {
        auto* group = new QGroupBox(GroupCaption(caption), this);
        group->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(group);
        for (int i = 0; i < 8; ++i)
            l->addWidget(boxes[i]);
        phases->addWidget(group);
    }
    first->addLayout(phases);
    Pages->addTab(prestazioni, LoadLangString(56029));

    auto* altro = new QWidget(this);
    altro->setObjectName(QStringLiteral("tsAltro"));
    auto* second = new QVBoxLayout(altro);
    auto* mouse = new QGroupBox(GroupCaption(56027), this);
    mouse->setObjectName(QStringLiteral("gbMore_Mouse"));
    auto* mouseLayout = new QVBoxLayout(mouse);
    mouseLayout->addWidget(new QLabel(LoadLangString(56028), this));
    mouseLayout->addWidget(TrackBarWheelSensivity);
    second->addWidget(mouse);
    auto* others = new QGroupBox(LoadLangString(56031), this);
    others->setObjectName(QStringLiteral("gbOthers"));
    auto* othersLayout = new QVBoxLayout(others);
    othersLayout->addWidget(cbDontSendDrawVerticesToDL);
    othersLayout->addWidget(cbHideTextsIfPointIsHidden);
    othersLayout->addWidget(cbCADMultithreadRendering);
    othersLayout->addWidget(cbDontHideGCADCursor);
    second->addWidget(others);
    second->addStretch();
    Pages->addTab(altro, LoadLangString(56030));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(MakeOkCancelRow(this, 56002, 56001, btnOk, btnCancel, false));
    // btnOk is null until MakeOkCancelRow has run, so it can only be connected after that call.
    connect(btnOk, &QPushButton::clicked, this, &TFormGlobalCADOptions::btnOkClick);
    LoadControls();
    Pages->setCurrentIndex(0);
}

void TFormGlobalCADOptions::LoadControls()
{
    cbVectorsAntiAliasing->setChecked(DeviceOption(brvcVectorsAntiAliasing));
    cbImagesAntiAliasing->setChecked(DeviceOption(brvcImagesAntiAliasing));
    // The box says "don't send" while option 0 says the opposite, so the value is inverted here
    // and inverted back in btnOkClick: option 0 on shows an unchecked box.
    cbDontSendDrawVerticesToDL->setChecked(!CadOption(0));
    cbHideTextsIfPointIsHidden->setChecked(CadOption(1));
    cbCADMultithreadRendering->setChecked(CadOption(2));
    for (int i = 0; i < 8; ++i) {
        // Each phase has eight consecutive options, so box i belongs to the phase's first option
        // plus i. btnOkClick relies on the same layout.
        cbOnPan[i]->setChecked(DeviceOption(brvcOnPanFirst + i));
        cbOnZoom[i]->setChecked(DeviceOption(brvcOnZoomFirst + i));
    }
    cbStoreAndMakeDefault->setChecked(StoreAndMakeDefault());
    const int wheel = GetIniManager()->GetIniInteger(WheelSection, WheelKey, 8);
    // A stored number outside the slider's range is pulled to its nearest end: 0 becomes 1 and 100
    // becomes 32. A missing key gives 8.
    TrackBarWheelSensivity->setValue(std::clamp(wheel, 1, 32));
}

void TFormGlobalCADOptions::btnRestoreDefaultsClick()
{
    // Set before LoadControls, which copies it into the check box; afterwards the box would still
    // show the old choice.
    StoreAndMakeDefault() = true;
    brvcResetGlobalOptionsToDefaultValues();
    gcResetGlobalOptionsToDefault();
    LoadControls();
}

void TFormGlobalCADOptions::btnOkClick()
{
    // The set calls change the options the running program reads, whether or not they are also
    // saved for the next start.
    brvcSetGlobalOption(brvcVectorsAntiAliasing, cbVectorsAntiAliasing->isChecked());
    brvcSetGlobalOption(brvcImagesAntiAliasing, cbImagesAntiAliasing->isChecked());
    gcSetGlobalOption(0, !cbDontSendDrawVerticesToDL->isChecked());
    for (int i = 0; i < 8; ++i)
        brvcSetGlobalOption(brvcOnPanFirst + i, cbOnPan[i]->isChecked());
    for (int i = 0; i < 8; ++i)
        brvcSetGlobalOption(brvcOnZoomFirst + i, cbOnZoom[i]->isChecked());
    gcSetGlobalOption(1, cbHideTextsIfPointIsHidden->isChecked());
    gcSetGlobalOption(2, cbCADMultithreadRendering->isChecked());
    StoreAndMakeDefault() = cbStoreAndMakeDefault->isChecked();
    if (StoreAndMakeDefault()) {
        // The save calls take no values: they store what the set calls above have put in place, so
        // they must follow them.
        brvcSaveGlobalOptions();
        gcSaveGlobalOptions();
    }
    GetIniManager()->SetIniInteger(WheelSection, WheelKey, TrackBarWheelSensivity->value());
    accept();
}

// The two antialiasing options apply in each phase. The others are filled in only for panning and
// zooming; in another phase they keep the defaults of SCadRenderOptions.
SCadRenderOptions DeviceRenderOptions(int phase)
{
    SCadRenderOptions o;
    o.VectorsAntiAliasing = DeviceOption(brvcVectorsAntiAliasing);
    o.ImagesAntiAliasing = DeviceOption(brvcImagesAntiAliasing);
    const int first = phase == int(ECadViewPhase::Pan) ? brvcOnPanFirst : phase == int(ECadViewPhase::Zoom) ? brvcOnZoomFirst : -1;
    if (first < 0)
        return o;
    // The constants added to first are positions within a phase's block of eight, so the same
    // lines serve both panning and zooming.
    o.HideImages = DeviceOption(first + brvcHideImages);
    o.HidePointSymbols = DeviceOption(first + brvcHidePointSymbols);
    o.HideLineSymbols = DeviceOption(first + brvcHideLineSymbols);
    o.NoFillFigures = DeviceOption(first + brvcNoFillFigures);
    o.NoTrgShading = DeviceOption(first + brvcNoTrgShading);
    o.NoImagesTransparency = DeviceOption(first + brvcNoImagesTransparency);
    // Images are smoothed only if the general option is on and the phase does not switch it off. A
    // phase can therefore take smoothing away but never add it.
    o.ImagesAntiAliasing = o.ImagesAntiAliasing && !DeviceOption(first + brvcNoImagesAntiAliasing);
    o.HideTexts = DeviceOption(first + brvcHideTexts);
    return o;
}

void InitGlobalCadOptions(const QString& configFolder)
{
    brvcSetConfigFolder(configFolder);
    gcSetConfigFolder(configFolder);
    // The lambda reads the options anew at each call, so a change made with OK is seen the next
    // time the source is asked, without registering it again.
    SetCadRenderOptionsSource([](ECadViewPhase phase) { return DeviceRenderOptions(int(phase)); });
}
