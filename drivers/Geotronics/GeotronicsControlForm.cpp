/*
 * Runs the dialogue that lists, fetches, sends and deletes jobs or areas on an instrument over a
 * serial line. An exchange clears the stop and timeout flags, opens the port, sends a command,
 * waits for an answering character and closes the port again. Received lines come to HandleLine
 * through the line log set in FormCreate; m_downloadActive decides whether they go to the download
 * target or are read as list names and free memory. For a host session the runner puts a memory
 * stream between form and job: an upload fills it before the dialogue opens, a download is parsed
 * from it after the dialogue is accepted.
 */
#include "drivers/Geotronics/GeotronicsControlForm.h"

#include "drivers/Geotronics/GeodimeterJob.h"
#include "drivers/framework/ComParamsFrame.h"
#include "drivers/framework/DriverDefinition.h"
#include "drivers/framework/DriverMessages.h"
#include "drivers/framework/DriverQuestions.h"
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

constexpr const char16_t* kSendPump = u"TGeotronicsControlForm::SendString()";
constexpr const char16_t* kWaitPump = u"TGeotronicsControlForm::WaitForChar()";
constexpr const char16_t* kUploadPump = u"TGeotronicsControlForm::UploadFrom()";
// Patterns beyond the eighth are dropped from the file filter.
constexpr int kMaxPatterns = 8;

QString Msg(int32_t id)
{
    return DriverMessage(id);
}

// The result points into the string's own buffer: it is valid only while that QString lives
// unchanged, so a temporary may be passed only inside the call that uses it.
const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

TSerialDialogueOptions GeotronicsOptions()
{
    TSerialDialogueOptions o;
    o.ReadsPerTick = 1;
    o.InstrumentReplies = false;
    o.SendPumpText = kSendPump;
    o.RequestPumpText = kWaitPump;
    return o;
}

} // namespace

// The order matters: SetMemo and FormCreate use widgets that BuildControls makes.
TGeotronicsControlForm::TGeotronicsControlForm(QWidget* parent) : TDriverControlForm(parent, GeotronicsOptions(), 20)
{
    setObjectName(QStringLiteral("TGeotronicsControlForm"));
    BuildControls();
    m_monitor.SetMemo(memoDownloadLog);
    FormCreate();
}

TGeotronicsControlForm::~TGeotronicsControlForm()
{
    m_downloadText = {};
}

// Makes the widgets and layouts without their final captions, which FormCreate sets. The Qt
// parents own the widgets, so nothing here is deleted by hand.
void TGeotronicsControlForm::BuildControls()
{
    resize(621, 507);
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    cbTypeLabel = named(new QLabel(this), "cbTypeLabel");
    cbType = named(new QComboBox(this), "cbType");
    // Index 0 stands for jobs and index 1 for areas. The other methods test for index 1, so the
    // order must stay; the texts are replaced in FormCreate.
    cbType->addItems({QStringLiteral("Job"), QStringLiteral("Area")});
    lbJobAreasLabel = named(new QLabel(this), "lbJobAreasLabel");
    lbJobAreas = named(new QListWidget(this), "lbJobAreas");
    lbJobAreas->setSelectionMode(QAbstractItemView::SingleSelection);
    btnRefresh = named(new QPushButton(this), "btnRefresh");
    btnAdd = named(new QPushButton(this), "btnAdd");
    btnSave = named(new QPushButton(this), "btnSave");
    btnDelete = named(new QPushButton(this), "btnDelete");
    btnOk = named(new QPushButton(this), "btnOk");
    btnOk->setDefault(true);
    stFreeMemLabel = named(new QLabel(this), "stFreeMemLabel");
    stFreeMem = named(new QLabel(QStringLiteral("0"), this), "stFreeMem");
    stFreeMem->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    memoDownloadLogLabel = named(new QLabel(this), "memoDownloadLogLabel");
    memoDownloadLog = named(new QPlainTextEdit(this), "memoDownloadLog");
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    QFont terminal(QString::fromLatin1("Terminal"));
    terminal.setStyleHint(QFont::TypeWriter);
    memoDownloadLog->setFont(terminal);
    memoDownloadLog->setReadOnly(true);
    memoDownloadLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    frmComParams = new TComParamsFrame(this);
    frmComParams->setObjectName(QStringLiteral("frmComParams"));
    auto* scroller = named(new QScrollArea(this), "TBXPageScroller1");
    // The scroll area takes over the ownership of the frame from the form.
    scroller->setWidget(frmComParams);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* head = new QHBoxLayout;
    head->addWidget(cbTypeLabel);
    head->addWidget(cbType, 1);
    auto* listRow = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(lbJobAreasLabel);
    listColumn->addWidget(lbJobAreas);
    listRow->addLayout(listColumn, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnRefresh, btnAdd, btnSave, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(stFreeMemLabel);
    buttons->addWidget(stFreeMem);
    listRow->addLayout(buttons);
    auto* body = new QVBoxLayout;
    body->addLayout(head);
    body->addLayout(listRow, 2);
    body->addWidget(memoDownloadLogLabel);
    body->addWidget(memoDownloadLog, 3);
    auto* panel1 = named(new QWidget(this), "Panel1");
    auto* panel1Row = new QHBoxLayout(panel1);
    panel1Row->setContentsMargins(0, 0, 0, 0);
    panel1Row->addStretch();
    panel1Row->addWidget(btnOk);
    body->addWidget(panel1);
    auto* rightBox = named(new QWidget(this), "TBXDockablePanel1");
    auto* right = new QVBoxLayout(rightBox);
    right->addWidget(scroller, 1);
    rightBox->setFixedWidth(200);
    auto* top = new QHBoxLayout(this);
    top->addLayout(body, 1);
    top->addWidget(rightBox);

    connect(btnRefresh, &QPushButton::clicked, this, &TGeotronicsControlForm::btnRefreshClick);
    connect(btnAdd, &QPushButton::clicked, this, &TGeotronicsControlForm::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TGeotronicsControlForm::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TGeotronicsControlForm::btnDeleteClick);
    connect(btnOk, &QPushButton::clicked, this, &TGeotronicsControlForm::btnOkClick);
    // Connected after the box was filled: adding the first items moves the index from -1 to 0,
    // which would otherwise already call cbTypeClick.
    connect(cbType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { cbTypeClick(); });
}

void TGeotronicsControlForm::FormCreate()
{
    // Only received lines are passed on. A sent line such as "50=A" also has a label and a '=',
    // and HandleLine would take it for a name from the instrument.
    m_dialogue->SetLineLog([this](bool sent, const std::string& line) {
        if (!sent)
            HandleLine(line);
    });
    // While this is set cbTypeClick does nothing, so changing the type box here leaves the list
    // alone.
    m_initialising = true;
    setWindowTitle(Msg(2000));
    cbTypeLabel->setText(Msg(2001));
    const int keep = cbType->currentIndex();
    cbType->setItemText(0, Msg(2002));
    cbType->setItemText(1, Msg(2003));
    cbType->setCurrentIndex(keep);
    btnRefresh->setText(Msg(2004));
    lbJobAreasLabel->setText(Msg(2005));
    btnAdd->setText(Msg(2006));
    btnSave->setText(Msg(2007));
    btnDelete->setText(Msg(2008));
    stFreeMemLabel->setText(Msg(2009));
    memoDownloadLogLabel->setText(Msg(2010));
    btnOk->setText(Msg(2011));
    // The filter used until SetFilePatterns puts its own in place.
    m_filter = Msg(2012);
    frmComParams->SetTexts(50000, [](int32_t id) { return DriverMessage(id); });
    m_initialising = false;
}

void TGeotronicsControlForm::SetModel(int32_t model)
{
    m_model = model;
}

// Takes the host's settings but overrides the texts that frame an exchange: nothing before the
// data, CR LF after a line, and the prompt as the end mark. Model 7 prompts with '$', the others
// with '>', so SetModel must be called first. Settings() later returns these overridden values,
// and the runner hands them back to the host.
void TGeotronicsControlForm::LoadSettings(const TDRSerialSettings& settings)
{
    TDRSerialSettings s = settings;
    SetSerialText(s.BOF, "");
    SetSerialText(s.BOT, "");
    SetSerialText(s.EOL, "\r\n");
    const char* prompt = m_model == 7 ? "$" : ">";
    SetSerialText(s.EOT, prompt);
    SetSerialText(s.EOF_, prompt);
    frmComParams->SetSettings(s);
}

const TDRSerialSettings& TGeotronicsControlForm::Settings() const
{
    return frmComParams->Settings();
}

// Builds the filter by putting each pattern twice into the message template, as caption and as
// mask. A template ending in "||" loses one bar so that the pieces join into one list: with
// "%s|%s||" the patterns "*.a;*.b" would give "*.a|*.a|*.b|*.b|". The first pattern also becomes
// the default extension.
void TGeotronicsControlForm::SetFilePatterns(const QString& patterns)
{
    const QStringList parts = patterns.split(u';').mid(0, kMaxPatterns);
    QString one = Msg(2014);
    if (one.endsWith(QStringLiteral("||")))
        one.chop(1);
    QString filter;
    for (const QString& p : parts)
        filter += FormatPrintf(one, {p, p});
    m_filter = filter;
    m_defaultExt = parts.value(0);
}

QString TGeotronicsControlForm::FreeMemory() const
{
    return stFreeMem->text();
}

// Read from the settings frame at each call, so a changed setting counts from the next command on.
// An empty end mark falls back to '>'.
char TGeotronicsControlForm::Prompt() const
{
    const char c = frmComParams->Settings().EOT[0];
    return c ? c : '>';
}

// ---- receiving ----

void TGeotronicsControlForm::HandleLine(const std::string& line)
{
    // Any received line shows that the instrument is still answering, so the timeout is reset
    // before the line is sorted.
    m_dialogue->ResetTimeout();
    // During a download rows are stored as they come and not interpreted: a "50=" row in the data
    // must not end up among the job names.
    if (m_downloadActive) {
        if (!m_downloadText)
            return;
        const QString row = LineToQString(line);
        m_monitor.Line(QStringLiteral(" <- ") + row);
        if (FAILED(m_downloadText->WriteLine(W(row))))
            m_dialogue->SetStop(true); // the target takes no more: end the exchange
        return;
    }
    // Split at the first '=' only: "50=A=B" gives the label "50" and the name "A=B". The label is
    // trimmed but the name keeps its blanks, because btnDeleteClick sends it back as it was
    // received.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
        const QString label = LineToQString(line.substr(0, eq)).trimmed();
        const QString value = LineToQString(line.substr(eq + 1));
        // Label 50 carries a job name and 15 an area name; rows with other labels are dropped.
        if (label == QLatin1String("50"))
            m_jobNames << value;
        else if (label == QLatin1String("15"))
            m_areaNames << value;
        return;
    }
    // The first line without '=' after a refresh began is shown as the free memory. Later ones are
    // ignored until btnRefreshClick clears the flag.
    if (!m_freeMemShown) {
        stFreeMem->setText(LineToQString(line));
        m_freeMemShown = true;
    }
}

// ---- sending and waiting ----

bool TGeotronicsControlForm::OpenPort()
{
    m_dialogue->SetTimeoutMs(frmComParams->Settings().TimeoutMs);
    m_dialogue->Connect([this](ISerialChannel* c) { frmComParams->ApplyToChannel(c); });
    // Busy() after Connect is the test for an open line. On failure the Disconnect undoes the
    // attempt and the error is shown here, so callers just return.
    if (!Busy()) {
        m_dialogue->Disconnect();
        ShowPortError();
        return false;
    }
    return true;
}

// Gives back every outstanding connection, not just one; with none open it does nothing.
void TGeotronicsControlForm::ClosePort()
{
    while (m_dialogue->ConnectionCount() > 0)
        m_dialogue->Disconnect();
}

bool TGeotronicsControlForm::SendString(const std::string& text)
{
    return m_dialogue->SendString(text, false);
}

// Sends the command with CR LF and waits for c: Command("OMC", '>') sends "OMC\r\n" and returns
// true once '>' arrives. The answer's rows are not returned; they go through HandleLine during the
// wait. After false, ShowFailure tells the cause from the state of the dialogue.
bool TGeotronicsControlForm::Command(const std::string& command, char c)
{
    m_dialogue->ExpectChar(c); // a prompt that comes while the command drains counts
    if (!SendString(command + "\r\n"))
        return false;
    return m_dialogue->WaitForChar(c, kWaitPump) == SR_OK;
}

// Waits at least ms milliseconds in steps of 5 while messages are still processed. Button handlers
// can therefore run inside this call, which is one reason why they test Busy() first.
void TGeotronicsControlForm::Pause(uint32_t ms)
{
    const uint32_t start = brvCoreKTickCount();
    while (brvCoreKTickCount() - start < ms) {
        brvCoreKVCLApp_CallProcessMessages(kUploadPump, 0);
        brvCoreKSleep(5);
    }
}

void TGeotronicsControlForm::ShowPortError()
{
    m_monitor.Block(PortErrorLines(Msg(2024)));
}

void TGeotronicsControlForm::ShowTimeoutError()
{
    const uint16_t flow = LineFlowControl();
    m_monitor.TimeoutBlock(Msg(2025), flow, {Msg(2026), Msg(2027), Msg(2028), Msg(2029)}, {Msg(2030), Msg(2031)});
}

void TGeotronicsControlForm::ShowAbortMessage()
{
    m_monitor.Block({Msg(2032)});
}

// Shows one cause at most, a timeout before a stop before a failure of the line. It reads the
// flags as the exchange left them, so it must run before SetStop(false) and ResetTimeout.
void TGeotronicsControlForm::ShowFailure()
{
    if (m_dialogue->TimeoutFlag())
        ShowTimeoutError();
    else if (m_dialogue->StopFlag())
        ShowAbortMessage();
    else if (!m_dialogue->FailureReason().empty())
        m_monitor.Block({LineToQString(m_dialogue->FailureReason())}); // the line itself failed
}

// ---- refresh ----

void TGeotronicsControlForm::cbTypeClick()
{
    if (m_initialising)
        return;
    // Refills the list from the names already received; the instrument is not asked.
    lbJobAreas->clear();
    lbJobAreas->addItems(cbType->currentIndex() == 1 ? m_areaNames : m_jobNames);
}

void TGeotronicsControlForm::btnRefreshClick()
{
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    // Messages are processed during an exchange, so a second click can arrive in the middle of
    // one. The disabled button and the open line both turn it away.
    if (!btnRefresh->isEnabled() || Busy())
        return;
    m_dialogue->ClearBuffers();
    if (!OpenPort())
        return;
    btnRefresh->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before the first command, so that its answer is taken as the new free memory and
    // names from an earlier refresh do not appear twice.
    m_freeMemShown = false;
    m_jobNames.clear();
    m_areaNames.clear();
    cbTypeClick();
    const char prompt = Prompt();
    // "M" brings the free memory, "OMC" the job names and "OIC" the area names. Each command is
    // sent only if the one before got its prompt; after a failure the names received so far stay
    // listed.
    bool ok = Command("M", prompt);
    if (ok) {
        ok = Command("OMC", prompt);
        cbTypeClick();
    }
    if (ok) {
        ok = Command("OIC", prompt);
        cbTypeClick();
    }
    cbTypeClick();
    if (!ok)
        ShowFailure();
    ClosePort();
    QApplication::restoreOverrideCursor();
    btnRefresh->setEnabled(true);
    m_dialogue->SetStop(false);
}

// ---- download ----

bool TGeotronicsControlForm::DownloadTo(IStream* target, QString name)
{
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    if (name.isEmpty() && !DriverInputQuery(Msg(2015), Msg(2016), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    // The writer is linked before the port is opened, so a target that cannot be written costs no
    // exchange.
    if (FAILED(StgLinkTextFile(target, STG_TEXT_WRITE, 0, m_downloadText.Put())) || !m_downloadText)
        return false;
    if (!OpenPort()) {
        m_downloadText = {};
        return false;
    }
    // Bytes left from earlier must go before the command is sent: an old prompt would end the wait
    // at once, and an old row would land in the target.
    m_dialogue->ClearBuffers();
    m_downloadActive = true;
    const bool area = cbType->currentIndex() == 1;
    // With an area named "A1" this sends "OI=A1", with a job "OM=A1". The rows are written by
    // HandleLine while the command waits for the prompt.
    const bool ok = Command((area ? "OI=" : "OM=") + QStringToLine(name), Prompt());
    if (ok) {
        // a last row that the prompt followed without a line end
        const std::string rest = m_dialogue->TakePartialLine();
        // Must come before m_downloadActive is cleared, or the last row would be read as a list
        // entry instead of being written.
        if (!rest.empty())
            HandleLine(rest);
    }
    m_downloadActive = false;
    ClosePort();
    // Let go before returning, because the caller then commits the file.
    m_downloadText = {};
    if (!ok)
        ShowFailure();
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    return ok;
}

void TGeotronicsControlForm::btnSaveClick()
{
    if (Busy())
        return;
    btnSave->setEnabled(false);
    // An item can be current without being selected, so both are checked. Without a selection the
    // name stays empty and DownloadTo asks for it.
    const QListWidgetItem* item = lbJobAreas->currentRow() >= 0 ? lbJobAreas->currentItem() : nullptr;
    const QString name = item && item->isSelected() ? item->text() : QString();
    QString path = name.trimmed();
    if (DriverFileDialog(QStringLiteral("save"), Msg(2013), m_filter, path)) {
        TSmartRef<IStream> file;
        if (FAILED(StgCreateFile(W(path), STGM_CREATE | STGM_WRITE, 0, file.Put()))) {
            m_monitor.Block({Msg(2013), path}); // the file was not made: nothing was asked of the instrument
        } else if (m_hostDownload) {
            // each download fills the session's stream afresh: a retry never imports rows twice
            m_hostDownload->SetSize(0);
            // SetSize does not move the stream's position; without the seek a retry would write
            // from the old end and leave a gap before its rows.
            m_hostDownload->Seek(0, STREAM_SEEK_SET, nullptr);
            TSmartRef<IMultiFileStream> multi;
            TSmartRef<IStream> both;
            if (SUCCEEDED(CreateMultiFileStream(multi.Put()))) {
                // Both streams are joined into one target, so each row goes to the host's stream
                // and to the chosen file in a single download.
                multi->AddStream(m_hostDownload);
                multi->AddStream(file.Get());
                multi->QueryInterface(IStream::iid, both.PutVoid());
            }
            const bool ok = both && DownloadTo(both.Get(), name);
            file->Commit(STGC_DEFAULT);
            // In a host session a complete download closes the form. After a failure it stays open
            // for another try, and with files alone it stays open in either case.
            if (ok) {
                btnSave->setEnabled(true);
                accept();
                return;
            }
        } else {
            DownloadTo(file.Get(), name);
            file->Commit(STGC_DEFAULT);
        }
    }
    btnSave->setEnabled(true);
}

// ---- upload ----

bool TGeotronicsControlForm::UploadFrom(IStream* source, QString name)
{
    // Brings the list up to date before the name is asked. The refresh closes its own port, so the
    // upload opens the port anew.
    btnRefreshClick();
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    if (name.isEmpty() && !DriverInputQuery(Msg(2017), Msg(2018), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    QStringList lines;
    // The source is read completely before the port is opened; if that fails, nothing has been
    // sent.
    if (!ReadStreamLines(source, lines))
        return false;
    if (!OpenPort())
        return false;
    bool ok = false;
    try {
        const bool area = cbType->currentIndex() == 1;
        // The load commands are answered by '*', not by the usual prompt. Only after it may rows
        // follow.
        ok = Command((area ? "LI=" : "LM=") + QStringToLine(name), '*');
        for (qsizetype i = 0; ok && i < lines.size(); ++i) {
            const QString row = lines[i].trimmed();
            // Only the very first line is tested. "50=SITE" there is skipped, while the same row
            // further down is sent like the others.
            if (i == 0 && (row.startsWith(QLatin1String("50=")) || row.startsWith(QLatin1String("15="))))
                continue; // the command names the job already
            if (row.isEmpty())
                continue;
            m_monitor.Line(QStringLiteral(" -> ") + lines[i]);
            // The flags are tested as well as the result, so a stop or a timeout raised during the
            // send ends the loop before the next row.
            ok = SendString(QStringToLine(row) + "\r\n") && !m_dialogue->TimeoutFlag() && !m_dialogue->StopFlag();
            if (ok)
                Pause(80);
        }
        if (ok) {
            // After the last row the prompt character goes out alone, without a line end, and half
            // a second passes before the port is closed.
            ok = SendString(std::string(1, Prompt()));
            Pause(500);
        }
        if (ok) {
            // The port must be closed first: btnRefreshClick returns at once while Busy() holds,
            // and the list would not show the new job.
            ClosePort();
            brvCoreKVCLApp_CallProcessMessages(kUploadPump, 0);
            brvCoreKSleep(10);
            btnRefreshClick();
        }
    } catch (...) {
        // An exception becomes an ordinary failure, so the port is still closed below and
        // btnAddClick gets to enable its button again.
        ok = false;
    }
    // On success the port is closed by now; this catches the ways out that left it open.
    if (Busy())
        ClosePort();
    if (!ok)
        ShowFailure();
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    return ok;
}

void TGeotronicsControlForm::btnAddClick()
{
    if (Busy())
        return;
    btnAdd->setEnabled(false);
    // In a host session the rows come from the stream the runner prepared, otherwise from a file
    // the user picks. The name is passed empty, so UploadFrom asks for it.
    if (m_hostUpload) {
        if (UploadFrom(m_hostUpload, QString()))
            brvMsgBox(nullptr, Msg(2019), QApplication::applicationDisplayName(), MB_OK | MB_ICONINFORMATION);
    } else {
        QString path;
        if (DriverFileDialog(QStringLiteral("open"), QString(), m_filter, path)) {
            TSmartRef<IStream> source;
            if (SUCCEEDED(StgOpenFile(W(path), STGM_READ, 0, source.Put())))
                UploadFrom(source.Get(), QString());
        }
    }
    btnAdd->setEnabled(true);
}

// ---- delete and close ----

void TGeotronicsControlForm::btnDeleteClick()
{
    const QListWidgetItem* item = lbJobAreas->currentRow() >= 0 ? lbJobAreas->currentItem() : nullptr;
    if (!item || !item->isSelected() || Busy())
        return;
    const bool area = cbType->currentIndex() == 1;
    // The name is copied into the command now, because the refresh at the end clears the list and
    // deletes item with it.
    const std::string command = (area ? "KI=" : "KM=") + QStringToLine(item->text());
    btnDelete->setEnabled(false);
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    if (OpenPort()) {
        Command(command, Prompt());
        ClosePort();
    }
    m_dialogue->SetStop(false);
    m_dialogue->ResetTimeout();
    // The list is read again from the instrument whether or not the deletion got its prompt, so it
    // shows what is really there. The port is closed by then, as the refresh requires.
    btnRefreshClick();
    btnDelete->setEnabled(true);
}

void TGeotronicsControlForm::btnOkClick()
{
    done(QDialog::Accepted); // during an exchange: stops it at its next check, the form stays
}

// Fits captions and buttons to the session, so the host streams must be set before the form is
// shown. A download session hides Add, an upload session hides Save; without a host stream both
// stay.
void TGeotronicsControlForm::showEvent(QShowEvent* event)
{
    if (m_hostDownload) {
        setWindowTitle(Msg(2020));
        btnAdd->hide();
        btnSave->setText(Msg(2021));
    } else if (m_hostUpload) {
        setWindowTitle(Msg(2022));
        btnAdd->setText(Msg(2023));
        btnSave->hide();
    }
    // Runs after the captions are set, since the size hint depends on the text.
    for (QPushButton* b : {btnRefresh, btnAdd, btnSave, btnDelete})
        b->setMinimumWidth(b->sizeHint().width()); // the session captions are longer
    QDialog::showEvent(event);
}

// ---- runner ----

HRESULT RunGeotronicsControlForm(QWidget*, IDRJob* job, int32_t mode, int32_t model, bool codesPrecedePoints,
                                 TDRSerialSettings* settings, const QString& patterns, int64_t* unread)
{
    TGeotronicsControlForm form;
    // Before LoadSettings, which picks the prompt by the model.
    form.SetModel(model);
    TDRSerialSettings start{};
    if (settings)
        start = *settings;
    form.LoadSettings(start);
    form.SetFilePatterns(patterns);
    TSmartRef<IStream> stream;
    // In any mode but upload and download no host stream is set, and the form works with files
    // alone.
    if (mode == DRD_MODE_UPLOAD) {
        stream = CreateMemoryStream();
        const HRESULT hr = job ? WriteGeodimeterJob(job, model, codesPrecedePoints, stream.Get()) : S_OK;
        // If the job cannot be written, the form is never shown and the error goes to the host.
        if (FAILED(hr))
            return hr;
        // Writing left the position at the end; the upload has to read from the start.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        form.SetHostUploadStream(stream.Get());
    } else if (mode == DRD_MODE_DOWNLOAD) {
        stream = CreateMemoryStream();
        form.SetHostDownloadStream(stream.Get());
    }
    form.CentreOnScreen();
    // When the dialogue is not accepted, the host's settings and job stay as they were, even if
    // rows had been received.
    if (form.exec() != QDialog::Accepted)
        return S_FALSE;
    if (settings)
        *settings = form.Settings();
    if (mode == DRD_MODE_DOWNLOAD) {
        // The download left the position behind the last row, so the stream is rewound before the
        // rows are read into the job.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        return job ? ReadGeodimeterJob(job, model, codesPrecedePoints, stream.Get(), unread) : S_OK;
    }
    return S_OK;
}
