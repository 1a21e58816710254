#pragma once
// What the serial control forms of the drivers share: the modal form around a serial channel
// and its dialogue, the data-flow monitor with its framed blocks (port error, time-out hints by
// flow control, stopped), the rule that enables their buttons while a port is open or closed,
// the line of a GSI job list and the lines of a stream to send.

#include "drivers/framework/SerialDialogue.h"
#include "platform/com/SmartRef.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
class TComParamsFrame;
struct IStream;

// A control form: its serial channel (made for the form, released with it), the dialogue on it
// and the timer that reads the channel. The port is open only while an exchange runs; then
// Escape, the title-bar button and closing the form stop the exchange and the form stays.
class TDriverControlForm : public QDialog {
    Q_OBJECT
    // An exchange runs (the port is open): tools that play a form wait for its end.
    Q_PROPERTY(bool busy READ Busy)
public:
    TDriverControlForm(QWidget* parent, const TSerialDialogueOptions& options, int timerMs);
    ~TDriverControlForm() override;

    bool Busy() const;
    TSerialDialogue& Dialogue() { return *m_dialogue; }
    // Centred on the screen, as the forms open.
    void CentreOnScreen();
    // The port error block's lines: the text and why the channel could not open the port.
    QStringList PortErrorLines(const QString& text) const;
    // The flow control of the line (0 none, 1 XON/XOFF, 2 hardware), for the time-out hints.
    uint16_t LineFlowControl() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;

    TSmartRef<ISerialChannel> m_channel;
    std::unique_ptr<TSerialDialogue> m_dialogue;
    QTimer* ComTimer;
};

class TControlFormMonitor {
public:
    explicit TControlFormMonitor(QPlainTextEdit* memo = nullptr) : m_memo(memo) {}
    void SetMemo(QPlainTextEdit* memo) { m_memo = memo; }

    void Clear();
    QString Text() const;
    // A line as it stands, and a step: "**** " followed by the text.
    void Line(const QString& text);
    void Step(const QString& text);
    // A block framed by two lines of 61 '*', each text line a blank and the text.
    void Block(const QStringList& lines);
    // The time-out block: first, then by the line's flow control (0 none, 1 XON/XOFF, 2
    // hardware) the hints for a hardware handshake or for XON/XOFF; none adds nothing.
    void TimeoutBlock(const QString& first, uint16_t flowControl, const QStringList& hardwareHints,
                      const QStringList& xonHints);

private:
    QPlainTextEdit* m_memo;
};

// The controls of the forms that list an instrument's numbered jobs (transfer type, detected
// instrument, job list, Refresh/Add/Save/Delete, monitor, Stop and OK, the serial frame on the
// right), named as the forms name them. A form inherits them and has BuildControls make them.
struct TJobListFormControls {
    QLabel* Label1 = nullptr;
    QComboBox* cbType = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* stDetectedInstrName = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* lbJobAreas = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* memoDownloadLog = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnOk = nullptr;
    QLabel* Panel2 = nullptr;
    TComParamsFrame* frmComParams = nullptr;

    // Makes and lays out the controls on the form; beside Stop goes besideStop (or nothing).
    void BuildControls(QWidget* form, QWidget* besideStop = nullptr);
    // The button rule below on these controls.
    void UpdateButtons(bool busy);
};

// The buttons of a control form. While the port is open only Stop works; between exchanges
// everything but Stop, Delete only with a job selected, hidden buttons stay disabled.
struct TControlFormButtons {
    QWidget* refresh = nullptr;
    QWidget* list = nullptr;
    QWidget* frame = nullptr;
    QWidget* ok = nullptr;
    QWidget* add = nullptr;
    QWidget* save = nullptr;
    QWidget* erase = nullptr;
    QWidget* stop = nullptr;
};
void ApplyControlFormButtons(const TControlFormButtons& buttons, bool busy, bool jobSelected);

// The line of a job list entry ("NAME,number,count1,count2"; a reply without ',' is a name with
// zeros): "%02d: " + the name padded and cut to 30 (emptyName when it has none) + "count1 unit1,
// count2 unit2". number receives the job number.
// The GSI-online job-list exchange after the wake-up: "SET/137/1", the instrument's name from
// "GET/I/WI13", then "JOB/CONF/LIST" and "?" for each further line until the end mark (0x1A).
// onName gets the name, or null when the reply names no instrument (then SR_ERROR); each job
// line goes to onJob as it arrives.
int32_t ReadGsiOnlineJobList(TSerialDialogue& dialogue, const std::function<void(const QString* name)>& onName,
                             const std::function<void(const std::string& line)>& onJob);

QString GsiJobListLine(const std::string& reply, const QString& emptyName, const QString& unit1, const QString& unit2,
                       int32_t* number);

// The Windows-1252 lines of a stream from its start (CR LF, CR or LF end them; a last empty
// line does not count); false when the stream cannot be read.
bool ReadStreamLines(IStream* stream, QStringList& lines);

// Windows-1252 bytes of the line and back.
QString LineToQString(const std::string& bytes);
std::string QStringToLine(const QString& text);
