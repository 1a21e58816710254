#include "app/AppDebugLog.h"

#include "app/core/DebugLogSink.h"

#include "app/core/AppFolders.h"
#include "app/DbgLogWndForm.h"
#include "app/ShellUtils.h"

#include "platform/ini/IniFile.h"
#include "platform/strings/Printf.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QThread>

namespace {

bool g_initDone = false;

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int LevelOfChar(char16_t c)
{
    switch (c) {
    case u'I':
    case u'i':
        return DBGLOG_INFO;
    case u'W':
    case u'w':
        return DBGLOG_WARNING;
    case u'R':
    case u'r':
        return DBGLOG_RECEIVED;
    case u'T':
    case u't':
        return DBGLOG_SENT;
    default:
        return DBGLOG_ERROR;
    }
}

// The geodesy callback's work, on the GUI thread: opens the log first when nothing has decided
// yet and the main window is up; drops the line when the log stays off.
void WriteGeodEntry(DbgLogEntryEx* entry)
{
    if (!TDbgLogWndForm::Instance() && !g_initDone) {
        QWidget* main = GetAppMainForm();
        if (main && main->windowHandle())
            InitDebugLog();
    }
    if (TDbgLogWndForm* wnd = TDbgLogWndForm::Instance())
        wnd->AddEntry(entry);
    DbgLogFreeEntry(entry);
}

// Registered before main() runs, as the geodesy library expects.
[[maybe_unused]] const bool g_geodHooked = [] {
    ng_SetDebugLogCallback(&GeodkitDebugLogCallback, nullptr);
    return true;
}();

} // namespace

IAppDebugLogImp::IAppDebugLogImp()
{
    BrvCoreKSetDebugLog(this);
}

IAppDebugLogImp::~IAppDebugLogImp()
{
    // The core library must never call a sink that is gone.
    BrvCoreKWithdrawDebugLog(this);
}

namespace {
// Batches the memo's repaints: off at the begin of a batch, on again at its end.
HRESULT SetMemoUpdates(bool enabled)
{
    TDbgLogWndForm* wnd = TDbgLogWndForm::Instance();
    if (!wnd || !OnGuiThread())
        return E_FAIL;
    wnd->DbgLogMemo->setUpdatesEnabled(enabled);
    return S_OK;
}
} // namespace

HRESULT IAppDebugLogImp::BeginUpdate()
{
    return SetMemoUpdates(false);
}

HRESULT IAppDebugLogImp::EndUpdate()
{
    return SetMemoUpdates(true);
}

HRESULT IAppDebugLogImp::AddEntry(const DbgLogEntry* entry)
{
    if (!OnGuiThread()) {
        // The window may only be touched on the GUI thread: a copy travels there like a posted entry.
        if (!entry)
            return E_INVALIDARG;
        auto* copy = DbgLogNewEntry(entry->Level, entry->Source, entry->Text);
        copy->Time = entry->Time;
        const HRESULT hr = PostEntry(copy);
        if (FAILED(hr))
            DbgLogFreeEntry(copy);
        return hr;
    }
    TDbgLogWndForm* wnd = TDbgLogWndForm::Instance();
    return wnd ? wnd->AddEntry(entry) : E_FAIL;
}

HRESULT IAppDebugLogImp::PostEntry(DbgLogEntryEx* entry)
{
    if (OnGuiThread()) {
        TDbgLogWndForm* wnd = TDbgLogWndForm::Instance();
        const HRESULT hr = wnd ? wnd->AddEntry(entry) : E_FAIL;
        DbgLogFreeEntry(entry);
        return hr;
    }
    return TDbgLogWndForm::PostToWindow(entry);
}

HRESULT IAppDebugLogImp::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

void IAppDebugLogImp::LogLine(char level, const QString& source, const QString& text)
{
    if (!BrvCoreKGetDebugLog())
        return;
    DbgLogEntryEx* entry = DbgLogNewEntry(LevelOfChar(char16_t(level)), CLWideStr(source), CLWideStr(text));
    // Through the core library's slot: the window may withdraw and free the sink meanwhile.
    const HRESULT hr = BrvCoreKPostDebugLog(entry);
    if (hr == E_NOINTERFACE || (FAILED(hr) && !OnGuiThread()))
        DbgLogFreeEntry(entry); // not taken over
}

bool IsDebugLogSwitchedOn(const QStringList& arguments)
{
    const QString ini = GetAppFolder(10100) + QStringLiteral("BrevantSuite.ini");
    if (QFileInfo::exists(ini) && TIniFile(ini).ReadInteger(QStringLiteral("DEBUGLOG"), QStringLiteral("Enabled"), 0))
        return true;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].toUpper() == QLatin1String("/DEBUGLOG"))
            return true;
    return false;
}

bool DebugLogInitDone()
{
    return g_initDone;
}

void InitDebugLog()
{
    if (g_initDone)
        return;
    // Set first: the window's own start-up may log, and must not come back here.
    g_initDone = true;
    if (!IsDebugLogSwitchedOn(QCoreApplication::arguments()))
        return;
    // The program's own log lines (CAD managers, documents) go where the window shows them.
    SetAppDebugLogSink(&IAppDebugLogImp::LogLine);
    QWidget* owner = GetAppMainForm();
    auto* main = qobject_cast<QMainWindow*>(owner);
    if (auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr) {
        auto* wnd = new TDbgLogWndForm(nullptr);
        area->addSubWindow(wnd)->show();
        return;
    }
    // Without an MDI area the window stands on its own, owned by the main window, which takes
    // it away at the end of the run.
    auto* wnd = new TDbgLogWndForm(owner);
    wnd->setWindowFlag(Qt::Window);
    wnd->setAttribute(Qt::WA_QuitOnClose, false);
    wnd->show();
}

QString DbgLogLevelName(int level)
{
    static const char* const names[] = {"I", "W", "E", "RX", "TX"};
    return QString::fromLatin1(level >= 0 && level <= 4 ? names[level] : names[0]);
}

QString FormatDbgLogLine(const QString& time, const QString& source, int level, const QString& line)
{
    return FormatPrintf(u"%-16s - %+24s - %s : %s", {time, source, DbgLogLevelName(level), line});
}

QStringList SplitDbgLogText(const QString& text)
{
    static const QString marker = QStringLiteral("{$CRLF$}");
    QString t = text;
    t.replace(QStringLiteral("\r\n"), marker);
    t.replace(u'\n', marker);
    t.replace(marker, QStringLiteral("\r"));
    return t.split(u'\r');
}

void GeodkitDebugLogCallback(char16_t level, const char16_t* source, const char16_t* text)
{
    // The geodesy library knows information and warnings; anything else is an error.
    const int lvl = LevelOfChar(level);
    DbgLogEntryEx* entry = DbgLogNewEntry(lvl == DBGLOG_INFO || lvl == DBGLOG_WARNING ? lvl : DBGLOG_ERROR,
                                          CLWideStr(source ? source : u"GEODKIT32.DLL"), CLWideStr(text ? text : u""));
    if (OnGuiThread()) {
        WriteGeodEntry(entry);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        DbgLogFreeEntry(entry);
        return;
    }
    // Queued to the GUI thread in call order, also the first line that may open the window.
    QMetaObject::invokeMethod(
        app, [entry] { WriteGeodEntry(entry); }, Qt::QueuedConnection);
}
