/*
 * Runs a dialogue with a total station over a serial port: lists its jobs, downloads one to a
 * file, uploads known points, erases a job. A button handler picks the GeoCOM or the line-protocol
 * variant by m_geocomMode, which SetModel settles before the form is shown. The variants open the
 * port with Connect, chain requests through a result r that skips further steps once it is not
 * SR_OK, and close it in EndProcedure or EndUpload. Connections are counted, so methods nest.
 * RunControlForm joins this to the host with a memory stream that feeds the upload or receives the
 * download.
 */
#include "drivers/OrvikB/OrvikControlForm.h"

#include "drivers/OrvikB/GeoCOM.h"
#include "drivers/OrvikB/GsiJobExport.h"
#include "drivers/OrvikB/GsiJobImport.h"
#include "drivers/OrvikB/OrvikBDriver.h"
#include "drivers/framework/ComParamsFrame.h"
#include "drivers/framework/ControlFormParts.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/GsiPointWriter.h"
#include "drivers/framework/HostInterface.h"
#include "drivers/framework/MultiFileStream.h"
#include "platform/core/AppHook.h"
#include "platform/core/TextFileWriter.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Printf.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

// The name the driver's format has on the instrument.
constexpr const char* kFormatName = "GSI_BREVANT";
// Ends a listing or a run of rows when the instrument sends it as the first character, and closes
// an upload when the form sends it.
constexpr char kEnd = '\x1A';
// The instrument's job folder and what GeoCOM instruments are shown as.
constexpr const char* kGeoComJobFolder = "A:\\GSI\\";
constexpr const char* kGeoComInstrument = "<Orvik GeoCOM compatible>";

QString Msg(int32_t id)
{
    return DriverMessage(id);
}

QString Fmt(int32_t id, std::initializer_list<TFmtArg> args)
{
    return FormatPrintf(Msg(id), args);
}

QString FromLine(const std::string& s)
{
    return LineToQString(s);
}

std::string ToLine(const QString& s)
{
    return QStringToLine(s);
}

bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

bool ReadLines(IStream* stream, QStringList& lines)
{
    return ReadStreamLines(stream, lines);
}

// "/" would split a command that carries the name, a control character end or garble its line.
bool IsJobNameSafe(const QString& name)
{
    return !name.contains(u'/') && std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; });
}

} // namespace

TOrvikControlForm::TOrvikControlForm(IDRHost* host, QWidget* parent)
    : TDriverControlForm(parent, TSerialDialogueOptions(), 50), m_host(host)
{
    setObjectName(QStringLiteral("TOrvikControlForm"));
    resize(754, 516);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->hide();
    BuildControls(this, progressBar);
    ConnectControls();
    ApplyLanguage();
    // The sink is installed before OpenLog has run and tests m_log on each line, so it does
    // nothing while there is no log.
    m_dialogue->SetLineLog([this](bool sent, const std::string& text) {
        if (!m_log)
            return;
        std::string line = text; // one log line a command: its own line end goes
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        Log(FromLine((sent ? "-> " : "<- ") + line));
    });
    OpenLog();
    UpdateButtons();
}

TOrvikControlForm::~TOrvikControlForm()
{
    ComTimer->stop();
    m_geocom.reset(); // it talks on the channel the form releases
}

void TOrvikControlForm::ConnectControls()
{
    connect(btnRefresh, &QPushButton::clicked, this, &TOrvikControlForm::btnRefreshClick);
    connect(btnSave, &QPushButton::clicked, this, &TOrvikControlForm::btnSaveClick);
    connect(btnAdd, &QPushButton::clicked, this, &TOrvikControlForm::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TOrvikControlForm::btnDeleteClick);
    connect(btnStop, &QPushButton::clicked, this, &TOrvikControlForm::btnStopClick);
    // The form cannot be closed through OK while a connection is open, because the running method
    // still uses its members.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!Busy())
            accept();
    });
    connect(cbType, qOverload<int>(&QComboBox::activated), this, [this](int) { UpdateButtons(); });
    connect(lbJobAreas, &QListWidget::itemSelectionChanged, this, &TOrvikControlForm::UpdateButtons);
}

void TOrvikControlForm::ApplyLanguage()
{
    setWindowTitle(Msg(2000));
    Label1->setText(Msg(2001));
    cbType->clear();
    // The order counts: btnSaveClick and btnAddClick take index 0 as observations and any higher
    // index as known points.
    cbType->addItems({Msg(2002), Msg(2003)});
    cbType->setCurrentIndex(0);
    Label3->setText(Msg(2005));
    // The heading has the column widths of the job lines, 4 for the number and 30 for the name;
    // the download takes the name back out of a line with mid(4, 30).
    Label2->setText(FormatPrintf(u"%-4s%-30s%s", {Msg(2006), Msg(2007), Msg(2008)}));
    btnRefresh->setText(Msg(2004));
    btnAdd->setText(Msg(2009));
    btnSave->setText(Msg(2010));
    btnDelete->setText(Msg(2011));
    Label4->setText(Msg(2012));
    btnStop->setText(Msg(2013));
    btnOk->setText(Msg(2014));
    Panel2->setText(Msg(2015));
    frmComParams->SetTexts(50000, [](int32_t id) { return DriverMessage(id); });
    lbJobAreas->clear();
}

void TOrvikControlForm::OpenLog()
{
    const QString path = ReadOrvikBOptionText(m_host, ORVIKB_OPTION_LOG_FILE).ToQString().trimmed();
    if (path.isEmpty())
        return;
    QString full = path;
    if (QFileInfo(path).isRelative()) {
        // a bare name goes beside the user's settings, never into the working folder
        CLWideStr folder;
        if (m_host && SUCCEEDED(m_host->GetFolder(DRH_FOLDER_SETTINGS, &folder)))
            full = folder.ToQString() + path;
    }
    if (FAILED(brvCoreKAllocIntf(IBrvTextFileWriter::iid, m_log.PutVoid())) || !m_log)
        return;
    // Asked before the file is opened, since opening a fresh log may create it. The three dashed
    // lines below then set a new session apart from the older ones, and a new file starts without
    // them.
    const bool exists = QFileInfo::exists(full);
    m_log->SetLogMode(exists ? LOGMODE_APPEND : LOGMODE_FRESH);
    if (FAILED(m_log->OpenLogFile(reinterpret_cast<const char16_t*>(full.utf16())))) {
        m_log = {};
        return;
    }
    if (exists)
        for (int i = 0; i < 3; ++i)
            Log(QString(68, u'-'));
}

void TOrvikControlForm::Log(const QString& line)
{
    if (m_log)
        m_log->WriteLogLine(reinterpret_cast<const char16_t*>(line.utf16()));
}

void TOrvikControlForm::SetModel(int32_t model)
{
    m_model = model;
    frmComParams->SetSettings(frmComParams->Settings());
    ClearMonitor();
    m_geocomMode = false;
    m_geocom.reset();
    m_dialogue->SetLineMode();
    if (model == ORVIKB_MODEL_GEOCOM) {
        m_geocomMode = true;
        m_geocom = std::make_unique<TGeoCOM>(m_channel.Get());
        m_geocom->SetLogSink(m_log.Get());
        TSerialByteMode mode;
        // Four callbacks take over from the line reader: bytes are dumped to the log and collected
        // by TGeoCOM, and the answer counts as complete when TGeoCOM says so, not when a line end
        // arrives. They are installed once m_geocom exists because none of them tests it.
        mode.Append = [this](const uint8_t* bytes, size_t count) {
            if (m_log)
                Log(QString::fromStdU16String(TGeoCOM::FormatPacketDump(count, bytes)));
            m_geocom->AppendAnswer(bytes, count);
        };
        mode.Complete = [this] { return !m_geocom->IsAnswerIncomplete(); };
        mode.Clear = [this] { m_geocom->ClearAnswer(); };
        mode.OnAnswer = [this] {
            if (m_log)
                Log(QStringLiteral("<< ") + QString::fromStdU16String(m_geocom->AnswerDumpText()));
        };
        m_dialogue->SetByteMode(std::move(mode));
    }
    MonitorText(QStringLiteral("**** ") + Msg(model == 4 || model == 6 || model == 7 ? 2018 : 2019) +
                QStringLiteral(" ****"));
    MonitorText(QString());
    MonitorText(QStringLiteral("1) ") + Msg(2020));
    MonitorText(QStringLiteral("2) ") + Msg(2021));
    MonitorText(QStringLiteral("   ") + Msg(2022));
    MonitorText(QStringLiteral("3) ") + Msg(2023));
    MonitorText(QStringLiteral("4) ") + Msg(2024));
    MonitorText(QString());
}

void TOrvikControlForm::SetSerialSettings(const TDRSerialSettings& settings)
{
    frmComParams->SetSettings(settings);
}

const TDRSerialSettings& TOrvikControlForm::SerialSettings() const
{
    return frmComParams->Settings();
}

// Turns patterns such as "*.gsi;*.txt" into one filter string by filling template 2025 with each
// pattern twice. The first pattern becomes the default extension, still with its asterisk, which
// btnSaveClick removes.
void TOrvikControlForm::SetFileExtensions(const QString& patterns)
{
    const QStringList parts = patterns.split(u';', Qt::SkipEmptyParts);
    QString one = Msg(2025);
    // One of two closing bars goes, so that single bars part the joined entries: a template
    // "%s|%s||" turns the patterns *.gsi and *.txt into "*.gsi|*.gsi|*.txt|*.txt|", to which text
    // 2016 is added.
    if (one.endsWith(QStringLiteral("||")))
        one.chop(1);
    QString filter;
    for (const QString& p : parts)
        filter += FormatPrintf(one, {p, p});
    m_openFilter = filter + Msg(2016);
    m_defaultExt = parts.isEmpty() ? QString() : parts.first();
}

QString TOrvikControlForm::MonitorText() const
{
    return memoDownloadLog->toPlainText();
}

QString TOrvikControlForm::DetectedInstrument() const
{
    return stDetectedInstrName->text();
}

void TOrvikControlForm::MonitorText(const QString& text)
{
    memoDownloadLog->appendPlainText(text);
}

void TOrvikControlForm::Monitor(const QString& line)
{
    MonitorText(QStringLiteral("**** ") + line);
}

void TOrvikControlForm::MonitorMessage(int32_t id)
{
    Monitor(Msg(id));
}

void TOrvikControlForm::ClearMonitor()
{
    memoDownloadLog->clear();
}

void TOrvikControlForm::ShowPortError()
{
    TControlFormMonitor(memoDownloadLog).Block(PortErrorLines(Msg(2093)));
}

void TOrvikControlForm::ShowTimeoutHints()
{
    const uint16_t flow = LineFlowControl();
    TControlFormMonitor(memoDownloadLog)
        .TimeoutBlock(Msg(2094), flow, {Msg(2095), Msg(2096), Msg(2097), Msg(2098)}, {Msg(2099), Msg(2100)});
}

void TOrvikControlForm::ShowStopped()
{
    TControlFormMonitor(memoDownloadLog).Block({Msg(2101)});
}

// Common end of a listing or download: gives back the caller's connection, then explains a timeout
// or a stop. An SR_ERROR prints nothing here, so a step that wants it seen has to write its own
// line.
void TOrvikControlForm::EndProcedure(int32_t result)
{
    Disconnect();
    if (result == SR_TIMEOUT)
        ShowTimeoutHints();
    else if (result == SR_STOPPED)
        ShowStopped();
    UpdateButtons();
}

void TOrvikControlForm::UpdateButtons()
{
    TJobListFormControls::UpdateButtons(Busy());
}

// Returns the depth of nested connections, or 0 when the port did not open; each non-zero result
// needs one Disconnect. The timeout is taken from the frame at this moment, so a value changed in
// the form applies from the next connection.
int32_t TOrvikControlForm::Connect()
{
    m_dialogue->SetTimeoutMs(frmComParams->Settings().TimeoutMs);
    const int32_t before = m_dialogue->ConnectionCount();
    const int32_t n = m_dialogue->Connect([this](ISerialChannel* c) { frmComParams->ApplyToChannel(c); });
    if (before == 0 && !Busy())
        ShowPortError();
    if (m_geocom && Busy())
        m_geocom->ResetTransactionId();
    return Busy() ? n : 0;
}

// Gives back one connection. For the last one the form is disabled while the waiting messages are
// processed: clicks made during the session then reach a disabled form and are lost, instead of
// starting another action.
int32_t TOrvikControlForm::Disconnect()
{
    const bool closing = m_dialogue->ConnectionCount() == 1;
    if (closing)
        setEnabled(false);
    const int32_t n = m_dialogue->Disconnect();
    if (closing) {
        brvCoreKVCLApp_CallProcessMessages(u"TOrvikControlForm::Disconnect()", 0);
        setEnabled(true);
    }
    return n;
}

int32_t TOrvikControlForm::Request(const std::string& command, bool clear, std::string& reply)
{
    return m_dialogue->SerialRequestEx(command, clear, &reply);
}

int32_t TOrvikControlForm::RequestRetry(const std::string& command, bool clear, std::string& reply)
{
    return TSerialDialogue::Retry([&] { return Request(command, clear, reply); });
}

// Tells only whether an answer arrived; its content stays in m_geocom for the caller to read.
// Without a GeoCOM object the request fails with SR_ERROR before anything is sent.
int32_t TOrvikControlForm::SerialRequestEx_GeoCOM(int32_t kind, bool clear, const void* argument)
{
    if (!m_geocom)
        return SR_ERROR;
    return m_dialogue->RequestBytes(clear, [&] { return m_geocom->SendRequest(kind, argument); });
}

// An answer that arrived but fails CheckAnswer turns SR_OK into SR_ERROR, while a timeout or a
// stop keeps its own code. The check runs after SR_OK only, a result that also proves m_geocom is
// set.
int32_t TOrvikControlForm::GeoCOMRequest(int32_t kind, bool clear, int32_t checkKind, const void* argument)
{
    const int32_t r = SerialRequestEx_GeoCOM(kind, clear, argument);
    return r == SR_OK && !m_geocom->CheckAnswer(checkKind) ? SR_ERROR : r;
}

int32_t TOrvikControlForm::WakeUpGeoCOM()
{
    m_dialogue->SetTimeoutOverride(7000);
    const int32_t r = TSerialDialogue::Retry([this] { return GeoCOMRequest(GEOCOM_NULLPROC, true, 1); });
    m_dialogue->SetTimeoutOverride(0);
    return r;
}

// Maps the selected row to a job number through m_jobNumbers, which runs parallel to the list
// rows. -1 means no choice; the selection is tested besides the current row because Qt can keep a
// current row with nothing selected.
int32_t TOrvikControlForm::SelectedJob() const
{
    const int row = lbJobAreas->currentRow();
    if (row < 0 || lbJobAreas->selectedItems().isEmpty() || size_t(row) >= m_jobNumbers.size())
        return -1;
    return m_jobNumbers[size_t(row)];
}

// ---- job list ----

QString TOrvikControlForm::JobLine(const std::string& reply, int32_t* number)
{
    return GsiJobListLine(reply, Msg(2029), Msg(2030), Msg(2031), number);
}

void TOrvikControlForm::btnRefreshClick()
{
    if (m_geocomMode)
        RefreshJobList_GeoCOM();
    else
        RefreshJobList_Standard();
}

// Lists *.GSI files by asking for the first name and then for one more until an empty name or one
// starting with '@' comes. No number is read from the answers, so a job gets its position, and
// DownloadJob_GeoCOM relies on that to find the line again.
void TOrvikControlForm::RefreshJobList_GeoCOM()
{
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return;
    }
    UpdateButtons();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MonitorMessage(2026);
    m_jobLines.clear();
    m_jobNumbers.clear();
    lbJobAreas->clear();
    int32_t r = WakeUpGeoCOM();
    if (r != SR_OK && r != SR_STOPPED)
        MonitorMessage(2027);
    if (r == SR_OK) {
        stDetectedInstrName->setText(QLatin1String(kGeoComInstrument));
        r = GeoCOMRequest(GEOCOM_IS_BIN_MODE_SUPPORTED, true, 2);
    }
    if (r == SR_OK) {
        r = GeoCOMRequest(GEOCOM_UNKNOWN_COMMAND1, true, 3);
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_UNKNOWN_COMMAND2, true, 4);
        if (r == SR_OK)
            r = SerialRequestEx_GeoCOM(GEOCOM_LIST_JOBS, true, "*.GSI");
        while (r == SR_OK) {
            const std::string name = m_geocom->GetReplyFileName();
            if (name.empty() || name[0] == '@')
                break;
            // The first file becomes "01: " plus its name, filled up or cut to 30 characters,
            // which puts the name at column 4 where the download looks for it.
            const int32_t n = int32_t(m_jobLines.size()) + 1;
            m_jobLines << FormatPrintf(u"%02d", {n}) + QStringLiteral(": ") +
                              FromLine(name).leftJustified(30, u' ', true);
            m_jobNumbers.push_back(n);
            r = SerialRequestEx_GeoCOM(GEOCOM_LIST_JOBS_CONTINUE, true);
        }
        // Closes the listing also after a failed or stopped step; its result is dropped so that it
        // cannot cover r.
        GeoCOMRequest(GEOCOM_LIST_JOBS_END, true, 6);
    }
    if (r == SR_OK) {
        MonitorMessage(2032);
        lbJobAreas->addItems(m_jobLines);
    }
    QApplication::restoreOverrideCursor();
    EndProcedure(r);
}

void TOrvikControlForm::RefreshJobList_Standard()
{
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return;
    }
    int32_t r = SR_OK;
    // Formats are read once and kept until UploadFormatFile clears them. ReadFormatList connects
    // again inside this connection, which raises the count and leaves the port open when it
    // returns.
    if (m_formats.isEmpty()) {
        m_formatNumber = -1;
        r = ReadFormatList(m_formats, false);
    }
    if (r == SR_OK) {
        UpdateButtons();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MonitorMessage(2026);
        m_dialogue->ClearBuffers();
        m_jobLines.clear();
        m_jobNumbers.clear();
        lbJobAreas->clear();
        r = m_dialogue->WakeUp(7000);
        if (r != SR_OK && r != SR_STOPPED)
            MonitorMessage(2027);
        if (r == SR_OK)
            r = ReadGsiOnlineJobList(
                *m_dialogue, [&](const QString* name) { stDetectedInstrName->setText(name ? *name : Msg(2028)); },
                [&](const std::string& reply) {
                    int32_t number = 0;
                    m_jobLines << JobLine(reply, &number);
                    m_jobNumbers.push_back(number);
                });
        if (r == SR_OK) {
            MonitorMessage(2032);
            lbJobAreas->addItems(m_jobLines);
        }
        QApplication::restoreOverrideCursor();
    }
    EndProcedure(r);
}

// With a job chosen it asks, erases and reads the list again, whatever the erase returned. With
// none chosen it only loads a missing list and, if that brings jobs, shows message 2069.
void TOrvikControlForm::btnDeleteClick()
{
    const int32_t job = SelectedJob();
    if (job > 0) {
        if (brvMsgBox(nullptr, Msg(2070) + QStringLiteral("\r\n") + Msg(2071), QApplication::applicationDisplayName(),
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        ClearMonitor();
        if (Connect() > 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            MonitorMessage(2072);
            m_dialogue->SetStop(false);
            m_dialogue->SetTimeoutOverride(20000);
            const int32_t r = m_dialogue->SerialRequest("JOB/ERASE/" + std::to_string(job), true, "*any*");
            m_dialogue->SetTimeoutOverride(0);
            QApplication::restoreOverrideCursor();
            MonitorMessage(r == SR_OK ? 2073 : 2074);
            // The refresh runs inside the connection opened above: its own Connect and Disconnect
            // nest, so the port closes only at the Disconnect below.
            btnRefreshClick();
            Disconnect();
        }
        UpdateButtons();
        return;
    }
    if (m_jobLines.isEmpty()) {
        btnRefreshClick();
        if (!m_jobLines.isEmpty())
            brvMsgBox(nullptr, Msg(2069), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
    }
}

void TOrvikControlForm::btnStopClick()
{
    // Raises a flag and no more; the running method sees SR_STOPPED from a request and does its
    // own clean-up. Sessions lower the flag when they start.
    m_dialogue->SetStop(true);
}

// ---- format list and format file ----

int32_t TOrvikControlForm::ReadFormatList(QStringList& list, bool quiet)
{
    // A reply "GSI_BREVANT,5,x" is kept as "GSI_BREVANT=5,x", and ",7" as "=7"; UploadFormatFile
    // reads name and number from this form. The list is emptied before connecting, so after a port
    // error it holds no old entries.
    list.clear();
    if (Connect() == 0) {
        UpdateButtons();
        return SR_ERROR;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!quiet)
        MonitorMessage(2075);
    UpdateButtons();
    int32_t r = m_dialogue->WakeUp(7000);
    if (!quiet && r != SR_OK && r != SR_STOPPED)
        MonitorMessage(2076);
    if (r == SR_OK) {
        std::string reply;
        r = Request("FORM/CONF/LIST", true, reply);
        // Each "?" fetches the next entry. An empty reply or the end character finishes the loop
        // with SR_OK, and a reply without a comma is passed over.
        while (r == SR_OK && !reply.empty()) {
            if (reply[0] == kEnd)
                break;
            const size_t comma = reply.find(',');
            if (comma != std::string::npos) {
                reply[comma] = '=';
                list << FromLine(reply);
            }
            r = Request("?", true, reply);
        }
    }
    QApplication::restoreOverrideCursor();
    if (!quiet && r == SR_OK)
        MonitorMessage(2077);
    Disconnect();
    UpdateButtons();
    return r;
}

// Several models share a file. Those without a case of their own, models 1, 2 and 15 among the
// fifteen, get orvikb.frt.
QString TOrvikControlForm::FrtFileName(int32_t model)
{
    switch (model) {
    case 3:
        return QStringLiteral("ovaro.frt");
    case 4:
    case 9:
        return QStringLiteral("geomax.frt");
    case 5:
    case 8:
    case 12:
    case 14:
        return QStringLiteral("orvikzeta.frt");
    case 6:
    case 7:
    case 10:
    case 11:
        return QStringLiteral("geomaxzoom2030.frt");
    case 13:
        return QStringLiteral("OVaroStandard.frt");
    default:
        return QStringLiteral("orvikb.frt");
    }
}

bool TOrvikControlForm::IsUsableFrt(const QStringList& lines)
{
    return lines.size() >= 9 && lines[0].trimmed() == QLatin1String("@t:FRT") &&
           lines[8].trimmed().startsWith(QLatin1String("%N"));
}

// Sees to it that the instrument holds the format and leaves its number in m_formatNumber, which
// stays -1 unless that succeeds. First the file is checked, then a number is chosen from
// m_formats, and only then is something sent. With force false an existing format of that name is
// used as it is.
int32_t TOrvikControlForm::UploadFormatFile(QString& formatName, bool quiet, bool force)
{
    m_formatNumber = -1;
    int32_t r = SR_OK;
    CLWideStr folder;
    if (m_host)
        m_host->GetFolder(DRH_FOLDER_PROGRAM, &folder);
    const QString path = folder.ToQString() + FrtFileName(m_model);
    QStringList lines;
    if (!QFileInfo::exists(path)) {
        if (!quiet)
            Monitor(Fmt(2078, {path}));
        r = SR_ERROR;
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (!quiet)
                Monitor(Fmt(2080, {path}));
            r = SR_ERROR;
        } else {
            QString text = QStringFromCp1252(f.readAll());
            // Pairs go first: replacing single CRs before them would make two line ends of each CR
            // LF, and the blank lines would move the "%N" line away from index 8.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            lines = text.split(u'\n');
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            if (!IsUsableFrt(lines)) {
                if (!quiet)
                    MonitorMessage(2079);
                r = SR_ERROR;
            }
        }
    }
    if (r != SR_OK) {
        UpdateButtons();
        return r;
    }
    const QString name = QLatin1String(kFormatName);
    // The name line is set to the fixed format name, because the reply at the end of the upload
    // and the one to FORM/SET are compared with it. The search stops at the first such line.
    for (QString& line : lines)
        if (line.trimmed().startsWith(QLatin1String("%N"))) {
            if (line.trimmed() != QStringLiteral("%N") + name)
                line = QStringLiteral("%N") + name;
            break;
        }
    formatName = name;

    int32_t number = -1;
    for (const QString& entry : m_formats) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && entry.left(eq) == name) {
            number = entry.mid(eq + 1).section(u',', 0, 0).trimmed().toInt();
            Log(Fmt(2081, {name, QString::number(number)}));
            Log(Fmt(2082, {name, QString::number(number)}));
            break;
        }
    }
    if (number >= 0 && !force) {
        m_formatNumber = number;
        UpdateButtons();
        return SR_OK;
    }
    // Without an entry of that name the first one with an empty name is taken, so "=7" gives 7. If
    // there is none either, the list size less one is used: 8 entries give 7.
    if (number < 0) {
        for (const QString& entry : m_formats)
            if (entry.startsWith(u'=')) {
                number = entry.mid(1).section(u',', 0, 0).trimmed().toInt();
                Log(Fmt(2083, {name, QString::number(number)}));
                Log(Fmt(2084, {name, QString::number(number)}));
                break;
            }
        if (number < 0) {
            number = int32_t(m_formats.size()) - 1;
            Log(Fmt(2085, {name, QString::number(number)}));
        }
    }

    // The upload changes what the instrument holds, so the old list goes and is read again at the
    // end; should that fail early, the next refresh of the job list finds it empty and reads it.
    m_formats.clear();
    Connect();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!quiet)
        Monitor(Fmt(2086, {name}));
    UpdateButtons();
    r = m_dialogue->WakeUp(7000);
    if (!quiet && r != SR_OK && r != SR_STOPPED)
        MonitorMessage(2087);
    std::string reply;
    if (r == SR_OK)
        r = Request("FORM/SND/" + std::to_string(number), true, reply);
    for (const QString& line : lines) {
        if (r != SR_OK)
            break;
        if (line.trimmed().startsWith(QChar(kEnd)))
            break;
        const std::string bytes = ToLine(line);
        r = TSerialDialogue::Retry([&] { return m_dialogue->SerialRequest(bytes, true, "?"); });
    }
    if (r != SR_OK)
        TSerialDialogue::Retry([&] { return m_dialogue->SerialRequest("c", true, "?"); });
    if (r == SR_OK) {
        m_dialogue->SetTimeoutOverride(20000);
        // The end character has to be answered with the format's name; another reply counts as
        // failure, and m_formatNumber stays -1. This step runs under its own timeout.
        r = Request(std::string(1, kEnd), false, reply);
        if (r == SR_OK && !StartsWith(reply, kFormatName))
            r = SR_ERROR;
        m_dialogue->SetTimeoutOverride(0);
        if (r == SR_OK)
            m_formatNumber = number;
    }
    QApplication::restoreOverrideCursor();
    ReadFormatList(m_formats, false);
    Disconnect();
    if (!quiet && r == SR_OK)
        Monitor(Fmt(2088, {name}));
    UpdateButtons();
    return r;
}

// ---- download ----

void TOrvikControlForm::btnSaveClick()
{
    int32_t job = SelectedJob();
    if (job < 1) {
        if (m_jobLines.isEmpty()) {
            btnRefreshClick();
            if (!m_jobLines.isEmpty())
                brvMsgBox(nullptr, Msg(2067), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
        }
        return;
    }
    const bool known = cbType->currentIndex() > 0;
    const QString line = lbJobAreas->currentItem() ? lbJobAreas->currentItem()->text() : QString();
    QString name = line.mid(4, 30).trimmed();
    // the line of a job without a name shows a placeholder, no name for a file
    if (name.isEmpty() || name.contains(QStringLiteral("**** ")) || name.startsWith(QStringLiteral("<*** ")))
        name = Fmt(2068, {job});
    QString ext = m_defaultExt;
    // "*.gsi" becomes ".gsi" and is added unless the name ends with it in some mix of cases, so
    // "ROAD" gives "ROAD.gsi" and "ROAD.GSI" stays.
    ext.remove(u'*');
    if (!ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive))
        name += ext;
    QString path = name;
    if (!DriverFileDialog(QStringLiteral("save"), Msg(2017), m_openFilter, path))
        return;
    TSmartRef<IStream> file;
    if (FAILED(
            StgCreateFile(reinterpret_cast<const char16_t*>(path.utf16()), STGM_CREATE | STGM_WRITE, 0, file.Put()))) {
        Monitor(Fmt(2066, {path}));
        UpdateButtons();
        return;
    }
    bool ok = false;
    // Opened on its own the form writes to the file alone; in a download session the rows go to
    // the file and to the memory stream that RunControlForm imports later.
    if (!m_downloadStream) {
        ok = DownloadJob(job, known, file.Get());
    } else {
        // each download starts the session's stream afresh: a retry never imports rows twice
        m_downloadStream->SetSize(0);
        m_downloadStream->Seek(0, STREAM_SEEK_SET, nullptr);
        TSmartRef<IMultiFileStream> multi;
        TSmartRef<IStream> both;
        if (SUCCEEDED(CreateMultiFileStream(multi.Put()))) {
            multi->AddStream(m_downloadStream);
            multi->AddStream(file.Get());
            multi->QueryInterface(IStream::iid, both.PutVoid());
        }
        if (both) {
            ok = DownloadJob(job, known, both.Get());
            if (ok)
                setResult(QDialog::Accepted);
        }
    }
    // Runs after a failed download as well, so the rows received up to then are committed too. It
    // precedes accept, which ends the dialogue.
    file->Commit(STGC_DEFAULT);
    file = {};
    UpdateButtons();
    if (ok && m_downloadStream)
        accept();
}

bool TOrvikControlForm::DownloadJob(int32_t jobNumber, bool knownPoints, IStream* target)
{
    return m_geocomMode ? DownloadJob_GeoCOM(jobNumber, knownPoints, target)
                        : DownloadJob_Standard(jobNumber, knownPoints, target);
}

// Finds the file, opens it and fetches it in chunks that need not end at a row's end, then closes
// it. The flag for known points has no effect here: the rows are taken as the file has them.
bool TOrvikControlForm::DownloadJob_GeoCOM(int32_t jobNumber, bool, IStream* target)
{
    m_dialogue->SetStop(false);
    if (jobNumber <= 0 || Connect() == 0) {
        UpdateButtons();
        return false;
    }
    int32_t r = SR_OK;
    TSmartRef<ITextStream> text;
    if (FAILED(StgLinkTextFile(target, STG_TEXT_WRITE, 0, text.Put()))) {
        MonitorMessage(2033);
        r = SR_ERROR;
    }
    bool ran = false;
    int64_t rows = 0;
    if (r == SR_OK) {
        UpdateButtons();
        const QString line = m_jobLines.value(jobNumber - 1);
        const std::string path = kGeoComJobFolder + ToLine(line.mid(4, 30).trimmed());
        r = WakeUpGeoCOM();
        if (r != SR_OK && r != SR_STOPPED)
            MonitorMessage(2034);
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_IS_BIN_MODE_SUPPORTED, true, 2);
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_UNKNOWN_COMMAND1, true, 3);
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_UNKNOWN_COMMAND2, true, 4);
        if (r == SR_OK)
            r = SerialRequestEx_GeoCOM(GEOCOM_LIST_JOBS, true, path.c_str());
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_LIST_JOBS_END, true, 6);
        if (r == SR_OK)
            r = GeoCOMRequest(GEOCOM_FIL_OPEN_READ, true, 7, path.c_str());
        if (r == SR_OK) {
            const intptr_t handle = m_geocom->GetReplyHandle();
            MonitorMessage(2038);
            ran = true;
            std::string pending;
            auto keepRow = [&](const std::string& row) {
                const QString shown = FromLine(row);
                MonitorText(QStringLiteral(" <- ") + shown);
                text->WriteLine(reinterpret_cast<const char16_t*>(shown.utf16()));
                ++rows;
            };
            while (r == SR_OK) {
                r = SerialRequestEx_GeoCOM(GEOCOM_SEND_JOB_ROW, true, reinterpret_cast<const void*>(handle));
                if (r != SR_OK)
                    break;
                const std::string chunk = m_geocom->GetReplyText();
                // A lone '@' marks the end of the file, and what is still pending becomes the last
                // row, which had no line end. More text after the '@' is an error message and
                // fails the download.
                if (!chunk.empty() && chunk[0] == '@') {
                    if (chunk.size() > 1) {
                        MonitorText(QStringLiteral(" <- ") + QStringLiteral("Error: %1").arg(FromLine(chunk)));
                        r = SR_ERROR;
                    } else if (!pending.empty()) {
                        keepRow(pending);
                    }
                    break;
                }
                // a row cut after its CR: the next chunk tells whether a new GSI16 row begins
                if (!pending.empty() && pending.back() == '\r' && !chunk.empty() && chunk[0] != '\n') {
                    // If "*11" follows, the CR was a row end, and the added LF lets the loop below
                    // split there. Other text continues the same row, so the CR is dropped and
                    // both parts join.
                    if (chunk.compare(0, 3, "*11") == 0)
                        pending += '\n';
                    else
                        pending.pop_back();
                }
                std::string all = pending + chunk;
                pending.clear();
                size_t from = 0;
                // Each LF completes a row and CRs are dropped: A, CR LF, B, CR LF, C gives the
                // rows A and B and leaves C pending for the next chunk.
                for (size_t lf = all.find('\n'); lf != std::string::npos; lf = all.find('\n', from)) {
                    std::string piece = all.substr(from, lf - from);
                    piece.erase(std::remove(piece.begin(), piece.end(), '\r'), piece.end());
                    keepRow(piece);
                    from = lf + 1;
                }
                pending = all.substr(from);
            }
            // The handle is given back after an error or a stop too; the result is not taken over,
            // so r still tells how the reading went.
            SerialRequestEx_GeoCOM(GEOCOM_FIL_CLOSE, true, reinterpret_cast<const void*>(handle));
        }
    }
    if (ran) {
        if (r != SR_OK && r != SR_STOPPED)
            MonitorMessage(2039);
        MonitorMessage(2040);
        Monitor(Fmt(2041, {QString::number(rows)}));
        if (rows == 0)
            MonitorMessage(2043);
    }
    // Releases the writer before the caller commits or rewinds target.
    text = {};
    EndProcedure(r);
    m_dialogue->SetStop(false);
    return r == SR_OK;
}

// Makes sure of the format, selects it by number, asks for the job and then pulls it row by row.
// UploadFormatFile and the steps here share the connection opened at the top.
bool TOrvikControlForm::DownloadJob_Standard(int32_t jobNumber, bool knownPoints, IStream* target)
{
    m_dialogue->SetStop(false);
    if (jobNumber <= 0 || Connect() == 0) {
        UpdateButtons();
        return false;
    }
    int32_t r = SR_OK;
    TSmartRef<ITextStream> text;
    try {
        QString formatName;
        // The option switches forcing off: with it a format already on the instrument is reused,
        // without it the file is sent for each download.
        r = UploadFormatFile(formatName, false, !ReadOrvikBOption(m_host, ORVIKB_OPTION_SMART_FRT_UPLOAD));
        if (r == SR_OK && FAILED(StgLinkTextFile(target, STG_TEXT_WRITE, 0, text.Put()))) {
            MonitorMessage(2033);
            r = SR_ERROR;
        }
        if (r == SR_OK) {
            UpdateButtons();
            r = m_dialogue->WakeUp(7000);
            if (r != SR_OK && r != SR_STOPPED)
                MonitorMessage(2034);
            std::string reply;
            if (r == SR_OK) {
                r = RequestRetry("FORM/SET/" + std::to_string(m_formatNumber), true, reply);
                // The reply has to name the format just chosen by number; another name means the
                // number no longer fits, and the download must not go on with a different row
                // layout.
                if (r != SR_OK || !StartsWith(reply, ToLine(formatName))) {
                    Monitor(Fmt(2035, {formatName}));
                    if (r == SR_OK)
                        r = SR_ERROR;
                }
            }
            if (r == SR_OK) {
                r = RequestRetry((knownPoints ? "JOB/RCV/COORDS/" : "JOB/RCV/OBSERV/") + std::to_string(jobNumber),
                                 true, reply);
                if (r != SR_OK)
                    MonitorMessage(knownPoints ? 2036 : 2037);
            }
            if (r == SR_OK) {
                MonitorMessage(2038);
                int64_t rows = 0;
                for (;;) {
                    // Asks for one row at a time. An empty reply or the end character leaves r at
                    // SR_OK and so counts as a normal end; a timeout, stop or error also leaves
                    // the loop but fails the download.
                    r = Request("?", true, reply);
                    if (r != SR_OK || reply.empty() || reply[0] == kEnd)
                        break;
                    const auto first = static_cast<unsigned char>(reply[0]);
                    if (first < 32 || first >= 128)
                        continue; // noise or a control row: not GSI
                    const QString row = FromLine(reply);
                    MonitorText(QStringLiteral(" <- ") + row);
                    text->WriteLine(reinterpret_cast<const char16_t*>(row.utf16()));
                    ++rows;
                }
                if (r != SR_OK && r != SR_STOPPED)
                    MonitorMessage(2039);
                MonitorMessage(2040);
                Monitor(Fmt(2041, {QString::number(rows)}));
                if (rows == 0)
                    MonitorMessage(knownPoints ? 2042 : 2043);
                if (r != SR_OK)
                    m_dialogue->SerialRequest("c", true, "?");
            }
        }
    } catch (const std::exception&) {
        r = SR_ERROR; // the port is closed below all the same
    }
    text = {};
    EndProcedure(r);
    m_dialogue->SetStop(false);
    return r == SR_OK;
}

// ---- upload ----

void TOrvikControlForm::btnAddClick()
{
    const bool known = cbType->currentIndex() > 0;
    if (!known) {
        brvMsgBox(nullptr, Msg(2063), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int32_t job = SelectedJob();
    if (job < 1) {
        if (m_jobLines.isEmpty())
            btnRefreshClick();
        // The line protocol needs a chosen job number, so without one this ends after loading a
        // missing list. GeoCOM goes on with -1, which UploadFrom_GeoCOM ignores.
        if (!m_geocomMode) {
            if (!m_jobLines.isEmpty())
                brvMsgBox(nullptr, Msg(2065), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
            UpdateButtons();
            return;
        }
        UpdateButtons(); // a GeoCOM job is named by the user, not chosen by number
    }
    ClearMonitor();
    if (m_uploadStream) {
        UploadJob(job, known, m_uploadStream);
    } else {
        QString path;
        if (DriverFileDialog(QStringLiteral("open"), QString(), m_openFilter, path)) {
            TSmartRef<IStream> source;
            if (FAILED(StgOpenFile(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ, 0, source.Put())))
                Monitor(Fmt(2066, {path}));
            else
                UploadJob(job, known, source.Get());
        }
    }
    UpdateButtons();
}

// Reads the rows before it connects, so an unreadable source costs no connection. After true the
// caller holds a connection and has to end with EndUpload; after false there is nothing to
// release.
bool TOrvikControlForm::BeginUpload(IStream* source, QStringList& lines)
{
    if (!ReadLines(source, lines)) {
        MonitorMessage(2046);
        UpdateButtons();
        return false;
    }
    m_dialogue->SetStop(false);
    if (Connect() == 0) {
        UpdateButtons();
        return false;
    }
    UpdateButtons();
    return true;
}

bool TOrvikControlForm::UploadJob(int32_t jobNumber, bool knownPoints, IStream* source)
{
    return m_geocomMode ? UploadFrom_GeoCOM(jobNumber, knownPoints, source)
                        : UploadFrom_Standard(jobNumber, knownPoints, source);
}

// SendFileData sends the whole file in one call, so the window is repainted and its messages are
// handled from here. form is the pointer UploadFrom_GeoCOM passes along with the callback.
void TOrvikControlForm::UploadProgressCB(TGeoCOM*, int32_t percentage, void* form)
{
    auto* f = static_cast<TOrvikControlForm*>(form);
    f->progressBar->setValue(percentage);
    f->repaint();
    brvCoreKVCLApp_CallProcessMessages(u"UploadProgressCB()", 0);
}

bool TOrvikControlForm::UploadFrom_GeoCOM(int32_t, bool, IStream* source)
{
    ClearMonitor();
    QString name;
    if (lbJobAreas->currentItem() && !lbJobAreas->selectedItems().isEmpty()) {
        QString line = lbJobAreas->currentItem()->text();
        // Takes what follows the last colon or backslash: "01: ROAD.GSI" proposes "ROAD". If both
        // are missing, cut is -1 and the whole line is used.
        const qsizetype cut = std::max(line.lastIndexOf(u':'), line.lastIndexOf(u'\\'));
        name = QFileInfo(line.mid(cut + 1).trimmed()).completeBaseName();
    }
    for (;;) {
        QString answer = name;
        if (!DriverInputQuery(Msg(2044), Msg(2045), answer))
            return false;
        answer = answer.trimmed();
        // "road.gsi" becomes "ROAD" before the test for at most 8 characters. A refused name comes
        // back as the next proposal; a cancelled question ends the upload before the port is
        // opened.
        answer = QFileInfo(answer).completeBaseName().trimmed().toUpper();
        if (!answer.isEmpty() && answer.size() <= 8 && !answer.contains(u'\\') && IsJobNameSafe(answer)) {
            name = answer + QStringLiteral(".GSI");
            break;
        }
        name = answer;
    }
    QStringList lines;
    if (!BeginUpload(source, lines))
        return false;
    int32_t r = WakeUpGeoCOM();
    if (r != SR_OK && r != SR_STOPPED)
        MonitorMessage(2048);
    if (r == SR_OK) {
        stDetectedInstrName->setText(QLatin1String(kGeoComInstrument));
        r = GeoCOMRequest(GEOCOM_IS_BIN_MODE_SUPPORTED, true, 2);
    }
    if (r == SR_OK)
        r = GeoCOMRequest(GEOCOM_FIL_SET_CURR_DIR, true, 8, "A:\\GSI");
    if (r == SR_OK)
        r = GeoCOMRequest(GEOCOM_FIL_INQUIRE_DEVICE, true, 9, "A:");
    uint8_t handle = 255;
    if (r == SR_OK) {
        const std::string file = ToLine(name);
        r = SerialRequestEx_GeoCOM(GEOCOM_UNKNOWN_COMMAND6, true, file.c_str());
        if (r == SR_OK) {
            const TGeoCOMAnswerBuffer& a = m_geocom->AnswerBuffer();
            TGeoComParsed p;
            // SR_OK so far means just that an answer came. It has to be at least 8 bytes long,
            // parse as a packet and carry code 0 before its handle is used.
            if (a.Length() >= 8 && TGeoCOM::ParseBinaryPacket(a.Data(), a.Length(), false, p) && p.Code == 0)
                handle = m_geocom->GetReplyHandle();
            else
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        MonitorMessage(2058);
        Monitor(Fmt(2059, {QString::number(lines.size())}));
        std::string bytes;
        for (const QString& line : lines) {
            const QString row = line.trimmed();
            bytes += ToLine(row.isEmpty() ? line : row + u' ') + "\r\n";
        }
        progressBar->setValue(0);
        progressBar->show();
        if (!m_geocom->SendFileData(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &TOrvikControlForm::UploadProgressCB, this))
            r = SR_ERROR;
        progressBar->hide();
        m_geocom->Execute(GEOCOM_FIL_CLOSE, reinterpret_cast<const void*>(intptr_t(handle)), 3000);
    }
    if (r == SR_OK) {
        // The output has to leave the port before EndUpload closes it; after a failure both
        // buffers are emptied instead, so that no rest of it meets the next session.
        const int32_t drained = m_dialogue->DrainOutput(50, u"TOrvikControlForm::UploadFrom_GeoCOM()");
        if (drained != SR_OK)
            r = drained;
    } else {
        int32_t res = 0;
        m_channel->Purge(&res, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
    }
    EndUpload(r);
    return r == SR_OK;
}

// Common end of both uploads: closes the connection, reports r, lowers the stop flag and resets
// the timeout, then reads the job list in a new connection. It runs after failures too.
void TOrvikControlForm::EndUpload(int32_t r)
{
    Disconnect();
    if (r == SR_OK)
        MonitorMessage(2062);
    else if (r == SR_TIMEOUT)
        ShowTimeoutHints();
    else if (r == SR_STOPPED)
        ShowStopped();
    else
        MonitorMessage(2061);
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    btnRefreshClick();
}

bool TOrvikControlForm::UploadFrom_Standard(int32_t jobNumber, bool, IStream* source)
{
    ClearMonitor();
    QString name;
    for (;;) {
        name.clear();
        if (!DriverInputQuery(Msg(2044), Msg(2045), name))
            return false;
        name = name.trimmed();
        if (name.isEmpty())
            return false;
        if (IsJobNameSafe(name))
            break;
    }
    QStringList lines;
    if (!BeginUpload(source, lines))
        return false;
    const std::string jobName = ToLine(name);
    int32_t r = m_dialogue->WakeUp(5000);
    if (r != SR_OK && r != SR_STOPPED)
        MonitorMessage(2048);
    std::string reply;
    // The instrument may assign another number than the one asked for: "ROAD,12" sets jobNumber to
    // 12, which the later commands use. Without a comma or a number the value stays.
    auto takeNumber = [&] {
        const size_t comma = reply.find(',');
        if (comma != std::string::npos)
            std::sscanf(reply.c_str() + comma + 1, "%d", &jobNumber);
    };
    if (r == SR_OK) {
        MonitorMessage(2049);
        // Sends "JOB/SET/ROAD/4" for name ROAD and job 4. A reply that starts with the name counts
        // as success even after a stop, but r then stays SR_STOPPED and the steps below are
        // skipped.
        r = RequestRetry("JOB/SET/" + jobName + "/" + std::to_string(jobNumber), true, reply);
        if ((r == SR_OK || r == SR_STOPPED) && StartsWith(reply, jobName)) {
            takeNumber();
            MonitorMessage(2050);
        } else {
            MonitorMessage(2051);
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        r = RequestRetry("FORM/SET/0", true, reply);
        if (r == SR_ERROR || r == SR_TIMEOUT || (r == SR_OK && !StartsWith(reply, "GSI"))) {
            MonitorMessage(2052);
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        MonitorMessage(2053);
        m_dialogue->SetTimeoutOverride(10000);
        // The first try runs under a timeout of its own; after an error or timeout a second
        // follows under the normal one. A stop is not repeated.
        r = Request("JOB/SND/COORD/" + std::to_string(jobNumber), true, reply);
        m_dialogue->SetTimeoutOverride(0);
        if (r == SR_ERROR || r == SR_TIMEOUT)
            r = Request("JOB/SND/COORD/" + std::to_string(jobNumber), true, reply);
        if ((r == SR_OK || r == SR_STOPPED) && StartsWith(reply, jobName)) {
            takeNumber();
        } else {
            Monitor(Fmt(2054, {FromLine(reply)}));
            if (reply == "@W127")
                MonitorMessage(2055);
            if (r == SR_OK)
                r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        MonitorMessage(2058);
        Monitor(Fmt(2059, {QString::number(lines.size())}));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString row = lines[i].trimmed();
            // Blank lines are not sent but still count, so the number in message 2060 is the
            // line's place in the source: index 4 is reported as 5.
            if (row.isEmpty())
                continue;
            MonitorText(QStringLiteral(" -> ") + row + u' ');
            // A GSI word ends with a blank and trimming took the last one away, so it is put back.
            const std::string bytes = ToLine(row + u' ');
            r = TSerialDialogue::Retry([&] { return m_dialogue->SerialRequest(bytes, true, "?"); });
            if (r != SR_OK && r != SR_STOPPED)
                Monitor(Fmt(2060, {QString::number(i + 1)}));
            if (r != SR_OK)
                break;
        }
    }
    if (r == SR_OK)
        Request(std::string(1, kEnd), true, reply);
    else
        m_dialogue->SerialRequest("c", true, "?");
    if (r == SR_OK) {
        const int32_t drained = m_dialogue->DrainOutput(50, u"TOrvikControlForm::UploadFrom_Standard()");
        if (drained != SR_OK)
            r = drained;
    } else {
        int32_t res = 0;
        m_channel->Purge(&res, SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_TXCLEAR);
        const bool stopped = m_dialogue->StopFlag();
        m_dialogue->SetStop(false); // the cancel sequence must get out after a Stop too
        // The results are ignored: end characters and cancels go out in pairs, and the pause gives
        // them time before EndUpload closes the port.
        for (int i = 0; i < 2; ++i)
            m_dialogue->SerialRequest(std::string(1, kEnd), false, "?");
        for (int i = 0; i < 2; ++i)
            m_dialogue->SerialRequest("c", false, "?");
        m_dialogue->SetStop(stopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    EndUpload(r);
    return r == SR_OK;
}

// ---- the form's life ----

void TOrvikControlForm::showEvent(QShowEvent* event)
{
    // A session runs in one direction, so the button of the other one is hidden. For an upload the
    // type is set to known points, since btnAddClick refuses index 0.
    if (m_downloadStream) {
        setWindowTitle(Msg(2089));
        btnAdd->hide();
        btnSave->setText(Msg(2090));
    } else if (m_uploadStream) {
        cbType->setCurrentIndex(1);
        setWindowTitle(Msg(2091));
        btnAdd->setText(Msg(2092));
        btnSave->hide();
    }
    UpdateButtons();
    QDialog::showEvent(event);
}

// ---- runner ----

HRESULT RunControlForm(QWidget* parent, IDRHost* host, IDRJob* job, const QString& patterns,
                       TDRSerialSettings* settings, int32_t model, int32_t mode)
{
    TOrvikControlForm form(host, parent);
    form.SetModel(model);
    if (settings)
        form.SetSerialSettings(*settings);
    form.SetFileExtensions(patterns);
    TSmartRef<IStream> stream;
    if (mode == DRD_MODE_UPLOAD) {
        stream = CreateMemoryStream();
        // only known points travel to an instrument: no model takes a survey upload
        const HRESULT hr = job ? ExportGsiPoints(job, stream.Get()) : S_OK;
        if (FAILED(hr))
            return hr;
        // Writing left the position at the end; without the rewind the upload would find no rows.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        form.SetUploadStream(stream.Get());
    } else if (mode == DRD_MODE_DOWNLOAD) {
        stream = CreateMemoryStream();
        form.SetDownloadStream(stream.Get());
    }
    form.CentreOnScreen();
    // A cancelled dialogue returns 1, S_FALSE, which is no failure code; the caller's settings
    // stay as they were and nothing is imported.
    if (form.exec() != QDialog::Accepted)
        return 1;
    if (settings)
        *settings = form.SerialSettings();
    if (mode == DRD_MODE_DOWNLOAD) {
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        return ImportOrvikB(host, job, model, stream.Get());
    }
    return 0;
}
