#pragma once
// The direct control of tsdrvPardel: a modal form that talks the instrument's online commands
// over a serial line (each command ended by CR LF and answered by one line). It reads the job
// list, downloads a job's known points or survey into the host's job and/or a file, uploads known
// points into a job and erases a job; every step goes to the data-flow monitor.
//
// Procedure results are those of the serial dialogue: 0 done, 1 stopped, 2 error, 3 time-out.
// While the port is open only Stop works; Escape and the title-bar button act as Stop then.

#include "drivers/framework/ControlFormParts.h"
#include "drivers/framework/DriverInterface.h"
#include "drivers/framework/SerialDialogue.h"
#include "platform/com/SmartRef.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

struct IDRJob;
struct IStream;

class TPardelControlForm : public TDriverControlForm, private TJobListFormControls {
    Q_OBJECT
public:
    explicit TPardelControlForm(QWidget* parent = nullptr);

    void SetModel(int32_t model);
    void SetSerialSettings(const TDRSerialSettings& settings);
    const TDRSerialSettings& SerialSettings() const;
    void SetFileExtensions(const QString& patterns);
    // The host streams of an upload or download session (not owned).
    void SetDownloadStream(IStream* stream) { m_downloadStream = stream; }
    void SetUploadStream(IStream* stream) { m_uploadStream = stream; }
    // Model 1 opens with the list and Refresh enabled, the others with both disabled until the
    // first change of the transfer type or the first procedure.
    void SetListEnabled(bool enabled);

    void btnRefreshClick();
    void btnSaveClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnStopClick();

    int32_t Connect();
    int32_t Disconnect();
    bool DownloadJob(int32_t jobNumber, bool knownPoints, IStream* target);
    bool UploadJob(int32_t jobNumber, bool knownPoints, IStream* source);
    void UpdateButtons();

    QString MonitorText() const { return m_monitor.Text(); }
    const QStringList& JobList() const { return m_jobLines; }
    const std::vector<int32_t>& JobObjects() const { return m_jobObjects; }

    // The job list line of an entry reply and its object (model 12 numbers its jobs from 0).
    static QString JobLine(const std::string& reply, int32_t model, int32_t* object);
    // The download's default file name from a list line.
    static QString DefaultFileName(const QString& line, int32_t jobNumber);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ConnectControls();
    void ApplyLanguage();
    void ShowPortError();
    void ShowTimeoutHints();
    void ShowStopped();
    void EndProcedure(int32_t result);
    int32_t SelectedJob() const;
    int32_t WakeUp(uint32_t overrideMs);
    int32_t Request(const std::string& command, bool clear, std::string& reply);
    int32_t RequestRetry(const std::string& command, bool clear, std::string& reply);
    void Info(int32_t id);

    int32_t m_model = 1;
    TControlFormMonitor m_monitor;
    QStringList m_jobLines;
    std::vector<int32_t> m_jobObjects;
    IStream* m_downloadStream = nullptr;
    IStream* m_uploadStream = nullptr;
    QString m_filter;
};

// The body of DirectControl for the observation-row models: the form in the session's mode (16
// upload of the job's known points, 17 download into the job, else files only). 0 after OK
// (mode 17: the import's result), 1 when closed otherwise, a writer's failure unchanged. unread,
// when given, gets the rows of a download that the import could not place.
HRESULT RunPardelControlForm(QWidget* parent, IDRJob* job, int32_t mode, const QString& patterns,
                             TDRSerialSettings* settings, int32_t model, int64_t* unread = nullptr);
