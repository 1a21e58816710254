#pragma once
// A project on a plain main window with documents full of points, for the project tests and the
// child process of the crash test.

#include "document/B3DProject.h"
#include "document/Document.h"
#include "tests/document/PointsDocument.h"

#include <QWidget>

#include <memory>

struct TProjectBuilder {
    std::unique_ptr<QWidget> mainWindow = std::make_unique<QWidget>();
    std::unique_ptr<CB3DProject> project;
    // Loads the message files of langFolder and makes an empty project.
    explicit TProjectBuilder(const QString& langFolder);
    // Destroys the project and makes a new empty one on the same main window.
    CB3DProject* Renew();
    SPrjToken* AddDocument(int kind, const QString& title, int points, double offset = 0);
};
