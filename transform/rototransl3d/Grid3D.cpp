/*
 * Measures throwaway editors given the grid's own font, so the height follows style and font size.
 */
#include "transform/rototransl3d/Grid3D.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

int Grid3DRowHeight(const QWidget* grid)
{
    QComboBox combo;
    QLineEdit edit;
    combo.setFont(grid->font());
    edit.setFont(grid->font());
    return std::max(combo.sizeHint().height(), edit.sizeHint().height());
}
