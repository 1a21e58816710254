#pragma once
// The program-wide settings of automatic point labels: whether a new point gets a label, its
// text template, height and offset, and whether labelled points go to the typologies module.
// One instance for the whole program (GetAutoLabelSettings), kept in the main ini file.

#include <QString>

#include <functional>

class TIniFile;
class CLayer;
class CCadManager;

class TAutoLabelSettings {
public:
    TAutoLabelSettings() { SetDefaults(); }
    void SetDefaults();
    void Load(const TIniFile& ini);
    void Save(TIniFile& ini) const;

    // The auto-label layer of the active document (null without one, or without CAD manager).
    CLayer* GetLayerToAutoLabel() const;
    void SetLayerToAutoLabel(CLayer* layer) const;
    // The main window tells where the active document's CAD manager is.
    static void SetActiveManagerSource(std::function<CCadManager*()> source);

    QString Text;
    bool Enabled = true;
    double Size = 0.002; // metres
    double DeltaX = 0.0;
    double DeltaY = 0.0;
    bool AutoTypologies = false;
};

TAutoLabelSettings& GetAutoLabelSettings();
// Lets the documents read the settings when they create points.
void InstallAutoLabelHook();
