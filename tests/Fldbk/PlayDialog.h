#pragma once
// The module's import dialog played as a user would, once it shows; a dialog that never shows is
// given up after a while and whatever modal window is open then is closed, so a test cannot hang.

#include <QString>

#include <functional>

class QDialog;

void PlayImportDialog(std::function<void(QDialog*)> play, bool* saw);
// Picks the GSI driver, its third model and the job, and presses the import button.
void ChooseGsiJob(QDialog* dialog, const QString& job);
