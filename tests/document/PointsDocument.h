#pragma once
// What the project tests build on, without windows: the program's folders and texts, documents
// full of points, and an undo step that changes nothing.

#include "document/CommandPerformer.h"

#include <QString>

class CB3DProject;
class CDocument;
struct SPrjToken;

// The folder table on the program folder (its main ini file in the test's configuration folder)
// and the Italian message file of that folder.
void PrepareProjectFolders(const QString& programFolder);

// A batch document of the kind with points 1..points along a line shifted by offset.
SPrjToken* AddPointsDocument(CB3DProject* project, int kind, const QString& title, int points, double offset = 0);
int PointCount(const CDocument* doc);

// One undoable step that changes nothing.
class TNoopStep : public TCommandPerformer {
public:
    TNoopStep() : TCommandPerformer(cpfDefault, u"step") {}

protected:
    bool DoExecute() override { return true; }
    bool DoUndo() override { return true; }
    bool DoRedo() override { return true; }
};
