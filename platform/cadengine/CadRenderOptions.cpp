#include "platform/cadengine/CadRenderOptions.h"

#include "platform/ini/IniFile.h"

#include <QDir>

#include <array>

namespace {
constexpr int GcOptionCount = 3;
const QString Section = QStringLiteral("GlobalOptions");

std::array<int, GcOptionCount> GcDefaults()
{
    // No vertex marks in the views' pictures (drawings keep their look until the user asks for
    // the marks), texts of hidden points shown, one thread: drawing in bands measured no faster
    // than one thread (the painter's work does not split), and a band restarts a dashed run, so
    // it is the user's to turn on.
    return {0, 0, 0};
}

struct SState {
    TCadRenderOptionsSource source;
    std::array<int, GcOptionCount> gc = GcDefaults();
    QString folder;
};

SState& State()
{
    static SState state;
    return state;
}

QString GcFile()
{
    return State().folder.isEmpty() ? QString() : QDir(State().folder).filePath(QStringLiteral("brvgcad.ini"));
}
} // namespace

void SetCadRenderOptionsSource(TCadRenderOptionsSource source)
{
    State().source = std::move(source);
}

SCadRenderOptions CadRenderOptions(ECadViewPhase phase)
{
    SCadRenderOptions o = State().source ? State().source(phase) : SCadRenderOptions{};
    o.HideTextsOfHiddenPoints = State().gc[1] != 0;
    o.DrawVertices = State().gc[0] != 0;
    return o;
}

bool CadPhaseDrawsOtherwise(ECadViewPhase phase)
{
    if (phase == ECadViewPhase::Still)
        return false;
    return !(CadRenderOptions(phase) == CadRenderOptions(ECadViewPhase::Still));
}

bool gcGetGlobalOption(int option, int* value, int)
{
    if (option < 0 || option >= GcOptionCount || !value)
        return false;
    *value = State().gc[size_t(option)];
    return true;
}

bool gcSetGlobalOption(int option, int value)
{
    if (option < 0 || option >= GcOptionCount)
        return false;
    State().gc[size_t(option)] = value ? 1 : 0;
    return true;
}

void gcResetGlobalOptionsToDefault()
{
    State().gc = GcDefaults();
}

bool gcSaveGlobalOptions()
{
    const QString path = GcFile();
    if (path.isEmpty())
        return false;
    TIniFile ini(path);
    ini.BeginUpdate();
    for (int i = 0; i < GcOptionCount; ++i)
        ini.WriteInteger(Section, QStringLiteral("Option%1").arg(i), State().gc[size_t(i)]);
    return ini.EndUpdate();
}

void gcSetConfigFolder(const QString& folder)
{
    State().folder = folder;
    State().gc = GcDefaults();
    const QString path = GcFile();
    if (path.isEmpty())
        return;
    const TIniFile ini(path);
    for (int i = 0; i < GcOptionCount; ++i) {
        const int v = ini.ReadInteger(Section, QStringLiteral("Option%1").arg(i), -1);
        if (v == 0 || v == 1)
            State().gc[size_t(i)] = v;
    }
}
