#pragma once
// The point list's grid model: the live list's rows (TVirtualListModel) with the point list's
// cells, computed by the window when the view asks for them.

#include "mainwindow/VirtualListModel.h"

class CEntityPoint;
class TFormElencoPunti;

class TPointListModel : public TVirtualListModel {
    Q_OBJECT
public:
    // The image index a cell shows (column 0 and column 400), -1 for none.
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit TPointListModel(TFormElencoPunti* form);

    // The point of a row; null for a row out of range, emptied, or not a point.
    CEntityPoint* PointAt(int row) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TFormElencoPunti* m_Form;
};
