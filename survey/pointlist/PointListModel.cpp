/*
 * Answers the grid's questions by turning a column number into a column id and asking the form for
 * that cell's text, colour or image. Alignment and captions come from the shared header table
 * instead, so the cells and the heading of a column are aligned alike.
 */
#include "survey/pointlist/PointListModel.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/EntityPoint.h"
#include "survey/pointlist/FormElencoPunti.h"

TPointListModel::TPointListModel(TFormElencoPunti* form) : TVirtualListModel(form), m_Form(form) {}

// The object type is checked before the static_cast, because the row may hold an entity of another
// class.
CEntityPoint* TPointListModel::PointAt(int row) const
{
    CCadEntity* e = EntityAt(row);
    return e && e->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(e) : nullptr;
}

QVariant TPointListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int id = ColumnId(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_Form->CellText(index.row(), id);
    case Qt::ForegroundRole: {
        const QColor c = m_Form->CellFontColor(index.row(), id);
        // An invalid colour becomes an empty variant, which leaves the view to use its own text
        // colour.
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const TPtListHeaderTable& t = PtListHeaders();
        const int at = FindPtListHeader(t, id);
        // An id that is not in the table counts as left-aligned, as does any letter other than R
        // and C.
        const char a = at >= 0 ? t[size_t(at)].Align : 'L';
        return int((a == 'R' ? Qt::AlignRight : a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case ImageRole:
        return m_Form->CellImage(index.row(), id);
    case ColumnIdRole:
        return id;
    default:
        return {};
    }
}

QVariant TPointListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int id = ColumnId(section);
    const TPtListHeaderTable& t = PtListHeaders();
    const int at = FindPtListHeader(t, id);
    if (at < 0)
        return {};
    if (role == Qt::DisplayRole)
        return LoadLangString(t[size_t(at)].CaptionId);
    if (role == Qt::TextAlignmentRole) {
        const char a = t[size_t(at)].Align;
        return int((a == 'R' ? Qt::AlignRight : a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role == ColumnIdRole)
        return id;
    return {};
}
