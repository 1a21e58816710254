/*
 * Gives tests a program folder of their own with a folder table built on it, and helpers to write
 * files, read them and press a button in a modal dialog. SetUp must have run before a test asks
 * for a folder, and Rebuild repeats the build on the same program folder. PressInModalDialog is
 * called before the dialog opens, since the press waits for the event loop that the dialog runs.
 */
#include "tests/app/AppTestEnv.h"

#include "app/core/LangSupport.h"

#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "app/FormSelectLang.h"

void WriteTestFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray ReadTestFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so callers cannot tell a missing file from an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AppFolderTest::SetUp()
{
    // The counter gives program1, program2 and so on within one process; QFile::copy refuses to
    // overwrite, so a reused folder would fail below.
    static int counter = 0;
    m_program = TestHome() + QStringLiteral("/program%1/").arg(++counter);
    QDir().mkpath(m_program + QStringLiteral("Lang"));
    for (const char* ext : {"ITA", "ENG"}) {
        const QString name = QStringLiteral("Lang/BrevantSuite.") + QLatin1String(ext);
        ASSERT_TRUE(QFile::copy(TestBinDir() + u'/' + name, m_program + name)) << name.toStdString();
    }
    // The first build is needed to learn where folder 10000 is; the second one makes its
    // subfolders again after the removal.
    ASSERT_TRUE(Rebuild());
    m_user = GetAppFolder(10000);
    // every test starts from an empty user folder
    QDir(m_user).removeRecursively();
    ASSERT_TRUE(Rebuild());
    UnloadMessageFile();
}

void AppFolderTest::TearDown()
{
    UnloadMessageFile();
}

bool AppFolderTest::Rebuild(TAppStartupRecord record)
{
    record.programFolder = m_program;
    record.flags |= APPFOLDERS_SILENT;
    return BuildFolderTable(record);
}

void PressInModalDialog(const QString& buttonName, int languagePosition)
{
    // The lambda holds copies because it runs after this function has returned.
    QTimer::singleShot(0, [buttonName, languagePosition] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        auto* picker = qobject_cast<TFormSelectLang*>(modal);
        if (languagePosition >= 0 && picker && languagePosition < picker->GetLanguageCount())
            picker->LanguageButton(languagePosition)->click();
        auto* button = modal->findChild<QPushButton*>(buttonName);
        if (!button) {
            ADD_FAILURE() << "no button " << buttonName.toStdString();
            modal->close(); // never leave the test waiting on the dialog
            return;
        }
        button->click();
    });
}
