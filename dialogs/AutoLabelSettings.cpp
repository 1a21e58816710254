/*
 * Keeps one program-wide set of label settings, moves it to and from the ini file, and hands it to
 * documents through a hook. The hook reads the shared instance on each call, so a change applies
 * to the next label without installing it again. The layer is not part of the stored settings: it
 * is passed on to the active CAD manager, found through a source that must be set first.
 */
#include "dialogs/AutoLabelSettings.h"

#include "app/ShellUtils.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/CadManager.h"
#include "platform/ini/IniFile.h"
#include "platform/strings/Cp1252.h"

#include <cmath>

namespace {
const QString kSection = QStringLiteral("LABEL_POINT_AUTO");

// Being local, the static exists from its first use, whatever the order in which files are
// initialised.
std::function<CCadManager*()>& ActiveManager()
{
    static std::function<CCadManager*()> source;
    return source;
}

CCadManager* Active()
{
    // Calling an empty std::function would throw, so an unset source is answered with null.
    return ActiveManager() ? ActiveManager()() : nullptr;
}
} // namespace

void TAutoLabelSettings::SetDefaults()
{
    // Load repeats these values as its fallbacks; a changed default has to be changed in both.
    Text = QStringLiteral("[Codice]");
    Enabled = true;
    Size = 0.002;
    DeltaX = 0.0;
    DeltaY = 0.0;
    AutoTypologies = false;
}

void TAutoLabelSettings::Load(const TIniFile& ini)
{
    // The text is kept on one line: control characters escaped, in the 8-bit code page.
    const QString stored = ini.ReadString(kSection, QStringLiteral("TEXT"), QStringLiteral("[Codice]"));
    Text = QStringFromCp1252(UnescapeIniText(QStringToCp1252(stored)));
    Enabled = ini.ReadBool(kSection, QStringLiteral("ENABLED"), true);
    Size = ini.ReadFloat(kSection, QStringLiteral("SIZE"), 0.002);
    DeltaX = ini.ReadFloat(kSection, QStringLiteral("DELTA_X"), 0.0);
    DeltaY = ini.ReadFloat(kSection, QStringLiteral("DELTA_Y"), 0.0);
    AutoTypologies = ini.ReadBool(QStringLiteral("Tipologie"), QStringLiteral("TipologieAutomatiche"), false);
}

void TAutoLabelSettings::Save(TIniFile& ini) const
{
    // Mirrors Load step by step: to code page bytes, escape, back to text. The two have to change
    // together.
    ini.WriteString(kSection, QStringLiteral("TEXT"), QStringFromCp1252(EscapeIniText(QStringToCp1252(Text))));
    ini.WriteBool(kSection, QStringLiteral("ENABLED"), Enabled);
    ini.WriteFloat(kSection, QStringLiteral("SIZE"), Size, 6);
    ini.WriteFloat(kSection, QStringLiteral("DELTA_X"), DeltaX, 6);
    ini.WriteFloat(kSection, QStringLiteral("DELTA_Y"), DeltaY, 6);
    ini.WriteBool(QStringLiteral("Tipologie"), QStringLiteral("TipologieAutomatiche"), AutoTypologies);
}

CLayer* TAutoLabelSettings::GetLayerToAutoLabel() const
{
    CCadManager* m = Active();
    return m ? m->GetLayerToAutoLabel() : nullptr;
}

void TAutoLabelSettings::SetLayerToAutoLabel(CLayer* layer) const
{
    if (CCadManager* m = Active())
        m->SetLayerToAutoLabel(layer);
}

void TAutoLabelSettings::SetActiveManagerSource(std::function<CCadManager*()> source)
{
    ActiveManager() = std::move(source);
}

TAutoLabelSettings& GetAutoLabelSettings()
{
    static TAutoLabelSettings settings;
    return settings;
}

void InstallAutoLabelHook()
{
    DocumentHooks().AutoLabel = [](TAutoLabel& label) {
        const TAutoLabelSettings& s = GetAutoLabelSettings();
        // False leaves the label untouched.
        if (!s.Enabled)
            return false;
        label.Text = s.Text;
        // An infinite or NaN height is passed on as 0; the offsets go through as they are.
        label.Size = std::isfinite(s.Size) ? s.Size : 0.0;
        label.DeltaX = s.DeltaX;
        label.DeltaY = s.DeltaY;
        return true;
    };
}
