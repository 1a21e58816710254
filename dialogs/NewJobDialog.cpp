/*
 * Builds the new-job dialog in code, fills it from an ini file and turns the user's input into a
 * TNewJobRecord. ShowNewJobDialog is the entry: an installed hook answers at once, otherwise the
 * dialog runs modally. The constructor ends in Load, which restores the folder history, the
 * temporary choice and the last template. OK calls Confirm, which checks the input, fills m_result
 * and writes the choices back; the dialog closes only when that succeeds. The caller's record is
 * copied from m_result after acceptance, so cancelling leaves it alone.
 */
#include "dialogs/NewJobDialog.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "platform/core/ValidFileName.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int FolderConfig = 10100, FolderTemplates = 10700, FolderJobs = 10800;
const QString History = QStringLiteral("FoldersHistory");

TNewJobDialogHook& Hook()
{
    static TNewJobDialogHook hook;
    return hook;
}

QString Boxed(int id)
{
    return QStringLiteral(" %1 ").arg(LoadLangString(id));
}

} // namespace

// The widgets belong to their Qt parents, but m_ini is a plain pointer that the destructor
// deletes. Load must stay the last step because it fills controls made here.
TNewJobDialog::TNewJobDialog(QWidget* owner, const QString& iniFile, const QString& jobsFolder,
                             const QString& templatesFolder)
    : QDialog(owner), m_ini(new TIniFile(iniFile)), m_jobsFolder(jobsFolder), m_templatesFolder(templatesFolder)
{
    setObjectName(QStringLiteral("TNewJobDialog"));
    setWindowTitle(LoadLangString(202000));
    auto* v = new QVBoxLayout(this);
    auto* gbNameAndPath = new QGroupBox(Boxed(202001), this);
    gbNameAndPath->setObjectName(QStringLiteral("gbNameAndPath"));
    auto* g = new QGridLayout(gbNameAndPath);
    lblJobFileName = new QLabel(LoadLangString(202002), gbNameAndPath);
    lblJobFileName->setObjectName(QStringLiteral("lblJobFileName"));
    edJobFileName = new QLineEdit(gbNameAndPath);
    edJobFileName->setObjectName(QStringLiteral("edJobFileName"));
    // The limit counts the text before Confirm appends ".gpf", so a 63-character name without a
    // suffix gives a 67-character file name.
    edJobFileName->setMaxLength(63);
    btnBrowserForDstFile = new QPushButton(LoadLangString(202003), gbNameAndPath);
    btnBrowserForDstFile->setObjectName(QStringLiteral("btnBrowserForDstFile"));
    lblFolderPath = new QLabel(LoadLangString(202004), gbNameAndPath);
    lblFolderPath->setObjectName(QStringLiteral("lblFolderPath"));
    cbFolderPath = new QComboBox(gbNameAndPath);
    cbFolderPath->setObjectName(QStringLiteral("cbFolderPath"));
    cbFolderPath->setEditable(true);
    cbFolderPath->setMaxVisibleItems(16);
    cbFolderPath->lineEdit()->setMaxLength(200);
    cbFolderPath->setMinimumWidth(360);
    btnBrowseForDstFolder = new QPushButton(LoadLangString(202005), gbNameAndPath);
    btnBrowseForDstFolder->setObjectName(QStringLiteral("btnBrowseForDstFolder"));
    cbTemporaryJob = new QCheckBox(LoadLangString(202020), gbNameAndPath);
    cbTemporaryJob->setObjectName(QStringLiteral("cbTemporaryJob"));
    g->addWidget(lblJobFileName, 0, 0);
    g->addWidget(edJobFileName, 0, 1);
    g->addWidget(btnBrowserForDstFile, 0, 2);
    g->addWidget(lblFolderPath, 1, 0);
    g->addWidget(cbFolderPath, 1, 1);
    g->addWidget(btnBrowseForDstFolder, 1, 2);
    g->addWidget(cbTemporaryJob, 2, 1);
    v->addWidget(gbNameAndPath);
    auto* gbTemplates = new QGroupBox(Boxed(202006), this);
    gbTemplates->setObjectName(QStringLiteral("gbTemplates"));
    auto* t = new QVBoxLayout(gbTemplates);
    lbJobTemplates = new QListWidget(gbTemplates);
    lbJobTemplates->setObjectName(QStringLiteral("lbJobTemplates"));
    lblModelsFolderPath = new QLabel(gbTemplates);
    lblModelsFolderPath->setObjectName(QStringLiteral("lblModelsFolderPath"));
    lblModelsFolderPath->setWordWrap(true);
    t->addWidget(lbJobTemplates);
    t->addWidget(lblModelsFolderPath);
    v->addWidget(gbTemplates);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(LoadLangString(202007), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(202008), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(cbTemporaryJob, &QCheckBox::clicked, this, &TNewJobDialog::TemporaryClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Confirm(m_result))
            accept();
    });
    connect(btnBrowserForDstFile, &QPushButton::clicked, this, [this] {
        TFileDialogParams p;
        p.Save = true;
        p.DefaultExt = QStringLiteral("gpf");
        // The picker does not ask about an existing file because Confirm does, and the user would
        // otherwise be asked twice.
        p.OverwritePrompt = false;
        p.Filter = QStringLiteral("*.gpf|*.gpf");
        p.InitialDir = cbFolderPath->currentText();
        const TFileDialogResult r = brvFileDialog(this, p);
        if (!r.Accepted)
            return;
        edJobFileName->setText(QFileInfo(r.FileName).fileName());
        SelectFolder(QDir::toNativeSeparators(QFileInfo(r.FileName).absolutePath()));
    });
    connect(btnBrowseForDstFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, LoadLangString(202013), m_jobsFolder);
        if (!folder.isEmpty())
            SelectFolder(folder);
    });
    Load();
}

TNewJobDialog::~TNewJobDialog()
{
    delete m_ini;
}

void TNewJobDialog::Load()
{
    edJobFileName->clear();
    cbFolderPath->clear();
    const int count = m_ini->ReadInteger(History, QStringLiteral("Count"), 0);
    for (int n = 1; n <= count; ++n) {
        const QString folder = m_ini->ReadString(History, QStringLiteral("Folder%1").arg(n), QStringLiteral("*"));
        // A folder deleted since the last run is dropped here, as is the "*" that stands in for a
        // missing key.
        if (QFileInfo(folder).isDir())
            cbFolderPath->addItem(folder);
    }
    // The combo needs at least one entry for the index set below; the default folder is added
    // without a check that it exists, since Confirm can create it.
    if (cbFolderPath->count() == 0)
        cbFolderPath->addItem(m_jobsFolder);
    cbFolderPath->setCurrentIndex(0);
    cbTemporaryJob->setChecked(m_ini->ReadInteger(QStringLiteral("Options"), QStringLiteral("TemporaryJob"), 0) == 1);
    // setChecked does not emit clicked, so the enabled states have to be brought in line by hand.
    TemporaryClicked();
    lblModelsFolderPath->setText(FormatLangString(202009, m_templatesFolder));
    QStringList templates;
    const QDir dir(m_templatesFolder);
    if (dir.exists())
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
            if (f.suffix().compare(QStringLiteral("gpf"), Qt::CaseInsensitive) == 0)
                templates << f.absoluteFilePath();
    templates.sort();
    // Row 0 is the choice of no template and carries no path. Confirm relies on this by reading a
    // path only from rows above 0, so the sorted templates must come after it.
    lbJobTemplates->addItem(LoadLangString(202010));
    for (const QString& path : templates) {
        // completeBaseName cuts only the last suffix: "house.v2.gpf" is listed as "house.v2",
        // while the full path goes into UserRole for Confirm and the LastUsed match.
        auto* item = new QListWidgetItem(QFileInfo(path).completeBaseName(), lbJobTemplates);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    const QString last = m_ini->ReadString(QStringLiteral("Templates"), QStringLiteral("LastUsed"));
    // Row 0 stays selected when the remembered template is no longer in the list; the path must
    // match exactly.
    lbJobTemplates->setCurrentRow(0);
    for (int i = 1; i < lbJobTemplates->count(); ++i)
        if (!last.isEmpty() && lbJobTemplates->item(i)->data(Qt::UserRole).toString() == last)
            lbJobTemplates->setCurrentRow(i);
}

// Sets the focus here because TemporaryClicked, when called from Load, finds the dialog not yet
// visible and skips it.
void TNewJobDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!cbTemporaryJob->isChecked())
        edJobFileName->setFocus();
}

void TNewJobDialog::TemporaryClicked()
{
    const bool on = !cbTemporaryJob->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblJobFileName), static_cast<QWidget*>(edJobFileName),
                       static_cast<QWidget*>(btnBrowserForDstFile), static_cast<QWidget*>(lblFolderPath),
                       static_cast<QWidget*>(cbFolderPath), static_cast<QWidget*>(btnBrowseForDstFolder)})
        w->setEnabled(on);
    if (on && isVisible())
        edJobFileName->setFocus();
}

// Selects the folder in the combo and appends it first when it is missing. findText compares the
// whole text with case by default, so "C:\Jobs" and "c:\jobs" would be two entries.
void TNewJobDialog::SelectFolder(const QString& folder)
{
    int i = cbFolderPath->findText(folder);
    if (i < 0) {
        cbFolderPath->addItem(folder);
        i = cbFolderPath->count() - 1;
    }
    cbFolderPath->setCurrentIndex(i);
}

void TNewJobDialog::Refuse(int messageId, const QString& arg)
{
    brvMsgBox(nullptr, arg.isEmpty() ? LoadLangString(messageId) : FormatLangString(messageId, arg), windowTitle(),
              MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// The checks run in a fixed order, and each failure returns before the record or the ini file is
// touched. A temporary job skips the name and folder checks and leaves the destination empty.
bool TNewJobDialog::Confirm(TNewJobRecord& record)
{
    const bool temporary = cbTemporaryJob->isChecked();
    QString destination;
    QString folder;
    if (!temporary) {
        QString name = edJobFileName->text().trimmed();
        if (name.isEmpty()) {
            Refuse(202014);
            return false;
        }
        if (!IsValidFileName(name)) {
            Refuse(202015);
            return false;
        }
        // "plan" becomes "plan.gpf", while "plan.old" already has a suffix and is kept as typed.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".gpf");
        folder = cbFolderPath->currentText().trimmed();
        if (folder.isEmpty()) {
            Refuse(202016);
            return false;
        }
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            Refuse(202017);
            return false;
        }
        destination = QDir(folder).filePath(name);
        if (QFileInfo::exists(destination) &&
            brvMsgBox(nullptr, FormatLangString(202018, QFileInfo(destination).fileName()), windowTitle(),
                      MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST) != IDOK)
            return false;
    }
    QString templ;
    if (QListWidgetItem* item = lbJobTemplates->currentItem(); item && lbJobTemplates->currentRow() > 0)
        templ = item->data(Qt::UserRole).toString().trimmed();
    // Stops the new job from being written over the template it starts from; case is ignored, so
    // "Base.gpf" and "base.GPF" count as the same file.
    if (!temporary && !templ.isEmpty() && destination.compare(templ, Qt::CaseInsensitive) == 0) {
        Refuse(202019);
        return false;
    }
    record.Template = TFilePath(templ);
    record.Destination = TFilePath(destination);
    m_ini->BeginUpdate();
    m_ini->WriteInteger(QStringLiteral("Options"), QStringLiteral("TemporaryJob"), temporary ? 1 : 0);
    QStringList folders;
    for (int i = 0; i < cbFolderPath->count(); ++i)
        if (QFileInfo(cbFolderPath->itemText(i)).isDir())
            folders << cbFolderPath->itemText(i);
    // Moves the used folder to the front without duplicating it: with A, B, C listed and C chosen,
    // the file gets C, A, B. A temporary job keeps the order as it is.
    if (!temporary) {
        folders.removeAll(folder);
        folders.prepend(folder);
    }
    // Erased first, since a shorter history would leave old FolderN keys behind.
    m_ini->EraseSection(History);
    m_ini->WriteInteger(History, QStringLiteral("Count"), int(folders.size()));
    for (int n = 0; n < folders.size(); ++n)
        m_ini->WriteString(History, QStringLiteral("Folder%1").arg(n + 1), folders[n]);
    m_ini->WriteString(QStringLiteral("Templates"), QStringLiteral("LastUsed"), templ);
    m_ini->EndUpdate();
    return true;
}

// Returns the previous hook so that a caller can put it back. The slot is assigned right after the
// move because a moved-from std::function has an unspecified state.
TNewJobDialogHook SetNewJobDialogHook(TNewJobDialogHook hook)
{
    TNewJobDialogHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

bool ShowNewJobDialog(TNewJobRecord& record)
{
    if (Hook())
        return Hook()(record);
    TNewJobDialog dialog(GetAppMainForm(), GetAppFolder(FolderConfig) + QStringLiteral("NewJobInfo.ini"),
                         GetAppFolder(FolderJobs), GetAppFolder(FolderTemplates));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    record = dialog.Result();
    return true;
}
