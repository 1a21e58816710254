#pragma once
// The roto-translation dialogs open further modal dialogs (options, scale factor); tests answer
// them through a runner instead of an event loop.

#include <functional>

class QDialog;

using TRotoTraslaModalRunner = std::function<int(QDialog&)>;
// Returns the previous runner; an empty runner runs the dialog's own loop.
TRotoTraslaModalRunner SetRotoTraslaModalRunner(TRotoTraslaModalRunner runner);
int RunRotoTraslaModal(QDialog& dialog);
