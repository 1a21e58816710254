#pragma once
// A dialog steps aside while the user picks in a drawing, then comes back. QDialog::hide() would
// end a running exec(): the dialog would not come back after the pick, its caller would read
// "cancelled", and the input the pick waits for would not reach the drawing.

#include <QWidget>

inline void HideForPick(QWidget* dialog)
{
    if (dialog)
        dialog->QWidget::setVisible(false);
}
