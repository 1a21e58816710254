#pragma once
// Modal dialogs keep the CAD windows from taking the focus when the mouse passes over them: the
// option is switched off while they are open and put back afterwards.

// Keeps "AutoActivateCADWndOnMouseOver" of "CADWndGlobalOptions" and writes false.
void SuspendCadWndAutoActivation();
// Writes the kept value back (nothing when nothing was kept).
void RestoreCadWndAutoActivation();
