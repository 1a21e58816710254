/*
 * Runs a dialog that talks to an instrument over a serial line: it lists the jobs, downloads one
 * into a file, uploads point rows and erases jobs. A session lowers the stop flag, connects,
 * exchanges text commands through m_dialogue, disconnects and sets the buttons again. In the
 * transfers the result code r carries a failure past the remaining steps to the ending.
 * btnRefreshClick fills m_jobLines and m_jobObjects, from which SelectedJob takes the number the
 * other handlers need. RunPardelControlForm wraps the dialog: upload rows are prepared before it
 * opens, downloaded rows imported after it is accepted.
 */
#include "drivers/Pardel/PardelControlForm.h"

#include "drivers/Pardel/GsiObservationImport.h"
#include "drivers/Pardel/QueryJobNameDialog.h"
#include "drivers/framework/ComParamsFrame.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/GsiPointWriter.h"
#include "drivers/framework/MultiFileStream.h"
#include "platform/core/AppHook.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Printf.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// As the first character of a reply it ends a download; sent alone it ends an upload.
constexpr char kEnd = '\x1A';
constexpr int32_t kModelFromZero = 12; // numbers its jobs from 0
constexpr int32_t kModelMemories = 11; // keeps its jobs in memory A or B

QString Msg(int32_t id)
{
    return DriverMessage(id);
}

QString Fmt(int32_t id, std::initializer_list<TFmtArg> args)
{
    return FormatPrintf(Msg(id), args);
}

// compare clamps the length to that of s, so a reply shorter than head is simply unequal: "GS"
// does not start with "GSI".
bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

// The pointer goes into the QString's own buffer: it holds only while s lives unchanged, so it
// must not be kept beyond the call it is passed to.
const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

TSerialDialogueOptions PardelOptions()
{
    TSerialDialogueOptions o;
    o.ReadsPerTick = 1;
    o.InstrumentReplies = false; // every answer is compared whole
    o.SendPumpText = u"TPardelControlForm::SendString()";
    o.RequestPumpText = u"TPardelControlForm::SerialRequestEx()";
    return o;
}

} // namespace

TPardelControlForm::TPardelControlForm(QWidget* parent) : TDriverControlForm(parent, PardelOptions(), 20)
{
    setObjectName(QStringLiteral("TPardelControlForm"));
    resize(792, 516);
    QFont tahoma = font();
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    tahoma.setFamily(QString::fromLatin1("Tahoma"));
    setFont(tahoma);
    // The controls must exist before they are connected and given their texts, and the monitor
    // gets its memo before the first line is written to it.
    BuildControls(this);
    Panel2->setFixedHeight(17);
    ConnectControls();
    ApplyLanguage();
    m_monitor.SetMemo(memoDownloadLog);
    UpdateButtons();
    m_monitor.Clear();
    m_monitor.Line(QStringLiteral("**** ") + Msg(2000) + QStringLiteral(" ****"));
    m_monitor.Line(QString());
    m_monitor.Line(QStringLiteral("1) ") + Msg(2001));
    m_monitor.Line(QStringLiteral("2) ") + Msg(2002));
    m_monitor.Line(QStringLiteral("   ") + Msg(2003));
    m_monitor.Line(QStringLiteral("3) ") + Msg(2004));
    m_monitor.Line(QStringLiteral("4) ") + Msg(2005));
    m_monitor.Line(QString());
}

void TPardelControlForm::ConnectControls()
{
    connect(btnRefresh, &QPushButton::clicked, this, &TPardelControlForm::btnRefreshClick);
    connect(btnSave, &QPushButton::clicked, this, &TPardelControlForm::btnSaveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TPardelControlForm::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TPardelControlForm::btnDeleteClick);
    connect(btnStop, &QPushButton::clicked, this, &TPardelControlForm::btnStopClick);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!Busy())
            accept();
    });
    // a click that picks the same type counts too: it enables the list where it opens disabled
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this](int) { UpdateButtons(); });
    // This signal also catches changes made by code, such as showEvent picking item 1; activated
    // comes only from the user.
    connect(cbType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { UpdateButtons(); });
    connect(lbJobAreas, &QListWidget::itemSelectionChanged, this, &TPardelControlForm::UpdateButtons);
}

void TPardelControlForm::ApplyLanguage()
{
    setWindowTitle(Msg(2500));
    Label1->setText(Msg(2501));
    const int keep = cbType->count() ? cbType->currentIndex() : 1; // item 1 is the designed choice
    // Clearing and refilling the box would otherwise run UpdateButtons on a half-built list,
    // through currentIndexChanged.
    const QSignalBlocker quiet(cbType);
    cbType->clear();
    cbType->addItems({Msg(2502), Msg(2503)});
    cbType->setCurrentIndex(keep);
    btnRefresh->setText(Msg(2504));
    Label3->setText(Msg(2505));
    // The columns of 4 and 30 characters match the place where DefaultFileName cuts the job name
    // out of a list line.
    Label2->setText(FormatPrintf(u"%-4s%-30s%s", {Msg(2506), Msg(2507), Msg(2508)}));
    btnAdd->setText(Msg(2509));
    btnSave->setText(Msg(2510));
    btnDelete->setText(Msg(2511));
    Label4->setText(Msg(2512));
    btnStop->setText(Msg(2513));
    btnOk->setText(Msg(2514));
    Panel2->setText(Msg(2515));
    frmComParams->SetTexts(50000, [](int32_t id) { return DriverMessage(id); });
    lbJobAreas->clear();
}

// The model decides how the instrument is addressed: 12 numbers its jobs from 0, is not woken and
// gets no JOB/SET; 11 takes a memory in front of the job name.
void TPardelControlForm::SetModel(int32_t model)
{
    m_model = model;
    frmComParams->SetSettings(frmComParams->Settings());
}

void TPardelControlForm::SetSerialSettings(const TDRSerialSettings& settings)
{
    frmComParams->SetSettings(settings);
}

const TDRSerialSettings& TPardelControlForm::SerialSettings() const
{
    return frmComParams->Settings();
}

void TPardelControlForm::SetFileExtensions(const QString& patterns)
{
    const QStringList parts = patterns.split(u';');
    QString one = Msg(2006);
    if (one.endsWith(QStringLiteral("||")))
        one.chop(1);
    QString filter;
    for (const QString& p : parts)
        filter += FormatPrintf(one, {p, p});
    m_filter = filter;
}

void TPardelControlForm::SetListEnabled(bool enabled)
{
    btnRefresh->setEnabled(enabled);
    lbJobAreas->setEnabled(enabled);
}

void TPardelControlForm::UpdateButtons()
{
    TJobListFormControls::UpdateButtons(Busy());
}

void TPardelControlForm::ShowPortError()
{
    m_monitor.Block(PortErrorLines(Msg(2066)));
}

void TPardelControlForm::ShowTimeoutHints()
{
    const uint16_t flow = LineFlowControl();
    m_monitor.TimeoutBlock(Msg(2067), flow, {Msg(2068), Msg(2069), Msg(2070), Msg(2071)}, {Msg(2072), Msg(2073)});
}

void TPardelControlForm::ShowStopped()
{
    m_monitor.Block({Msg(2074)});
}

void TPardelControlForm::Info(int32_t id)
{
    brvMsgBox(nullptr, Msg(id), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
}

// Returns 0 when the form is not busy after the attempt, which is what the callers test.
// Connections can nest, as when btnDeleteClick refreshes the list inside its own session, so the
// port error is shown only if none was open before.
int32_t TPardelControlForm::Connect()
{
    m_dialogue->SetTimeoutMs(frmComParams->Settings().TimeoutMs);
    const int32_t before = m_dialogue->ConnectionCount();
    const int32_t n = m_dialogue->Connect([this](ISerialChannel* c) { frmComParams->ApplyToChannel(c); });
    if (before == 0 && !Busy())
        ShowPortError();
    return Busy() ? n : 0;
}

int32_t TPardelControlForm::Disconnect()
{
    return m_dialogue->Disconnect();
}

// Common ending of a refresh and a download. A timeout and a stop get their text here, while
// SR_ERROR adds none. The buttons come last, so that they follow the state after Disconnect.
void TPardelControlForm::EndProcedure(int32_t result)
{
    Disconnect();
    if (result == SR_TIMEOUT)
        ShowTimeoutHints();
    else if (result == SR_STOPPED)
        ShowStopped();
    UpdateButtons();
}

int32_t TPardelControlForm::Request(const std::string& command, bool clear, std::string& reply)
{
    return m_dialogue->SerialRequestEx(command, clear, &reply);
}

int32_t TPardelControlForm::RequestRetry(const std::string& command, bool clear, std::string& reply)
{
    return TSerialDialogue::Retry([&] { return Request(command, clear, reply); });
}

int32_t TPardelControlForm::WakeUp(uint32_t overrideMs)
{
    if (m_model == kModelFromZero)
        return SR_OK; // that instrument is not woken
    return m_dialogue->WakeUp(overrideMs);
}

// The number kept for the selected line, or -1. A list widget can have a current row with nothing
// selected, hence both tests; the size test keeps the index inside m_jobObjects, which is filled
// apart from the widget. Callers refuse numbers below 1.
int32_t TPardelControlForm::SelectedJob() const
{
    const int row = lbJobAreas->currentRow();
    if (row < 0 || lbJobAreas->selectedItems().isEmpty() || size_t(row) >= m_jobObjects.size())
        return -1;
    return m_jobObjects[size_t(row)];
}

void TPardelControlForm::btnStopClick()
{
    m_dialogue->SetStop(true);
}

// ---- job list ----

QString TPardelControlForm::JobLine(const std::string& reply, int32_t model, int32_t* object)
{
    int32_t number = 0;
    const QString line = GsiJobListLine(reply, Msg(2010), Msg(2011), Msg(2012), &number);
    // Job 0 of model 12 is kept as 1, so that it passes the callers' test for numbers below 1;
    // DownloadJob and btnDeleteClick take the 1 off again before sending.
    if (object)
        *object = model == kModelFromZero ? number + 1 : number;
    return line;
}

// Reads the job list afresh. Without a connection the old list stays; once connected, it is
// emptied before the instrument is asked, so a failed read leaves the widget empty. The callback
// gathers lines and numbers side by side, and the widget gets the lines only after SR_OK, in the
// order SelectedJob relies on.
void TPardelControlForm::btnRefreshClick()
{
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return;
    }
    UpdateButtons();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_monitor.Step(Msg(2007));
    m_dialogue->ClearBuffers();
    m_jobLines.clear();
    m_jobObjects.clear();
    lbJobAreas->clear();
    int32_t r = WakeUp(7000);
    // A stop is not reported as a failed wake-up; EndProcedure tells it.
    if (r != SR_OK && r != SR_STOPPED)
        m_monitor.Step(Msg(2008));
    if (r == SR_OK)
        r = ReadGsiOnlineJobList(
            *m_dialogue, [&](const QString* name) { stDetectedInstrName->setText(name ? *name : Msg(2009)); },
            [&](const std::string& reply) {
                int32_t object = 0;
                m_jobLines << JobLine(reply, m_model, &object);
                m_jobObjects.push_back(object);
            });
    if (r == SR_OK) {
        m_monitor.Step(Msg(2013));
        lbJobAreas->addItems(m_jobLines);
    }
    QApplication::restoreOverrideCursor();
    EndProcedure(r);
}

// ---- download ----

QString TPardelControlForm::DefaultFileName(const QString& line, int32_t jobNumber)
{
    // The 30 characters from column 4 hold the job's name. A leading memory or drive is cut off,
    // so A:\ROAD becomes ROAD. An empty name, or one with a star, gives way to the text made from
    // the job number.
    QString name = line.mid(4, 30).trimmed();
    const QString numbered = Fmt(2046, {QString::number(jobNumber)});
    if (name.contains(u'*'))
        return numbered;
    for (const char* drive : {"A:\\", "B:\\", "0:\\"})
        if (name.startsWith(QLatin1String(drive), Qt::CaseInsensitive)) {
            name = name.mid(3).trimmed();
            return name.isEmpty() ? numbered : name;
        }
    return name.isEmpty() ? numbered : name;
}

// Saves the selected job to a file the user picks. With no selection it at most fetches a missing
// list and asks for a choice. In a session opened for import the rows go into m_downloadStream
// too, and success closes the dialog so that RunPardelControlForm can import them; otherwise the
// form stays open for more jobs.
void TPardelControlForm::btnSaveClick()
{
    const int32_t job = SelectedJob();
    if (job < 1) {
        if (m_jobLines.isEmpty()) {
            btnRefreshClick();
            if (!m_jobLines.isEmpty())
                Info(2045);
        }
        return;
    }
    const bool known = cbType->currentIndex() > 0;
    QString path = DefaultFileName(lbJobAreas->currentItem()->text(), job);
    if (!DriverFileDialog(QStringLiteral("save"), QStringLiteral("Salva come..."), m_filter, path))
        return;
    TSmartRef<IStream> file;
    if (FAILED(StgCreateFile(W(path), STGM_CREATE | STGM_WRITE, 0, file.Put()))) {
        // said, so that a download that never started is not taken for an empty job
        m_monitor.Step(Fmt(2044, {path}));
        UpdateButtons();
        return;
    }
    bool ok = false;
    if (!m_downloadStream) {
        ok = DownloadJob(job, known, file.Get());
    } else {
        // each download fills the session's stream afresh: a retry never imports rows twice
        m_downloadStream->SetSize(0);
        m_downloadStream->Seek(0, STREAM_SEEK_SET, nullptr);
        // Joins both targets in one stream, so that a single pass over the serial line fills the
        // session's stream and the file.
        TSmartRef<IMultiFileStream> multi;
        TSmartRef<IStream> both;
        if (SUCCEEDED(CreateMultiFileStream(multi.Put()))) {
            multi->AddStream(m_downloadStream);
            multi->AddStream(file.Get());
            multi->QueryInterface(IStream::iid, both.PutVoid());
        }
        if (both)
            ok = DownloadJob(job, known, both.Get());
    }
    file->Commit(STGC_DEFAULT);
    // multi and both ended with their block, so this gives up the method's own last hold on the
    // file before the dialog can close.
    file = {};
    UpdateButtons();
    if (ok && m_downloadStream)
        accept();
}

// Fetches one job, numbered from 1, into target; true only when the exchange ended with SR_OK. The
// instrument is woken, must answer FORM/SET/0 with GSI, is told which job and kind to give, and
// then hands over a row for each "?" until an empty reply or the end mark.
bool TPardelControlForm::DownloadJob(int32_t jobNumber, bool knownPoints, IStream* target)
{
    if (jobNumber < 1)
        return false;
    // Comes after the range test, as job 1 becomes 0 here and would be refused.
    if (m_model == kModelFromZero)
        --jobNumber;
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return false;
    }
    int32_t r = SR_OK;
    TSmartRef<ITextStream> text;
    // Without a writer the exchange is skipped, but control still reaches EndProcedure, which
    // undoes the Connect above.
    if (FAILED(StgLinkTextFile(target, STG_TEXT_WRITE, 0, text.Put())) || !text) {
        m_monitor.Step(Msg(2014));
        r = SR_ERROR;
    } else {
        UpdateButtons();
        r = WakeUp(5000);
        if (r != SR_OK && r != SR_STOPPED)
            m_monitor.Step(Msg(2015));
        std::string reply;
        if (r == SR_OK) {
            r = Request("FORM/SET/0", true, reply);
            if (r != SR_OK || !StartsWith(reply, "GSI")) {
                m_monitor.Step(Msg(2016));
                if (r == SR_OK)
                    r = SR_ERROR;
            }
        }
        if (r == SR_OK) {
            r = RequestRetry((knownPoints ? "JOB/RCV/COORDS/" : "JOB/RCV/OBSERV/") + std::to_string(jobNumber), true,
                             reply);
            if (r != SR_OK)
                m_monitor.Step(Msg(knownPoints ? 2018 : 2019));
        }
        if (r == SR_OK) {
            m_monitor.Step(Msg(2020));
            int64_t rows = 0;
            for (;;) {
                r = Request("?", true, reply);
                // The end mark is itself below 32, so it has to be tested before control rows are
                // skipped, or the loop would run past the end.
                if (r != SR_OK || reply.empty() || reply[0] == kEnd)
                    break;
                // Without the cast, characters from 128 up would be negative where char is signed,
                // and their rows dropped as control rows.
                if (static_cast<unsigned char>(reply[0]) < 32)
                    continue; // a control row of the instrument, no data
                const QString row = LineToQString(reply);
                m_monitor.Line(QStringLiteral(" <- ") + row);
                if (FAILED(text->WriteLine(W(row)))) {
                    m_monitor.Step(Msg(2014)); // the target is full or gone: stop, say so
                    r = SR_ERROR;
                    break;
                }
                ++rows;
            }
            if (r != SR_OK && r != SR_STOPPED)
                m_monitor.Step(Msg(2021));
            m_monitor.Step(Msg(2022));
            m_monitor.Step(Fmt(2023, {QString::number(rows)}));
            if (rows == 0)
                m_monitor.Step(Msg(knownPoints ? 2024 : 2025));
            if (r != SR_OK)
                m_dialogue->SerialRequest("c", true, "?");
        }
    }
    // The writer is let go before btnSaveClick commits and releases the file.
    text = {};
    EndProcedure(r);
    m_dialogue->SetStop(false);
    return r == SR_OK;
}

// ---- upload ----

void TPardelControlForm::btnAddClick()
{
    const bool known = cbType->currentIndex() > 0;
    if (!known) {
        Info(2041); // no model takes a survey
        return;
    }
    const int32_t job = SelectedJob();
    if (job < 1) {
        if (m_jobLines.isEmpty())
            btnRefreshClick();
        if (!m_jobLines.isEmpty())
            Info(2043);
        UpdateButtons();
        return;
    }
    m_monitor.Clear();
    // A session opened for upload brings its rows in m_uploadStream; otherwise the user picks a
    // file.
    if (m_uploadStream) {
        UploadJob(job, known, m_uploadStream);
    } else {
        QString path;
        if (DriverFileDialog(QStringLiteral("open"), QString(), m_filter, path)) {
            TSmartRef<IStream> source;
            if (FAILED(StgOpenFile(W(path), STGM_READ, 0, source.Put())))
                m_monitor.Step(Fmt(2044, {path}));
            else
                UploadJob(job, known, source.Get());
        }
    }
    UpdateButtons();
}

// Sends point rows into the given job; true when the exchange ended with SR_OK. The order is
// fixed: name the job (not for model 12), set the format, announce the rows with JOB/SND/COORD,
// send them one by one, close with the end mark. The name and the rows are obtained before
// Connect, so a cancelled question or an unreadable source leaves the instrument untouched. Once
// connected, the job list is read again at the end, after a failure too.
bool TPardelControlForm::UploadJob(int32_t jobNumber, bool, IStream* source)
{
    m_monitor.Clear();
    QString memory = QStringLiteral("A:\\");
    QString jobName;
    if (!TQueryJobNameDialog::Ask(this, jobName, m_model == kModelMemories ? &memory : nullptr))
        return false;
    if (m_model == kModelMemories)
        jobName = memory + jobName;
    QStringList lines;
    if (!ReadStreamLines(source, lines)) {
        UpdateButtons();
        return false;
    }
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return false;
    }
    UpdateButtons();
    const std::string name = QStringToLine(jobName);
    int32_t r = WakeUp(5000);
    if (r != SR_OK && r != SR_STOPPED)
        m_monitor.Step(Msg(2028));
    std::string reply;
    if (r == SR_OK && m_model != kModelFromZero) {
        m_monitor.Step(Msg(2029));
        r = RequestRetry("JOB/SET/" + name + "/" + std::to_string(jobNumber), true, reply);
        // The instrument has to echo the job name: after JOB/SET/ROAD/3 the reply must begin with
        // ROAD.
        if (r == SR_OK && StartsWith(reply, name)) {
            m_monitor.Step(Msg(2031));
        } else {
            m_monitor.Step(Msg(2030));
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        r = RequestRetry("FORM/SET/0", true, reply);
        // A stop passes without this message; r then skips the remaining steps and the stop is
        // told at the end.
        if (r == SR_ERROR || r == SR_TIMEOUT || (r == SR_OK && !StartsWith(reply, "GSI"))) {
            m_monitor.Step(Msg(2032));
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        m_monitor.Step(Msg(2033));
        const std::string command = "JOB/SND/COORD/" + std::to_string(jobNumber);
        // The first try gets a timeout of 10000; the repeat goes out with the override lifted.
        m_dialogue->SetTimeoutOverride(10000);
        r = Request(command, true, reply);
        m_dialogue->SetTimeoutOverride(0);
        if (r == SR_ERROR || r == SR_TIMEOUT)
            r = Request(command, true, reply);
        // A bare "?" is the instrument's call for rows, and each row sent below has to be answered
        // by one as well.
        if (r != SR_OK || reply != "?") {
            m_monitor.Step(Msg(2034));
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        m_monitor.Step(Msg(2036));
        m_monitor.Step(Fmt(2037, {QString::number(lines.size())}));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A row goes out trimmed and with a single blank at its end, as a GSI word is closed
            // by a blank.
            const QString row = lines[i].trimmed();
            if (row.isEmpty())
                continue;
            m_monitor.Line(QStringLiteral(" -> ") + row + u' ');
            const std::string bytes = QStringToLine(row + u' ');
            r = TSerialDialogue::Retry([&] { return m_dialogue->SerialRequest(bytes, true, "?"); });
            // The number told is the line's place in the source, blank lines counted, so that it
            // can be found there.
            if (r != SR_OK && r != SR_STOPPED)
                m_monitor.Step(Fmt(2038, {QString::number(i + 1)}));
            if (r != SR_OK)
                break;
        }
    }
    if (r == SR_OK) {
        Request(std::string(1, kEnd), true, reply);
    } else {
        // The instrument is left receiving: tell it to stop, also after a Stop of the user.
        const bool stopped = m_dialogue->StopFlag();
        // The flag is lowered so that the same stop does not cut off these closing requests, and
        // put back after them.
        m_dialogue->SetStop(false);
        m_dialogue->SerialRequest("c", true, "?");
        int32_t res = 0;
        // Whatever the broken transfer left in the buffers is thrown out, or it could be read as
        // the answer to the requests that follow.
        m_channel->Purge(&res, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
        for (int i = 0; i < 2; ++i)
            m_dialogue->SerialRequest(std::string(1, kEnd), false, "?");
        for (int i = 0; i < 2; ++i)
            m_dialogue->SerialRequest("c", false, "?");
        m_dialogue->SetStop(stopped);
        brvCoreKSleep(800);
    }
    // EndProcedure is not used, since an error and a success get lines of their own here.
    // btnRefreshClick below opens its own session.
    Disconnect();
    if (r == SR_TIMEOUT)
        ShowTimeoutHints();
    else if (r == SR_STOPPED)
        ShowStopped();
    else if (r == SR_ERROR)
        m_monitor.Step(Msg(2039));
    else
        m_monitor.Step(Msg(2040));
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    btnRefreshClick();
    return r == SR_OK;
}

// ---- erase ----

void TPardelControlForm::btnDeleteClick()
{
    int32_t job = SelectedJob();
    if (job < 1) {
        if (m_jobLines.isEmpty()) {
            btnRefreshClick();
            if (!m_jobLines.isEmpty())
                Info(2047);
        }
        return;
    }
    if (brvMsgBox(nullptr, Msg(2048) + QStringLiteral("\r\n") + Msg(2049), QApplication::applicationDisplayName(),
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    m_monitor.Clear();
    m_dialogue->SetStop(false);
    if (Connect() > 0) {
        if (m_model == kModelFromZero)
            --job;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_monitor.Step(Msg(2050));
        UpdateButtons();
        m_dialogue->SetTimeoutOverride(20000);
        // Job 3 is erased with JOB/ERASE/3 and must be answered ",3,0,0"; for model 12 the same
        // list entry sends 2 and expects ",2,0,0".
        const int32_t r =
            m_dialogue->SerialRequest("JOB/ERASE/" + std::to_string(job), true, "," + std::to_string(job) + ",0,0");
        m_dialogue->SetTimeoutOverride(0);
        QApplication::restoreOverrideCursor();
        m_monitor.Step(Msg(r == SR_OK ? 2052 : 2051));
        // Refreshing inside the open session nests a second Connect and Disconnect; the Disconnect
        // below belongs to the outer one.
        btnRefreshClick();
        Disconnect();
    }
    UpdateButtons();
}

// ---- the form's life ----

void TPardelControlForm::showEvent(QShowEvent* event)
{
    // The stream set for the session decides the form's role: a download hides the upload button,
    // an upload hides the save button and picks known points, the one kind btnAddClick accepts.
    // The stream must therefore be set before the form is shown.
    if (m_downloadStream) {
        setWindowTitle(Msg(2062));
        btnAdd->hide();
        btnSave->setText(Msg(2063));
    } else if (m_uploadStream) {
        setWindowTitle(Msg(2064));
        btnAdd->setText(Msg(2065));
        btnSave->hide();
        cbType->setCurrentIndex(1);
    }
    QDialog::showEvent(event);
}

// ---- runner ----

HRESULT RunPardelControlForm(QWidget*, IDRJob* job, int32_t mode, const QString& patterns, TDRSerialSettings* settings,
                             int32_t model, int64_t* unread)
{
    TPardelControlForm form;
    form.SetModel(model);
    if (settings)
        form.SetSerialSettings(*settings);
    form.SetFileExtensions(patterns);
    form.SetListEnabled(model == 1);
    TSmartRef<IStream> stream;
    const int32_t kind = mode & 0xFF;
    if (kind == DRD_MODE_UPLOAD) {
        stream = CreateMemoryStream();
        // The rows are made before the dialog opens, so a failed export returns without showing
        // it; a null job gives an empty upload.
        const HRESULT hr = job ? ExportGsiPoints(job, stream.Get()) : S_OK;
        if (FAILED(hr))
            return hr;
        // Writing left the position at the end, and the upload has to read from the start.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        form.SetUploadStream(stream.Get());
    } else if (kind == DRD_MODE_DOWNLOAD) {
        stream = CreateMemoryStream();
        form.SetDownloadStream(stream.Get());
    }
    form.CentreOnScreen();
    // 1 is S_FALSE, a success code: a cancelled dialog is no error, and the caller's settings stay
    // as they came.
    if (form.exec() != QDialog::Accepted)
        return 1;
    if (settings)
        *settings = form.SerialSettings();
    if (kind == DRD_MODE_DOWNLOAD) {
        // btnSaveClick left the stream filled and positioned at its end, so it is rewound before
        // the rows are imported into the job.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        return ImportGsiObservationRows(job, stream.Get(), unread);
    }
    return 0;
}
