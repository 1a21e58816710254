#pragma once
// Reads a dialog's numeric fields back and, when one does not read, tells the user which one:
// a value that does not scan is never stored as 0 or as its leading digits, and the dialog stays
// open with the field focused.

#include <functional>

class CBrvNoBaseObj;
class QLineEdit;
class QWidget;
class QString;

// True when every field read; otherwise a message names the first refused field (by the label
// whose buddy it is, else its object name) and false. A dialog with pages passes reveal, which
// brings the refused field's page up before the message.
bool ReadNumericFieldsOrComplain(CBrvNoBaseObj& chain, QWidget* dialog,
                                 const std::function<void(QLineEdit*)>& reveal = {});
// Tells the user that a box of the dialog does not read: the message names it, the box gets the
// focus with its text selected.
void RefuseField(QWidget* dialog, QLineEdit* control);
// The caption of the label bound to a control (its buddy, or the label of the form row holding
// it), without the '&' marks.
QString FieldCaption(QWidget* dialog, QLineEdit* control);
