#pragma once
// The import of an instrument job into a document: the job is read whole through the driver, and
// only then the drawing is asked for an irreversible change (the undo history goes) and every
// point is placed, all or none. Nothing goes through the host's pending command group: the
// points take incremental codes, so the import cannot be one undo step.

#include "modules/Fldbk/FldbkImportDialog.h"
#include "modules/Fldbk/FldbkImportLog.h"

#include <QString>
#include <QStringList>

struct IRav3OMain;
class QWidget;

struct TFldbkImportResult {
    bool placed = false;    // the drawing changed
    bool cancelled = false; // the user said no: nothing changed, nothing to show but the report
    QString error;          // why nothing was placed (shown to the user), empty otherwise
    QStringList report;     // the lines for the information line
    TFldbkImportRecord record;
};

class CFldbkJobImport {
public:
    // log: the project's imports (null: none kept); a file imported before asks first.
    static TFldbkImportResult Run(IRav3OMain* document, const TFldbkImportChoice& choice, CFldbkImportLog* log,
                                  QWidget* parent = nullptr);
};
