#pragma once
// The row of OK and Cancel buttons under a dialog's fields, right-aligned, named as the forms
// name them: OK is the default button; Cancel rejects. OK accepts unless the dialog checks its
// values first (acceptOnOk false: the caller connects it).

class QDialog;
class QHBoxLayout;
class QPushButton;

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, int okTextId, int cancelTextId, QPushButton*& ok, QPushButton*& cancel,
                             bool acceptOnOk, const char* okName = "btnOk", const char* cancelName = "btnCancel");
