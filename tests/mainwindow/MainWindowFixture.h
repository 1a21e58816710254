#pragma once
// A whole main window, offscreen, on the build's message files and a temporary configuration
// folder; message boxes, file dialogs and the new-job dialog are answered by the test.

#include "mainwindow/MainForm.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "dialogs/NewJobDialog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the window (after the test has prepared the ini file).
    TMainForm& Window();
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A saved project file with one document of the given number of points.
    QString MakeProjectFile(const QString& name, int points = 3);
    bool Enabled(int32_t id);
    // A program folder of the test's own under the temporary folder: the given files copied from
    // the build (module list and modules), the given folders linked (texts, drivers); the folder
    // table is rebuilt on it. Returns the folder, ending with '/'.
    QString MakeProgramFolder(const QStringList& files, const QStringList& folders);
    void Refresh();
    // Opens the project file with its first document's drawing window; that window, or null.
    class TGCadForm* OpenWithDrawingWindow(const QString& file);

    struct TBox {
        QString text;
        unsigned flags;
    };
    std::vector<TBox> boxes;
    std::deque<int> answers;         // message box answers, in turn (default IDOK)
    std::deque<QString> saveAnswers; // file dialog answers ("" cancels)
    std::vector<TFileDialogParams> dialogs;
    QTemporaryDir m_dir;

private:
    std::unique_ptr<TMainForm> m_window;
    TMsgBoxHook m_oldBox;
    TFileDialogHook m_oldFile;
};
