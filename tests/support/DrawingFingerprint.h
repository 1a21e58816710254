#pragma once
// A canonical text of a drawing: every object of the manager's lists and every entity in drawing
// order, with its ids, common data, attributes, auxiliary data, labels and its own data (vertices
// with their unique ids and point links, group members, references). Id counters and the
// selection are left out, so a change that is undone gives back the very same text.

#include <QString>

#include <gtest/gtest.h>

class CCadManager;
class TCommandList;

QString DrawingFingerprint(const CCadManager* manager);

// The step last done on the list is undone and redone three times: after each undo the drawing
// must print as `before`, after each redo as it did when the check began; the step is left done.
::testing::AssertionResult UndoRedoCycles(TCommandList* list, const CCadManager* manager, const QString& before);
