/*
 * Shared building blocks for forms that talk to an instrument over a serial line.
 * TDriverControlForm owns the channel and the dialogue on it, polls it from a timer, and turns
 * attempts to close while the port is open into a stop request. TControlFormMonitor writes
 * progress and error blocks into a memo. TJobListFormControls lays out a job list form, and its
 * buttons follow the busy state and the selection. The free functions read a job list from the
 * instrument, format its rows, and convert between Windows-1252 bytes and QString.
 */
#include "drivers/framework/ControlFormParts.h"

#include "drivers/framework/ComParamsFrame.h"

#include "platform/storage/Stream.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Printf.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kFrameLine = 61;
}

TDriverControlForm::TDriverControlForm(QWidget* parent, const TSerialDialogueOptions& options, int timerMs)
    : QDialog(parent)
{
    // The channel has to come first because the dialogue is given its raw pointer.
    brvCoreKAllocIntf(ISerialChannel::iid, m_channel.PutVoid(), this);
    m_dialogue = std::make_unique<TSerialDialogue>(m_channel.Get(), options);
    ComTimer = new QTimer(this);
    ComTimer->setObjectName(QStringLiteral("ComTimer"));
    ComTimer->setInterval(timerMs);
    connect(ComTimer, &QTimer::timeout, this, [this] {
        if (m_dialogue)
            m_dialogue->PollChannel();
    });
    ComTimer->start();
}

TDriverControlForm::~TDriverControlForm()
{
    // Order matters here: the timer stops first so no poll can arrive during teardown, the port is
    // closed next, and the dialogue goes before the channel whose pointer it holds. Detach then
    // empties the smart pointer, as ReleaseChannel has already given the channel up.
    ComTimer->stop();
    if (m_channel) {
        int32_t r = 0;
        if (m_channel->IsPortOpen())
            m_channel->ClosePort(&r);
    }
    m_dialogue.reset();
    if (m_channel) {
        m_channel->ReleaseChannel();
        m_channel.Detach();
    }
}

bool TDriverControlForm::Busy() const
{
    // An open port counts as work in progress; closeEvent, reject and done all rely on this test.
    return m_channel && m_channel->IsPortOpen();
}

void TDriverControlForm::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QStringList TDriverControlForm::PortErrorLines(const QString& text) const
{
    QStringList lines{text};
    // The channel's own reason becomes a second line only if it reports a failure code and a text
    // that is not empty.
    CLWideStr reason;
    if (m_channel && m_channel->GetLastFailure(&reason) != 0 && !reason.IsEmpty())
        lines << reason.ToQString();
    return lines;
}

uint16_t TDriverControlForm::LineFlowControl() const
{
    return m_channel ? m_channel->GetLineParameters().FlowControl : 0;
}

void TDriverControlForm::closeEvent(QCloseEvent* event)
{
    // Closing now would destroy the channel under a running exchange, so the dialogue is asked to
    // stop and the window stays open.
    if (Busy()) {
        m_dialogue->SetStop(true);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDriverControlForm::reject()
{
    // Escape reaches a QDialog through reject without a close event, so it needs the same guard.
    if (Busy()) {
        m_dialogue->SetStop(true);
        return;
    }
    QDialog::reject();
}

void TDriverControlForm::done(int result)
{
    // Covers accept, which ends in done as well; a default OK button cannot end the form during a
    // transfer.
    if (Busy()) {
        m_dialogue->SetStop(true);
        return;
    }
    QDialog::done(result);
}

void TControlFormMonitor::Clear()
{
    if (m_memo)
        m_memo->clear();
}

QString TControlFormMonitor::Text() const
{
    return m_memo ? m_memo->toPlainText() : QString();
}

// Without a memo the text is dropped, so callers need not check whether one is attached.
void TControlFormMonitor::Line(const QString& text)
{
    if (m_memo)
        m_memo->appendPlainText(text);
}

void TControlFormMonitor::Step(const QString& text)
{
    Line(QStringLiteral("**** ") + text);
}

void TControlFormMonitor::Block(const QStringList& lines)
{
    Line(QString(kFrameLine, u'*'));
    for (const QString& l : lines)
        Line(QStringLiteral(" ") + l);
    Line(QString(kFrameLine, u'*'));
}

void TControlFormMonitor::TimeoutBlock(const QString& first, uint16_t flowControl, const QStringList& hardwareHints,
                                       const QStringList& xonHints)
{
    QStringList lines{first};
    // Code 2 is hardware handshake and gets the hints about it; another nonzero code gets the
    // XOn/XOff hints, and 0 adds none.
    if (flowControl == 2)
        lines += hardwareHints;
    else if (flowControl != 0)
        lines += xonHints;
    Block(lines);
}

// Creates the widgets as children of form, which then owns them, and gives them object names. The
// label and button texts are left to the form. besideStop may be null; otherwise it takes the free
// space next to the stop button.
void TJobListFormControls::BuildControls(QWidget* form, QWidget* besideStop)
{
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    QFont fixed(QString::fromLatin1("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPixelSize(12);
    auto named = [form](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    Label1 = named(new QLabel(form), "Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbType = named(new QComboBox(form), "cbType");
    Label3 = named(new QLabel(form), "Label3");
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stDetectedInstrName = named(new QLabel(form), "stDetectedInstrName");
    stDetectedInstrName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stDetectedInstrName->setAlignment(Qt::AlignCenter);
    QFont bold = stDetectedInstrName->font();
    bold.setBold(true);
    stDetectedInstrName->setFont(bold);
    Label2 = named(new QLabel(form), "Label2");
    Label2->setFont(fixed);
    lbJobAreas = named(new QListWidget(form), "lbJobAreas");
    lbJobAreas->setFont(fixed);
    lbJobAreas->setSelectionMode(QAbstractItemView::SingleSelection);
    btnRefresh = named(new QPushButton(form), "btnRefresh");
    btnAdd = named(new QPushButton(form), "btnAdd");
    btnSave = named(new QPushButton(form), "btnSave");
    btnDelete = named(new QPushButton(form), "btnDelete");
    Label4 = named(new QLabel(form), "Label4");
    memoDownloadLog = named(new QPlainTextEdit(form), "memoDownloadLog");
    // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
    QFont mono(QString::fromLatin1("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    memoDownloadLog->setFont(mono);
    memoDownloadLog->setReadOnly(true);
    memoDownloadLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnStop = named(new QPushButton(form), "btnStop");
    btnStop->setEnabled(false);
    btnOk = named(new QPushButton(form), "btnOk");
    btnOk->setDefault(true);
    Panel2 = named(new QLabel(form), "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frmComParams = named(new TComParamsFrame(form), "frmComParams");
    auto* scroller = named(new QScrollArea(form), "TBXPageScroller1");
    scroller->setWidget(frmComParams);
    // The panel follows the scroller's width and can only scroll vertically, which leaves room for
    // its advanced part when that is unfolded.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* head = new QGridLayout;
    head->addWidget(Label1, 0, 0);
    head->addWidget(cbType, 0, 1);
    head->addWidget(Label3, 0, 2);
    head->addWidget(stDetectedInstrName, 0, 3);
    head->setColumnStretch(3, 1);
    auto* listRow = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(Label2);
    listColumn->addWidget(lbJobAreas);
    listRow->addLayout(listColumn, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnRefresh, btnAdd, btnSave, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    listRow->addLayout(buttons);
    auto* body = new QVBoxLayout;
    body->addLayout(head);
    body->addLayout(listRow, 2);
    body->addWidget(Label4);
    body->addWidget(memoDownloadLog, 3);
    auto* panel1 = new QHBoxLayout;
    panel1->addWidget(btnStop);
    if (besideStop)
        panel1->addWidget(besideStop, 1);
    panel1->addStretch();
    panel1->addWidget(btnOk);
    body->addLayout(panel1);
    auto* right = new QVBoxLayout;
    right->addWidget(Panel2);
    right->addWidget(scroller, 1);
    auto* rightBox = named(new QWidget(form), "TBXDockablePanel1");
    rightBox->setLayout(right);
    rightBox->setFixedWidth(200);
    auto* top = new QHBoxLayout(form);
    top->addLayout(body, 1);
    top->addWidget(rightBox);
}

void TJobListFormControls::UpdateButtons(bool busy)
{
    TControlFormButtons b;
    b.refresh = btnRefresh;
    b.list = lbJobAreas;
    b.frame = frmComParams;
    b.ok = btnOk;
    b.add = btnAdd;
    b.save = btnSave;
    b.erase = btnDelete;
    b.stop = btnStop;
    // Both tests are needed: a list can keep its current row after the selection is cleared, and
    // then no job should count as chosen.
    ApplyControlFormButtons(b, busy, lbJobAreas->currentRow() >= 0 && !lbJobAreas->selectedItems().isEmpty());
}

// Null members are skipped, so a form can pass just the widgets it has. Stop is the exact opposite
// of the others: enabled only while busy.
void ApplyControlFormButtons(const TControlFormButtons& b, bool busy, bool jobSelected)
{
    for (QWidget* w : {b.refresh, b.list, b.frame, b.ok})
        if (w)
            w->setEnabled(!busy);
    // A form that does not offer these actions hides the buttons, and they then stay disabled too.
    // isHidden looks at the button's own flag, so this also works before the form is shown.
    for (QWidget* w : {b.add, b.save})
        if (w)
            w->setEnabled(!w->isHidden() && !busy);
    if (b.erase)
        b.erase->setEnabled(!busy && jobSelected);
    if (b.stop)
        b.stop->setEnabled(busy);
}

QString LineToQString(const std::string& bytes)
{
    const std::u16string t = Cp1252ToU16(bytes);
    return QString::fromUtf16(t.data(), qsizetype(t.size()));
}

std::string QStringToLine(const QString& text)
{
    return U16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

// Runs three steps, each only if the one before succeeded: a setting, the instrument name, then
// the job list. onName gets a pointer valid only during the call, or null when the reply does not
// start with an asterisk; if a request fails before that, it is not called.
int32_t ReadGsiOnlineJobList(TSerialDialogue& dialogue, const std::function<void(const QString* name)>& onName,
                             const std::function<void(const std::string& line)>& onJob)
{
    constexpr char kEnd = '\x1A';
    int32_t r = dialogue.SerialRequest("SET/137/1", true, "?");
    std::string reply;
    if (r == SR_OK)
        r = dialogue.SerialRequestEx("GET/I/WI13", true, &reply);
    if (r == SR_OK) {
        if (!reply.empty() && reply[0] == '*') {
            // the name follows the word's header, zero-padded on the left
            std::string name = reply.size() > 8 ? reply.substr(8) : std::string();
            // After the eight header characters, 0000AB12 gives AB12. A name of zeros only becomes
            // an empty text, which is still passed on as a name and not as null.
            const size_t z = name.find_first_not_of('0');
            name = z == std::string::npos ? std::string() : name.substr(z);
            const QString text = LineToQString(name).trimmed();
            onName(&text);
        } else {
            onName(nullptr);
            // Turns the malformed reply into a failure, which also keeps the job list from being
            // requested.
            r = SR_ERROR;
        }
    }
    if (r == SR_OK) {
        r = TSerialDialogue::Retry([&] { return dialogue.SerialRequestEx("JOB/CONF/LIST", true, &reply); });
        // Each further row is fetched with a question mark until an empty reply or one starting
        // with 0x1A. If a request fails midway, the rows already given to onJob stand and the
        // error code is returned.
        while (r == SR_OK && !reply.empty() && reply[0] != kEnd) {
            onJob(reply);
            r = dialogue.SerialRequestEx("?", true, &reply);
        }
    }
    return r;
}

// Splits a reply at its first comma: NAME,3,12,40 gives number 3 and counts 12 and 40, shown as
// 03: and the name in a 30-character column, then both counts with their units. Without a comma
// the whole reply is the name and the numbers are 0.
QString GsiJobListLine(const std::string& reply, const QString& emptyName, const QString& unit1, const QString& unit2,
                       int32_t* number)
{
    int n = 0, c1 = 0, c2 = 0;
    std::string name = reply;
    const size_t comma = reply.find(',');
    if (comma != std::string::npos) {
        // what follows the name: 255 characters from its comma on
        name = reply.substr(0, comma) + reply.substr(std::min(reply.size(), comma + 255));
        const std::string numbers = reply.substr(comma + 1, 254);
        // Numbers that are missing or unreadable keep their starting value of 0.
        std::sscanf(numbers.c_str(), "%d,%d,%d", &n, &c1, &c2);
    }
    QString shown = name.empty() ? QStringLiteral("<*** ") + emptyName + QStringLiteral(" ***>") : LineToQString(name);
    // Pads short names and cuts long ones, so the counts line up in the fixed-width list.
    shown = shown.leftJustified(30, u' ', true);
    if (number)
        *number = n;
    return FormatPrintf(u"%02d", {n}) + QStringLiteral(": ") + shown + QString::number(c1) + u' ' + unit1 +
           QStringLiteral(", ") + QString::number(c2) + u' ' + unit2;
}

// Reads from the start whatever the stream's position was. lines is replaced only on success; on a
// null stream or a failed seek or read it keeps its content.
bool ReadStreamLines(IStream* stream, QStringList& lines)
{
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return false;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        uint32_t got = 0;
        if (FAILED(stream->Read(buffer, sizeof buffer, &got)))
            return false;
        // Only a read of zero bytes ends the loop, so short reads are simply appended.
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    QString text = LineToQString(bytes);
    // CR LF must be replaced before single CRs, or each pair would count as two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    lines = text.split(u'\n');
    // A final line end leaves one empty piece after the split, which is not a line: A, CR LF, B,
    // CR LF gives two lines, and an empty stream gives none. Further blank lines at the end are
    // kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}
