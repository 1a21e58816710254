#pragma once
// The debug-log window: an MDI command child showing the log lines, which it also writes to the
// log file. Only one exists at a time; it owns the sink it installs with the core library.

#include "CmdExecutors/CommandMDIChildForm.h"
#include "app/AppDebugLog.h"
#include "platform/com/SmartRef.h"
#include "platform/core/TextFileWriter.h"

#include <QTimer>

#include <memory>
#include <mutex>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QFrame;

// Posted to the window with an entry from another thread (lParam).
inline constexpr unsigned WM_DBGLOG_POSTENTRY = 1102;
// The memo is emptied before a line is added once it holds more lines than this.
inline constexpr int DBGLOG_MEMO_MAX_LINES = 500;

class TDbgLogWndForm : public TCommandMDIChildForm {
    Q_OBJECT
public:
    explicit TDbgLogWndForm(QWidget* owner = nullptr);
    ~TDbgLogWndForm() override;

    // The window while it exists (any thread may ask; only the GUI thread may use it).
    static TDbgLogWndForm* Instance();
    // From any thread: posts the entry to the window (message 1102), which takes it over;
    // E_FAIL without a window (the caller keeps the entry).
    static HRESULT PostToWindow(DbgLogEntryEx* entry);

    IAppDebugLogImp* GetDebugLogInterface() const { return m_sink.get(); }
    // Writes the entry to the file and the memo; E_INVALIDARG for null. GUI thread only.
    HRESULT AddEntry(const DbgLogEntry* entry);
    const QString& LogPath() const { return m_logPath; }
    // The lines the memo holds.
    int MemoLineCount() const;

    bool HandleMessage(TMessage& msg) override;

    QPlainTextEdit* DbgLogMemo = nullptr;
    QFrame* Panel1 = nullptr;
    QCheckBox* cbStop = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnOkClose = nullptr;

private:
    static std::mutex& InstanceLock();
    void Drain();
    void btnClearClick();

    QString m_logPath;
    std::unique_ptr<IAppDebugLogImp> m_sink;
    TSmartRef<IBrvTextFileWriter> m_writer;
    const DbgLogEntry* m_current = nullptr;
    std::mutex m_listLock;
    std::vector<DbgLogEntryEx*> m_pending;
    QTimer m_drainTimer;
    int m_memoLines = 0;
    int m_updateDepth = 0;
};
