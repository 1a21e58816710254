#pragma once
// The direct control of tsdrvOrvikB: a modal form that talks GSI online commands to a total station
// over a serial line. It reads the instrument's job list, downloads a job (into the host's job
// and/or a file), uploads known points as a new job, sends the driver's format file and deletes
// jobs. Every step goes to the data-flow monitor and, with the option LogFile, to a log file.
//
// Procedure results are those of the serial dialogue: 0 done, 1 stopped, 2 error, 3 time-out.
// While the port is open (an exchange runs) only Stop is enabled; Escape and the title-bar button
// act as Stop then, and the form closes only once the port is closed.

#include "drivers/framework/ControlFormParts.h"
#include "drivers/framework/DriverInterface.h"
#include "drivers/framework/SerialDialogue.h"
#include "platform/com/SmartRef.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class TGeoCOM;
struct IBrvTextFileWriter;
struct IDRHost;
struct IDRJob;
struct IStream;

class TOrvikControlForm : public TDriverControlForm, private TJobListFormControls {
    Q_OBJECT
public:
    TOrvikControlForm(IDRHost* host, QWidget* parent = nullptr);
    ~TOrvikControlForm() override;

    void SetModel(int32_t model);
    void SetSerialSettings(const TDRSerialSettings& settings);
    const TDRSerialSettings& SerialSettings() const;
    // File patterns separated by ';' (the model's text part 3).
    void SetFileExtensions(const QString& patterns);
    // The host streams of an upload or download session (not owned).
    void SetDownloadStream(IStream* stream) { m_downloadStream = stream; }
    void SetUploadStream(IStream* stream) { m_uploadStream = stream; }

    // The buttons.
    void btnRefreshClick();
    void btnSaveClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnStopClick();

    // The procedures, also for tests.
    int32_t Connect();
    int32_t Disconnect();
    bool DownloadJob(int32_t jobNumber, bool knownPoints, IStream* target);
    int32_t ReadFormatList(QStringList& list, bool quiet);
    int32_t UploadFormatFile(QString& formatName, bool quiet, bool force);
    bool UploadJob(int32_t jobNumber, bool knownPoints, IStream* source);

    QString MonitorText() const;
    const QStringList& JobList() const { return m_jobLines; }
    const std::vector<int32_t>& JobNumbers() const { return m_jobNumbers; }
    const QStringList& FormatList() const { return m_formats; }
    int32_t FormatNumber() const { return m_formatNumber; }
    QString DetectedInstrument() const;
    // Model 15 talks GeoCOM: its requests, answered by whole packets.
    bool GeoComMode() const { return m_geocomMode; }
    int32_t SerialRequestEx_GeoCOM(int32_t kind, bool clear, const void* argument = nullptr);
    int32_t GeoCOMRequest(int32_t kind, bool clear, int32_t checkKind, const void* argument = nullptr);

    // The FRT file of a model and whether lines make a usable one.
    static QString FrtFileName(int32_t model);
    static bool IsUsableFrt(const QStringList& lines);
    // The job list line of a reply to "JOB/CONF/LIST" or "?", and its job number.
    static QString JobLine(const std::string& reply, int32_t* number);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ConnectControls();
    void ApplyLanguage();
    void OpenLog();
    void UpdateButtons();
    void Monitor(const QString& line);
    void MonitorMessage(int32_t id);
    void MonitorText(const QString& text);
    void ClearMonitor();
    void ShowPortError();
    void ShowTimeoutHints();
    void ShowStopped();
    void EndProcedure(int32_t result);
    void Log(const QString& line);
    int32_t SelectedJob() const;
    void RefreshJobList_Standard();
    void RefreshJobList_GeoCOM();
    bool DownloadJob_GeoCOM(int32_t jobNumber, bool knownPoints, IStream* target);
    bool UploadFrom_GeoCOM(int32_t jobNumber, bool knownPoints, IStream* source);
    int32_t WakeUpGeoCOM();
    // Reads the rows to send and opens the port; false (with its monitor line) when either fails.
    bool BeginUpload(IStream* source, QStringList& lines);
    void EndUpload(int32_t result);
    static void UploadProgressCB(TGeoCOM* geocom, int32_t percentage, void* form);
    bool DownloadJob_Standard(int32_t jobNumber, bool knownPoints, IStream* target);
    bool UploadFrom_Standard(int32_t jobNumber, bool knownPoints, IStream* source);
    int32_t Request(const std::string& command, bool clear, std::string& reply);
    int32_t RequestRetry(const std::string& command, bool clear, std::string& reply);

    IDRHost* m_host;
    int32_t m_model = 1;
    std::unique_ptr<TGeoCOM> m_geocom;
    bool m_geocomMode = false;
    TSmartRef<IBrvTextFileWriter> m_log;
    QStringList m_jobLines;
    std::vector<int32_t> m_jobNumbers;
    QStringList m_formats;
    int32_t m_formatNumber = -1;
    IStream* m_downloadStream = nullptr;
    IStream* m_uploadStream = nullptr;
    QString m_openFilter;
    QString m_defaultExt;

    QProgressBar* progressBar;
};

// The body of DirectControl: the form in the session's mode (16 upload, 17 download, else files
// only). 0 after OK (mode 17: the import's result), 1 when closed otherwise.
HRESULT RunControlForm(QWidget* parent, IDRHost* host, IDRJob* job, const QString& patterns,
                       TDRSerialSettings* settings, int32_t model, int32_t mode);
