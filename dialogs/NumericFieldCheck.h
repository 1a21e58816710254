#pragma once
// Reads a dialog's numeric fields back and, when one does not read, tells the user which one:
// a value that does not scan is never stored as 0 or as its leading digits, and the dialog stays
// open with the field focused.

class CBrvNoBaseObj;
class QLineEdit;
class QWidget;
class QString;

// True when every field read; otherwise a message names the first refused field (by the label
// whose buddy it is, else its object name) and false.
bool ReadNumericFieldsOrComplain(CBrvNoBaseObj& chain, QWidget* dialog);
// The caption of the label bound to a control (its buddy), without the '&' marks.
QString FieldCaption(QWidget* dialog, QLineEdit* control);
