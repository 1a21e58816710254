/*
 * Loads the messages, then builds projects on one shared main window; a project pointer dangles
 * after the next Renew.
 */
#include "tests/document/ProjectBuilder.h"

#include "app/core/LangSupport.h"

TProjectBuilder::TProjectBuilder(const QString& langFolder)
{
    LoadMessageFile(langFolder, 1040);
    Renew();
}

CB3DProject* TProjectBuilder::Renew()
{
    // Otherwise the new project would be constructed while the old one still lives.
    project.reset();
    project = std::make_unique<CB3DProject>(nullptr, nullptr, nullptr);
    project->SetMainWindow(mainWindow.get());
    return project.get();
}

SPrjToken* TProjectBuilder::AddDocument(int kind, const QString& title, int points, double offset)
{
    return AddPointsDocument(project.get(), kind, title, points, offset);
}
