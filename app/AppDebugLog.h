#pragma once
// The program's debug log: the sink the core library, the geodesy library and the add-on modules
// log into, and the start-up decision whether the log is on. The lines go to "debuglog.txt" in
// folder 11500 and to the log window (TDbgLogWndForm); while there is no window nothing is kept.

#include "platform/core/DebugLog.h"

#include <QString>
#include <QStringList>

// The sink: holds nothing of its own; every operation goes to the one log window. Created by the
// window, which withdraws it from the core library before it goes away.
class IAppDebugLogImp final : public IDebugLog {
public:
    IAppDebugLogImp();
    ~IAppDebugLogImp() override;

    HRESULT BeginUpdate() override;
    HRESULT EndUpdate() override;
    HRESULT AddEntry(const DbgLogEntry* entry) override;
    HRESULT PostEntry(DbgLogEntryEx* entry) override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    // One line of the program's own code, from any thread: level 'I', 'W', 'E', 'R' (received)
    // or 'T' (sent). Dropped while the log is off.
    static void LogLine(char level, const QString& source, const QString& text);
};

// Once per run: on when "DEBUGLOG"/"Enabled" of the main ini file is not 0 or a command-line
// argument is "/DEBUGLOG" in any letter case; then opens the log window.
void InitDebugLog();
bool DebugLogInitDone();
// The decision of InitDebugLog, on the main ini file and the arguments (the program's name first).
bool IsDebugLogSwitchedOn(const QStringList& arguments);

// "%-16s - %+24s - %s : %s": time, source, level name, one line of text.
QString FormatDbgLogLine(const QString& time, const QString& source, int level, const QString& line);
// The level's name ("I" for a level outside 0 to 4).
QString DbgLogLevelName(int level);
// The lines of an entry's text: CR LF, LF and CR each end a line.
QStringList SplitDbgLogText(const QString& text);

// The geodesy library's callback (registered at static initialisation). From another thread the
// line is queued to the GUI thread like every other entry.
void GeodkitDebugLogCallback(char16_t level, const char16_t* source, const char16_t* text);
