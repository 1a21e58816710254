#include "app/DbgLogWndForm.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic<TDbgLogWndForm*> g_window{nullptr};

// A posted entry that nobody took over (the window went away first) is freed with the event.
class TDbgLogPostEvent final : public TWindowMessageEvent {
public:
    explicit TDbgLogPostEvent(DbgLogEntryEx* entry)
        : TWindowMessageEvent(WM_DBGLOG_POSTENTRY, 0, reinterpret_cast<LPARAM>(entry))
    {
    }
    ~TDbgLogPostEvent() override { DbgLogFreeEntry(reinterpret_cast<DbgLogEntryEx*>(Message.LParam)); }
};

} // namespace

std::mutex& TDbgLogWndForm::InstanceLock()
{
    static std::mutex lock;
    return lock;
}

TDbgLogWndForm* TDbgLogWndForm::Instance()
{
    return g_window.load();
}

TDbgLogWndForm::TDbgLogWndForm(QWidget* owner) : TCommandMDIChildForm(owner)
{
    setObjectName(QStringLiteral("DbgLogWndForm"));
    DbgLogMemo = new QPlainTextEdit(this);
    DbgLogMemo->setObjectName(QStringLiteral("DbgLogMemo"));
    DbgLogMemo->setReadOnly(true);
    DbgLogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DbgLogMemo->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    cbStop = new QCheckBox(QStringLiteral("Stop log"), Panel1);
    cbStop->setObjectName(QStringLiteral("cbStop"));
    btnClear = new QPushButton(QStringLiteral("Cancella tutto"), Panel1);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnOkClose = new QPushButton(QStringLiteral("Chiudi"), Panel1);
    btnOkClose->setObjectName(QStringLiteral("btnOkClose"));
    auto* row = new QHBoxLayout(Panel1);
    row->addWidget(cbStop);
    row->addStretch();
    row->addWidget(btnClear);
    row->addWidget(btnOkClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(DbgLogMemo, 1);
    column->addWidget(Panel1);
    connect(btnClear, &QPushButton::clicked, this, &TDbgLogWndForm::btnClearClick);

    m_logPath = GetAppFolder(11500) + QStringLiteral("debuglog.txt");
    m_drainTimer.setSingleShot(true);
    m_drainTimer.setInterval(0);
    connect(&m_drainTimer, &QTimer::timeout, this, &TDbgLogWndForm::Drain);

    IBrvTextFileWriter* writer = nullptr;
    if (SUCCEEDED(ComCreate(&writer))) {
        m_writer = TSmartRef<IBrvTextFileWriter>::Adopt(writer);
        const std::u16string path = m_logPath.toStdU16String();
        if (FAILED(m_writer->OpenLogFile(path.c_str())) || FAILED(m_writer->SetLogMode(LOGMODE_FRESH)))
            m_writer.Reset(); // the memo still shows the lines
    }

    btnOkClose->hide();
    DbgLogMemo->clear();
    setWindowTitle(LoadLangString(239000));
    cbStop->setText(LoadLangString(239001));
    btnClear->setText(LoadLangString(239002));
    btnOkClose->setText(LoadLangString(239003));
    resize(720, 360);

    {
        std::lock_guard lock(InstanceLock());
        g_window.store(this);
    }
    // Outside the window lock: a logging thread holds the core library's lock, then this one.
    m_sink = std::make_unique<IAppDebugLogImp>();
}

TDbgLogWndForm::~TDbgLogWndForm()
{
    // Withdrawing waits for the calls still going through the sink; then it can go. The window
    // lock is not held meanwhile: such a call may be waiting for it in PostToWindow.
    m_sink.reset();
    {
        // After this no thread can post to the window.
        std::lock_guard lock(InstanceLock());
        g_window.store(nullptr);
    }
    m_writer.Reset();
    std::lock_guard lock(m_listLock);
    for (DbgLogEntryEx* e : m_pending)
        DbgLogFreeEntry(e);
    m_pending.clear();
}

HRESULT TDbgLogWndForm::PostToWindow(DbgLogEntryEx* entry)
{
    std::lock_guard lock(InstanceLock());
    TDbgLogWndForm* wnd = g_window.load();
    if (!wnd)
        return E_FAIL;
    QCoreApplication::postEvent(wnd, new TDbgLogPostEvent(entry));
    return S_OK;
}

int TDbgLogWndForm::MemoLineCount() const
{
    return m_memoLines;
}

HRESULT TDbgLogWndForm::AddEntry(const DbgLogEntry* entry)
{
    if (!entry)
        return E_INVALIDARG;
    m_current = entry;
    const QString time = entry->Time.ToQString();
    const QString source = entry->Source.ToQString();
    for (const QString& line : SplitDbgLogText(entry->Text.ToQString())) {
        const QString text = FormatDbgLogLine(time, source, entry->Level, line);
        if (m_writer) {
            const std::u16string w = text.toStdU16String();
            m_writer->WriteLogLine(w.c_str());
        }
        if (!cbStop->isChecked()) {
            if (m_memoLines > DBGLOG_MEMO_MAX_LINES) {
                DbgLogMemo->clear();
                m_memoLines = 0;
            }
            DbgLogMemo->appendPlainText(text);
            ++m_memoLines;
        }
    }
    m_current = nullptr;
    return S_OK;
}

bool TDbgLogWndForm::HandleMessage(TMessage& msg)
{
    if (msg.Msg != WM_DBGLOG_POSTENTRY)
        return TCommandMDIChildForm::HandleMessage(msg);
    auto* entry = reinterpret_cast<DbgLogEntryEx*>(msg.LParam);
    msg.LParam = 0; // taken over
    if (entry) {
        std::lock_guard lock(m_listLock);
        m_pending.push_back(entry);
    }
    // One drain for everything that arrived: a queued one is withdrawn and queued again.
    m_drainTimer.start();
    return true;
}

void TDbgLogWndForm::Drain()
{
    std::lock_guard lock(m_listLock);
    for (DbgLogEntryEx* e : m_pending) {
        if (m_sink)
            m_sink->PostEntry(e); // on the GUI thread: writes and frees it
        else
            DbgLogFreeEntry(e);
    }
    m_pending.clear();
}

void TDbgLogWndForm::btnClearClick()
{
    DbgLogMemo->clear();
    m_memoLines = 0;
    if (m_writer)
        m_writer->TruncateLog();
}
