#pragma once
// The direct control of tsdrvGeotronics: a modal form that lists the jobs and areas in a
// Geodimeter's memory with its free memory, downloads one, uploads one and deletes one. The
// dialogue is command and prompt: each command line is answered by lines and ended by the
// instrument's prompt character (">", model 7 "$"; an upload waits for '*' instead).
//
// The port is open only while an exchange runs; then Close, Escape and the title-bar button stop
// the exchange (after the line being sent) and the form stays open.

#include "drivers/framework/ControlFormParts.h"
#include "drivers/framework/DriverInterface.h"
#include "drivers/framework/SerialDialogue.h"
#include "platform/com/SmartRef.h"

#include <QStringList>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TComParamsFrame;
struct IDRJob;
struct IStream;
struct ITextStream;

class TGeotronicsControlForm : public TDriverControlForm {
    Q_OBJECT
public:
    explicit TGeotronicsControlForm(QWidget* parent = nullptr);
    ~TGeotronicsControlForm() override;

    void SetModel(int32_t model);
    // The caller's record with the form's framing: no BOF/BOT, CR LF line ends, the prompt as
    // EOT and EOF.
    void LoadSettings(const TDRSerialSettings& settings);
    const TDRSerialSettings& Settings() const;
    void SetFilePatterns(const QString& patterns);
    void SetHostDownloadStream(IStream* stream) { m_hostDownload = stream; }
    void SetHostUploadStream(IStream* stream) { m_hostUpload = stream; }

    void btnRefreshClick();
    void cbTypeClick();
    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnOkClick();

    bool DownloadTo(IStream* target, QString name);
    bool UploadFrom(IStream* source, QString name);

    QString MonitorText() const { return m_monitor.Text(); }
    const QStringList& JobNames() const { return m_jobNames; }
    const QStringList& AreaNames() const { return m_areaNames; }
    QString FreeMemory() const;
    QString OpenFilter() const { return m_filter; }
    QString DefaultExtension() const { return m_defaultExt; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void HandleLine(const std::string& line);
    char Prompt() const;
    bool OpenPort();
    void ClosePort();
    // Sends the command with CR LF and waits for c; false on a failure.
    bool Command(const std::string& command, char c);
    bool SendString(const std::string& text);
    void Pause(uint32_t ms);
    void ShowPortError();
    void ShowTimeoutError();
    void ShowAbortMessage();
    void ShowFailure();

    int32_t m_model = 1;
    TControlFormMonitor m_monitor;
    QStringList m_jobNames;
    QStringList m_areaNames;
    bool m_freeMemShown = false;
    bool m_downloadActive = false;
    TSmartRef<ITextStream> m_downloadText;
    IStream* m_hostDownload = nullptr;
    IStream* m_hostUpload = nullptr;
    bool m_initialising = false;
    QString m_filter;
    QString m_defaultExt;

    QLabel* cbTypeLabel;
    QComboBox* cbType;
    QLabel* lbJobAreasLabel;
    QListWidget* lbJobAreas;
    QPushButton* btnRefresh;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QPushButton* btnOk;
    QLabel* stFreeMemLabel;
    QLabel* stFreeMem;
    QLabel* memoDownloadLogLabel;
    QPlainTextEdit* memoDownloadLog;
    TComParamsFrame* frmComParams;
};

// The body of DirectControl: the form in the session's mode (16 upload of the job, 17 download
// into the job, else files only). S_OK after OK (mode 17: the reader's result), S_FALSE when
// closed otherwise, a writer's failure unchanged. unread, when given, gets what the reader of a
// download could not place.
HRESULT RunGeotronicsControlForm(QWidget* parent, IDRJob* job, int32_t mode, int32_t model, bool codesPrecedePoints,
                                 TDRSerialSettings* settings, const QString& patterns, int64_t* unread = nullptr);
