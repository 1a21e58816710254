#pragma once
// The debug-log sink: the core library logs into the one sink the program installs, and the
// geodesy library's plain callback hook. Entries carry owned texts; entries handed across
// threads carry their own release function.

#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

// Levels, and the names the log writes for them.
inline constexpr int32_t DBGLOG_INFO = 0;
inline constexpr int32_t DBGLOG_WARNING = 1;
inline constexpr int32_t DBGLOG_ERROR = 2;
inline constexpr int32_t DBGLOG_RECEIVED = 3;
inline constexpr int32_t DBGLOG_SENT = 4;

struct DbgLogEntry {
    int32_t Level = DBGLOG_INFO;
    CLWideStr Source; // who logs
    CLWideStr Text;   // may hold several lines
    CLWideStr Time;
};

struct DbgLogEntryEx;
using TDbgLogEntryRelease = void (*)(DbgLogEntryEx* entry);

// An entry handed over from another thread: whoever takes it over frees it with DbgLogFreeEntry.
struct DbgLogEntryEx : DbgLogEntry {
    TDbgLogEntryRelease Release = nullptr; // null: the entry was made with new
};

// Frees an entry taken over: its release function, or delete when there is none.
void DbgLogFreeEntry(DbgLogEntryEx* entry);
// A new entry (made with new, no release function) stamped with the current time.
DbgLogEntryEx* DbgLogNewEntry(int32_t level, const CLWideStr& source, const CLWideStr& text);
// The time text of entries: hours, minutes, seconds and milliseconds.
CLWideStr DbgLogTimeText();

// The program's sink, in its designed slot order (it is not reference counted: AddRef and
// Release answer 1). Every operation answers 0 or E_FAIL when the log has no window.
class IDebugLog {
public:
    virtual HRESULT BeginUpdate() = 0;
    virtual HRESULT EndUpdate() = 0;
    // GUI thread only; the caller keeps the entry.
    virtual HRESULT AddEntry(const DbgLogEntry* entry) = 0;
    // Any thread; takes the entry over unless it answers E_FAIL from a thread other than the GUI's.
    virtual HRESULT PostEntry(DbgLogEntryEx* entry) = 0;
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual ~IDebugLog() = default;
};

// Installs the sink (null withdraws it); the core library logs into it from then on.
void BrvCoreKSetDebugLog(IDebugLog* sink);
// The installed sink, for comparison only: it may be withdrawn and freed at any moment, so
// entries go through BrvCoreKPostDebugLog.
IDebugLog* BrvCoreKGetDebugLog();
// Withdraws the sink only when it is still the installed one (a sink going away calls this).
// Waits for calls in progress through BrvCoreKPostDebugLog: afterwards none reaches the sink.
void BrvCoreKWithdrawDebugLog(IDebugLog* sink);
// The installed sink's PostEntry, made while the sink cannot be withdrawn; E_NOINTERFACE
// without a sink (the entry then stays with the caller).
HRESULT BrvCoreKPostDebugLog(DbgLogEntryEx* entry);

// The geodesy library's log hook: (level character, source or null, text or null).
using TNgDebugLogCallback = void (*)(char16_t level, const char16_t* source, const char16_t* text);
void ng_SetDebugLogCallback(TNgDebugLogCallback callback, void* context);
// What the geodesy code calls to log a line: the registered callback, if any.
void ng_DebugLog(char16_t level, const char16_t* source, const char16_t* text);
