/*
 * Opens a saved job in the shown main window and returns its CAD window, so that a test can run
 * commands on it and check the ids a recording executor took or the texts of the boxes shown.
 */
#include "tests/CmdExecutors/MainWndFixture.h"

#include "cad/CadWindowBase.h"
#include "document/B3DProject.h"
#include "document/Document.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

bool TRecordingExecutor::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    // With an empty list every id is taken; with {5}, id 7 goes on to the base executor and is not
    // recorded.
    if (m_Take.empty() || std::find(m_Take.begin(), m_Take.end(), id) != m_Take.end()) {
        Seen.push_back(id);
        return true;
    }
    return CCmdExecutorBase::Execute(path, id, parameter);
}

TCadWindowBase* MainWndJobTest::OpenJob(int points)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString file = MakeProjectFile(QStringLiteral("job.gpf"), points);
    EXPECT_TRUE(w.OpenProjectFile(file, false, true));
    // The user opens the document's window from the project pane.
    if (CB3DProject* project = w.GetProject(false))
        project->OpenWindow(project->FindTokenByDocument(project->GetMainDocument()));
    QApplication::processEvents();
    return dynamic_cast<TCadWindowBase*>(w.GetActiveCadForm());
}

CDocument* MainWndJobTest::Doc()
{
    return Window().GetActiveDocument();
}

intptr_t MainWndJobTest::Param(const QString& text)
{
    m_param = text;
    // Points into the member's buffer, since text may be a temporary that is gone when the command
    // reads it.
    return reinterpret_cast<intptr_t>(m_param.utf16());
}

QStringList MainWndJobTest::BoxTexts() const
{
    QStringList texts;
    for (const TBox& b : boxes)
        texts << b.text;
    return texts;
}
