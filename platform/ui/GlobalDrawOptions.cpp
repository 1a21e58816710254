/*
 * Keeps on/off drawing options in one array for the whole process, indexed by option number, and
 * moves them to and from an ini file. Known guards get, set, load and save, so gaps in the
 * numbering are not stored. brvcSetConfigFolder must come before a save, which otherwise returns
 * false; it also resets the values before it loads, dropping unsaved changes.
 */
#include "platform/ui/GlobalDrawOptions.h"

#include "platform/ini/IniFile.h"

#include <QDir>

#include <array>

namespace {
// Must stay above the highest known number, 50 + 7 = 57, because option numbers index the array
// directly.
constexpr int OptionCount = 64;
const QString Section = QStringLiteral("GlobalOptions");

bool Known(int option)
{
    return option == brvcVectorsAntiAliasing || option == brvcImagesAntiAliasing ||
           (option >= brvcOnPanFirst && option <= int(brvcOnPanFirst) + int(brvcHideTexts)) ||
           (option >= brvcOnZoomFirst && option <= int(brvcOnZoomFirst) + int(brvcHideTexts));
}

std::array<int, OptionCount> Defaults()
{
    std::array<int, OptionCount> d{};
    d[brvcVectorsAntiAliasing] = 1;
    d[brvcImagesAntiAliasing] = 1;
    return d;
}

struct SState {
    std::array<int, OptionCount> values = Defaults();
    QString folder;
};

SState& State()
{
    static SState state;
    return state;
}

QString FilePath()
{
    const QString& folder = State().folder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("brvc2.ini"));
}
} // namespace

bool brvcGetGlobalOption(int option, int* value)
{
    if (!Known(option) || !value)
        return false;
    *value = State().values[size_t(option)];
    return true;
}

bool brvcSetGlobalOption(int option, int value)
{
    if (!Known(option))
        return false;
    // Any nonzero value is stored as 1, which keeps to the two values that loading accepts.
    State().values[size_t(option)] = value ? 1 : 0;
    return true;
}

void brvcResetGlobalOptionsToDefaultValues()
{
    State().values = Defaults();
}

bool brvcSaveGlobalOptions()
{
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    TIniFile ini(path);
    ini.BeginUpdate();
    for (int i = 0; i < OptionCount; ++i)
        if (Known(i))
            ini.WriteInteger(Section, QStringLiteral("Option%1").arg(i), State().values[size_t(i)]);
    return ini.EndUpdate();
}

void brvcSetConfigFolder(const QString& folder)
{
    State().folder = folder;
    State().values = Defaults();
    const QString path = FilePath();
    if (path.isEmpty())
        return;
    const TIniFile ini(path);
    for (int i = 0; i < OptionCount; ++i)
        if (Known(i)) {
            // A damaged value keeps the default.
            const int v = ini.ReadInteger(Section, QStringLiteral("Option%1").arg(i), -1);
            // The -1 passed as the fallback fails this test too, so a missing entry leaves the
            // default set above.
            if (v == 0 || v == 1)
                State().values[size_t(i)] = v;
        }
}

bool brvcOption(int option)
{
    int v = 0;
    // An unknown option reads as off.
    return brvcGetGlobalOption(option, &v) && v != 0;
}
