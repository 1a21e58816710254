#pragma once
// Asks, for a new job, where its project file goes and from which template project it starts,
// or that the job is temporary (kept in memory until saved). Remembers the destination folders,
// the temporary choice and the last template in "NewJobInfo.ini" of the configuration folder.

#include "platform/core/FilePath.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TIniFile;

struct TNewJobRecord {
    TFilePath Template;    // empty: no template
    TFilePath Destination; // empty: a temporary job
};

class TNewJobDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewJobDialog(QWidget* owner, const QString& iniFile, const QString& jobsFolder,
                           const QString& templatesFolder);
    ~TNewJobDialog() override;

    QLineEdit* edJobFileName;
    QPushButton* btnBrowserForDstFile;
    QComboBox* cbFolderPath;
    QPushButton* btnBrowseForDstFolder;
    QCheckBox* cbTemporaryJob;
    QListWidget* lbJobTemplates;
    QLabel* lblModelsFolderPath;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // On OK: the choices, written to the record and remembered.
    bool Confirm(TNewJobRecord& record);
    const TNewJobRecord& Result() const { return m_result; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Load();
    void TemporaryClicked();
    void SelectFolder(const QString& folder);
    void Refuse(int messageId, const QString& arg = QString());

    TIniFile* m_ini;
    QString m_jobsFolder;
    QString m_templatesFolder;
    QLabel* lblJobFileName;
    QLabel* lblFolderPath;
    TNewJobRecord m_result;
};

// Shows the dialog over the application's main form; true on OK with the record filled.
bool ShowNewJobDialog(TNewJobRecord& record);
// Answers instead of the dialog while set (tests); returns the previous hook.
using TNewJobDialogHook = std::function<bool(TNewJobRecord& record)>;
TNewJobDialogHook SetNewJobDialogHook(TNewJobDialogHook hook);
