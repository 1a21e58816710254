/*
 * Shows a drawing's entities in a grid and keeps the grid's selection and the document's in step.
 * The document's entity list gives order and filter, and the model asks the form for text, tint
 * and swatch as cells are needed. Grid clicks reach the document through GridSelectionChanged;
 * changes made elsewhere return as messages and end in RefreshRows. m_Updating, m_Mirroring and
 * m_SelectionDirty keep the two directions from answering each other. Column order, width and
 * visibility live in m_Columns, from which ApplyColumns rebuilds model and header.
 */
#include "dialogs/FormEntityList.h"

#include "CmdExecutors/CommandSet.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/FormModificaListaFigure.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "document/VirtualListEntity.h"
#include "mainwindow/ColumnManager.h"
#include "mainwindow/ListSelection.h"
#include "mainwindow/ListWindowCommands.h"
#include "mainwindow/MainWndLink.h"
#include "mainwindow/VirtualListModel.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Position k belongs to the flag m_Kinds[k], so the two must keep the same order. The 0 at
// position 4 is skipped by Refilter, whatever its flag says.
const int TFormEntityList::KindTypes[KindCount] = {10, 11, 12, 13, 0, 15, 16, 17, 25, 26, 28};

namespace {
// Undo, redo, the three selection commands and the vertex list have no case in ExecuteCommand
// below; they pass to the base class.
enum : int32_t {
    cmdEscape = 400,
    cmdUndo = 2000,
    cmdRedo = 2001,
    cmdSelectAll = 2005,
    cmdSelectNone = 2006,
    cmdInvertSelection = 2007,
    cmdProperties = 2009,
    cmdProperties2 = 2010,
    cmdDelete = 2011,
    cmdVertexList = 2013,
    cmdUngroup = 2019,
};
constexpr int SwatchRole = Qt::UserRole + 3;
constexpr int SortArea = 25;
const char kSection[] = "LISTA_FIGURE";
// The sort key of each column id.
constexpr int kSortKeys[TFormEntityList::ColumnCount] = {0, 2, 3, 1, 6, 7, 5, 4, 9, 8, 10, 11, 12, 13, 14};

QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

QString Number(double v, int kind)
{
    char16_t buffer[128];
    return QString::fromUtf16(_Double2StrW(v, buffer, 128, kind));
}

// The type is tested before each cast, since the cast itself checks nothing. Every arc counts as
// closed here, so it gets a perimeter and an area; a polyline does only when it is closed.
bool IsClosedFigure(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine)
        return static_cast<const CEntityPLine*>(e)->IsClosed();
    return e->GetObjectID() == ECadObjType::Arc;
}

// The colour swatch of column 6: the cell shrunk by 8 pixels left and right, 3 top and bottom.
class TEntityListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the cell's background and focus; the text is drawn here, elided on one
        // line, which costs a fraction of the style's laying out of each cell.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // The text is taken out before the style draws the cell, or it would appear twice.
        const QString text = o.text;
        o.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        // A swatch cell ends here, without text; cells of the other columns have no value under
        // this role and go on to the text.
        const QVariant swatch = index.data(SwatchRole);
        if (swatch.isValid()) {
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(swatch.value<QColor>());
            painter->drawRect(option.rect.adjusted(8, 3, -8, -3));
            painter->restore();
            return;
        }
        if (text.isEmpty())
            return;
        const QRect content = option.rect.adjusted(3, 0, -3, 0);
        const bool selected = option.state & QStyle::State_Selected;
        // The style is not drawing the text, so the colour for selected rows has to be chosen by
        // hand.
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(content, int(o.displayAlignment) | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, content.width()));
    }
};
} // namespace

// The entity list's cells, asked of the window for the rows on screen.
class TEntityListModel : public TVirtualListModel {
public:
    explicit TEntityListModel(TFormEntityList* form) : TVirtualListModel(form), m_Form(form) {}
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Hiding or moving columns changes their positions but not their ids, so cells are chosen
        // by id. With id 0 hidden, for instance, position 0 can hold id 1.
        const int id = ColumnId(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return id == 6 ? QVariant() : QVariant(m_Form->CellText(index.row(), id));
        case Qt::BackgroundRole: {
            const QColor c = m_Form->RowTint(index.row());
            // An invalid colour becomes an empty value, so that a row without marks keeps the
            // grid's normal background.
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case SwatchRole: {
            if (id != 6)
                return {};
            const QColor c = m_Form->CellColour(index.row());
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case ColumnIdRole:
            return id;
        default:
            return {};
        }
    }
    // The caption kept in the column records comes first; an empty one falls back to message 800 +
    // id, for example 806 for the colour column.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const int id = ColumnId(section);
        const CColumnManager* c = m_Form->Columns();
        for (int i = 0; c && i < c->Count(); ++i)
            if (c->GetColumnId(i) == id && !c->GetCaption(i).isEmpty())
                return QString::fromLatin1(c->GetCaption(i));
        return LoadLangString(800 + id);
    }

private:
    TFormEntityList* m_Form;
};

TFormEntityList::TFormEntityList(QWidget* owner, const TFormEntityListParams& params) : TAttachableForm(owner)
{
    setObjectName(QStringLiteral("form.entitylist"));
    // Closing the window deletes it, and the destructor then saves the layout and releases the
    // list. Pointers to the form are dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang(47000, "Lista figure"));
    m_Document = params.Document;
    std::fill(std::begin(m_Kinds), std::end(m_Kinds), true);

    DGLista = new TVirtualTreeView(this);
    DGLista->setObjectName(QStringLiteral("DGLista"));
    DGLista->setItemDelegate(new TEntityListDelegate(DGLista));
    DGLista->header()->setSectionsMovable(true);
    // Clicks on the header are worked out in eventFilter, where the place inside a section decides
    // what they do.
    DGLista->header()->setSectionsClickable(false);
    DGLista->header()->setStretchLastSection(false);
    DGLista->header()->setDefaultSectionSize(90);
    DGLista->setContextMenuPolicy(Qt::CustomContextMenu);
    DGLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBXSBarFigure = new QStatusBar(this);
    TBXSBarFigure->setObjectName(QStringLiteral("TBXSBarFigure"));
    TBXSBarFigure->setSizeGripEnabled(false);
    StatusPanel = new QLabel(TBXSBarFigure);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(300);
    TBXSBarFigure->addWidget(StatusPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DGLista, 1);
    layout->addWidget(TBXSBarFigure);

    // Columns: record i has id i, visible, width 80 and the caption of message 800 + i, until a
    // stored layout says otherwise.
    m_LayoutGrid = new TBrvDrawGrid(this);
    m_LayoutGrid->hide();
    m_LayoutGrid->SetColCount(ColumnCount);
    m_Columns = std::make_unique<CColumnManager>(ColumnCount, m_LayoutGrid);
    for (int i = 0; i < ColumnCount; ++i) {
        m_Columns->SetColumnId(i, i);
        m_Columns->SetWidth(i, 80);
        m_Columns->SetCaption(i, LoadLangString(800 + i).toLatin1());
        m_LayoutGrid->SetColWidth(i, 90);
    }
    if (TIniManager* ini = GetIniManager())
        m_Columns->LoadLayout(QString::fromLatin1(kSection), ini);

    m_Model = new TEntityListModel(this);
    // A change in the document's selection only sets a flag here. The grid catches up in
    // HandleMessage, so selecting many entities costs one refresh and not one for each.
    m_Model->OnSelectionChanged = [this](int) {
        if (!m_Mirroring)
            m_SelectionDirty = true;
    };
    // Once the list is gone both pointers are dropped, so the handlers and the destructor, which
    // test them, leave the list and the document alone.
    m_Model->OnListGone = [this] {
        m_List = nullptr;
        m_Document = nullptr;
        UpdateStatusLine();
    };
    DGLista->setModel(m_Model);
    ApplyColumns();

    if (m_Document)
        m_List = m_Document->GetEntityList();
    if (m_List) {
        m_Model->SetList(m_List);
        m_List->SetListWindow(DGLista);
        m_List->SetOwnerWindow(this);
        Refilter();
    }

    // This has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(DGLista->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormEntityList::GridSelectionChanged);
    // The move goes into the column records, and ApplyColumns then rebuilds the header from them.
    // It is queued because it moves sections itself, which must wait until the header has finished
    // reporting this move.
    connect(DGLista->header(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_Updating)
            return;
        m_Columns->SwapVisibleColumns(from, to);
        QMetaObject::invokeMethod(
            this, [this] { ApplyColumns(); }, Qt::QueuedConnection);
    });
    connect(DGLista->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_Updating)
            return;
        // The signal gives the logical section, while the records are found by visible position,
        // so the index is converted twice.
        const int at = m_Columns->VisibleToIndex(DGLista->header()->visualIndex(section));
        if (at >= 0)
            m_Columns->SetWidth(at, size);
    });
    // Mouse events go to the header's viewport and not to the header. Tracking makes moves arrive
    // with no button down, which the hand cursor needs.
    DGLista->header()->viewport()->installEventFilter(this);
    DGLista->header()->viewport()->setMouseTracking(true);
    DGLista->OnKeyAction = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            EscapeCommand();
            return true;
        }
        return false;
    };
    connect(DGLista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(DGLista->viewport()->mapToGlobal(pos)); });

    CreateActions();
    // The actions must exist by now. Delete is not in this table; its state is worked out each
    // time the menu opens.
    const std::pair<QAction*, int32_t> commands[] = {{ActionEditProperty, cmdProperties},
                                                     {ActionUndo, cmdUndo},
                                                     {ActionRedo, cmdRedo},
                                                     {ActionSelectAll, cmdSelectAll},
                                                     {ActionUnselectAll, cmdSelectNone},
                                                     {ActionInvertSelection, cmdInvertSelection},
                                                     {ActionVertexList, cmdVertexList}};
    for (auto [action, id] : commands)
        RegisterCmdComp(action, id, this, GetCommandName(id));
    RunFirstActivateOnce();
    RefreshRows();
}

TVirtualListModel* TFormEntityList::Model() const
{
    return m_Model;
}

TFormEntityList::~TFormEntityList()
{
    // The commands are unregistered first, while the actions they refer to still exist.
    UnregisterAllCmdComps(this);
    SaveLayout();
    // The grid outlives this part of the window (the base hides it): it must ask nothing more.
    m_Model->SetColumns({});
    m_Model->SetList(nullptr);
    // The list drops its pointers to this window and its grid before FreeEntityList, so that
    // nothing done while freeing it can call back into a form being destroyed.
    if (m_List) {
        m_List->SetOwnerWindow(nullptr);
        m_List->SetListWindow(nullptr);
    }
    if (m_Document)
        m_Document->FreeEntityList();
    m_List = nullptr;
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->RemoveMDIChild(this, true);
}

void TFormEntityList::SaveLayout()
{
    if (TIniManager* ini = GetIniManager())
        m_Columns->SaveLayout(QString::fromLatin1(kSection), ini);
}

void TFormEntityList::CreateActions()
{
    TMainWndLink* link = TMainWndLink::Instance();
    auto make = [this, link](const char* name, const char* text, QKeySequence key, auto slot) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        // Caption, hint and shortcut of the main window's action of the same name, when there is one.
        QAction* main = link ? link->FindAction(a->objectName()) : nullptr;
        if (main) {
            a->setText(main->text());
            a->setToolTip(main->toolTip());
            // The main window's key replaces the default even when it is empty: if its delete
            // action has no shortcut, the one here has none either.
            key = main->shortcut();
        }
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The main window's action holds the key and hands its command to the active window,
            // this list among them: here the key is shown in the menu only, as two actions on one
            // key would make Qt run neither.
            a->setShortcutContext(main ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        // The action is added to the form itself, because a shortcut works only through a widget
        // that holds the action.
        addAction(a);
        return a;
    };
    ActionPersonalizzaGriglia =
        make("ActionPersonalizzaGriglia", "Personalizza griglia...", QKeySequence(), [this] { CustomizeGrid(); });
    // Set again after make, which may have taken the caption of the main window's action.
    ActionPersonalizzaGriglia->setText(Lang(47005, "Personalizza griglia..."));
    ActionPersonalizzaGriglia->setToolTip(LoadLangString(47006));
    ActionUndo = make("ActionUndo", "Annulla", QKeySequence(), [this] { ExecuteCommand(nullptr, cmdUndo, 0); });
    ActionRedo = make("ActionRedo", "Ripeti", QKeySequence(), [this] { ExecuteCommand(nullptr, cmdRedo, 0); });
    ActionDeleteSel = make("ActionDeleteSel", "Elimina", QKeySequence(Qt::Key_Delete), [this] {
        // While a cell is being edited, Delete belongs to the text and must not remove entities.
        if (!DGLista->IsEditing())
            ExecuteCommand(nullptr, cmdDelete, 0);
    });
    ActionSelectAll = make("ActionSelectAll", "Seleziona tutto", QKeySequence(Qt::CTRL | Qt::Key_A),
                           [this] { ExecuteCommand(nullptr, cmdSelectAll, 0); });
    ActionUnselectAll = make("ActionUnselectAll", "Deseleziona tutto", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                             [this] { ExecuteCommand(nullptr, cmdSelectNone, 0); });
    ActionInvertSelection = make("ActionInvertSelection", "Inverti selezione", QKeySequence(),
                                 [this] { ExecuteCommand(nullptr, cmdInvertSelection, 0); });
    ActionVertexList = make("ActionVertexList", "Lista vertici", QKeySequence(),
                            [this] { ExecuteCommand(nullptr, cmdVertexList, 0); });
    ActionEditProperty =
        make("ActionEditProperty", "Proprietà", QKeySequence(), [this] { ExecuteCommand(nullptr, cmdProperties, 0); });
    ActionCadOrder = make("ActionCadOrder", "Annulla ordinamento", QKeySequence(), [this] { CancelSort(); });
    ActionCadOrder->setText(Lang(47001, "Annulla ordinamento"));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addAction(ActionPersonalizzaGriglia);
    PopupMenu->addSeparator();
    for (QAction* a : {ActionUndo, ActionRedo, ActionDeleteSel})
        PopupMenu->addAction(a);
    PopupMenu->addSeparator();
    for (QAction* a : {ActionSelectAll, ActionUnselectAll, ActionInvertSelection, ActionVertexList, ActionEditProperty})
        PopupMenu->addAction(a);
    PopupMenu->addSeparator();
    PopupMenu->addAction(ActionCadOrder);
    // Document and selection can change while the menu is closed, so these states are read just
    // before it shows. Without a main window link, Delete needs only a document and no open
    // editor.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        TMainWndLink* l = TMainWndLink::Instance();
        ActionDeleteSel->setEnabled(m_Document && !DGLista->IsEditing() &&
                                    (!l || l->IsCmdEnabledDelete(m_Document, nullptr)));
        ActionUndo->setEnabled(m_Document && !m_Document->IsUndoEmpty());
        ActionRedo->setEnabled(m_Document && !m_Document->IsRedoEmpty());
    });
}

// The ids come in the records' order, which is the order on screen, so the model's column n is the
// nth visible record.
std::vector<int> TFormEntityList::VisibleColumnIds() const
{
    std::vector<int> ids;
    for (int i = 0; i < m_Columns->Count(); ++i)
        if (m_Columns->IsVisible(i))
            ids.push_back(m_Columns->GetColumnId(i));
    return ids;
}

void TFormEntityList::ApplyColumns()
{
    // Moves and resizes made below emit the header's signals; with this flag up their handlers do
    // not write them back into the records.
    m_Updating = true;
    // The header's own moves are undone: the model's columns are in the records' order.
    QHeaderView* header = DGLista->header();
    // Going from left to right, each section is moved to its own index and those already placed
    // stay put. For the visual order 0, 2, 1, section 1 is moved from place 2 to 1, which also
    // puts section 2 right.
    for (int logical = 0; logical < header->count(); ++logical)
        if (header->visualIndex(logical) != logical)
            header->moveSection(header->visualIndex(logical), logical);
    m_Model->SetColumns(VisibleColumnIds());
    int p = 0;
    for (int i = 0; i < m_Columns->Count(); ++i)
        if (m_Columns->IsVisible(i)) {
            const int w = m_Columns->GetWidth(i);
            // The counter p moves on for visible records only, as hidden ones have no section. A
            // stored width of 0 or less would make a column vanish, so it becomes 90.
            DGLista->header()->resizeSection(p++, w > 0 ? w : 90);
        }
    m_Updating = false;
    // The sorted column may have moved or been hidden, so the arrow is placed again from its id.
    PlaceSortGlyph();
    RefreshRows();
}

void TFormEntityList::Refilter()
{
    if (!m_List)
        return;
    // The filter is built anew from the flags each time, and the list is reloaded once at the end
    // and not for each type.
    m_List->ClearTypeFilter();
    for (int k = 0; k < KindCount; ++k) {
        // Groups, references and point clouds are always listed; TINs never.
        const bool always = k == 6 || k == 7 || k == 8;
        if (KindTypes[k] != 0 && (m_Kinds[k] || always))
            m_List->AddTypeFilter(KindTypes[k], 0);
    }
    m_List->Reload();
    RefreshRows();
}

// ---- cells ----

QString TFormEntityList::CellText(int row, int id) const
{
    // A row with no entity gives empty text, so a row number past the end needs no check in the
    // callers.
    const CCadEntity* e = m_Model->EntityAt(row);
    if (!e)
        return {};
    switch (id) {
    case 0:
        // This is the place in the list and not a property of the entity: after a sort the rows
        // still count 1, 2, 3.
        return QString::number(row + 1);
    case 1:
        return e->GetCode();
    case 2:
        return e->GetName();
    case 3:
        // The type's number picks the message: type 10 reads message 159.
        return LoadLangString(149 + int(e->GetObjectID()));
    case 4: {
        // A point has a point symbol, while other entities show their pen symbol. Both are cast to
        // their common base so that the two branches have one type.
        const CBaseEntity* s = e->GetObjectID() == ECadObjType::Point
                                   ? static_cast<const CBaseEntity*>(static_cast<const CEntityPoint*>(e)->GetSymbol())
                                   : static_cast<const CBaseEntity*>(e->GetPenSymbol());
        return s ? s->GetName() : QString();
    }
    case 5:
        return e->GetBrushSymbol() ? e->GetBrushSymbol()->GetName() : QString();
    case 7:
        return e->GetLayer() ? e->GetLayer()->GetName() : QString();
    case 8:
        return Number(e->GetLength(), -1);
    case 9:
    case 10: {
        // An open polyline leaves the cell blank instead of showing a zero.
        if (!IsClosedFigure(e))
            return {};
        double v = 0;
        if (e->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<const CEntityPLine*>(e);
            v = id == 9 ? p->GetPerimetro() : p->GetArea();
        } else {
            auto* a = static_cast<const CEntityArc*>(e);
            v = id == 9 ? a->GetPerimetro() : a->GetArea();
        }
        return Number(v, -1);
    }
    // What is counted depends on the type: vertices, cloud points or grid points, and for a hatch
    // the vertices of its path 0 only. Other types stay blank.
    case 11:
        switch (e->GetObjectID()) {
        case ECadObjType::PLine:
            return QString::number(static_cast<const CEntityPLine*>(e)->GetVertexCount());
        case ECadObjType::PointCloud:
            return QString::number(static_cast<const CEntityPointCloud*>(e)->GetPointCount());
        case ECadObjType::Hatch:
            return QString::number(static_cast<const CEntityHatch*>(e)->GetPathVertexCount(0));
        case ECadObjType::ImageCorrRefGrid:
            return QString::number(static_cast<const CEntityImageCorrRefGrid*>(e)->GetGridPtCount());
        default:
            return {};
        }
    case 12:
    case 13:
    case 14: {
        double c[3] = {0, 0, 0};
        e->GetReferencePoint(c[0], c[1], c[2]);
        // The id gives both the coordinate and its number format: 12 is c[0] with kind 5, 13 is
        // c[1] with kind 6, 14 is c[2] with kind 7.
        return Number(c[id - 12], id - 12 + 5);
    }
    default:
        return {};
    }
}

QColor TFormEntityList::CellColour(int row) const
{
    const CCadEntity* e = m_Model->EntityAt(row);
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!e || !m)
        return {};
    tagCOLORSTRUCT c = e->GetColor();
    // A colour that is neither RGB nor a palette index is taken from the entity's layer, or is
    // palette entry 7 when there is no layer.
    if (c.kind != gcCOLOR_RGB && c.kind != gcCOLOR_PALETTE)
        c = e->GetLayer() ? e->GetLayer()->GetColor() : tagCOLORSTRUCT::Palette(7);
    return QColor::fromRgb(m->GetPalette().ToRgb(c, qRgb(0, 0, 0)));
}

QColor TFormEntityList::RowTint(int row) const
{
    const CCadEntity* e = m_Model->EntityAt(row);
    if (!e)
        return {};
    // Three marks, a later one over an earlier: unchangeable, locked in place, undeletable.
    QRgb tint = 0;
    bool any = false;
    if (e->IsNoChange())
        tint = qRgb(0xFF, 0xFF, 0x00), any = true;
    if (e->IsPositionLocked())
        tint = qRgb(0x00, 0x80, 0x00), any = true;
    if (e->IsNoDelete())
        tint = qRgb(0xFF, 0x00, 0x00), any = true;
    if (!any)
        return {};
    // 15% of the mark over white.
    auto blend = [](int c) { return (c * 15 + 255 * 85) / 100; };
    // With whole-number division a channel of 0 gives 216, 128 gives 235 and 255 stays 255. The
    // red mark becomes (255,216,216) and the green one (216,235,216), light enough for dark text.
    return QColor(blend(qRed(tint)), blend(qGreen(tint)), blend(qBlue(tint)));
}

QString TFormEntityList::StatusText() const
{
    if (!m_List)
        return {};
    // The first number counts the listed rows, the second is the document's own selection count,
    // so the second may exceed the first when a filter is on.
    return LoadLangMessage(HInstance, 815, m_List->GetCount(), m_Document ? m_Document->GetSelEntityCount() : 0);
}

void TFormEntityList::UpdateStatusLine()
{
    StatusPanel->setText(StatusText());
}

// The grid is brought in line with the list here. m_Updating is up meanwhile, so
// GridSelectionChanged does not send the same selection back to the document.
void TFormEntityList::RefreshRows()
{
    m_Updating = true;
    SyncGridSelection(DGLista->selectionModel(), m_Model, -1);
    m_SelectionDirty = false;
    m_Updating = false;
    UpdateStatusLine();
}

bool TFormEntityList::HandleMessage(TMessage& msg)
{
    if (msg.Msg == WM_ENTITYLIST_CHANGED) {
        // If the message arrives after the grid's own change is over, the flag is still down,
        // since the model's callback ignores changes made while m_Mirroring is set. Only the
        // status line is renewed then.
        if (m_Mirroring)
            m_SelectionDirty = false; // the grid is where this selection came from
        else if (m_SelectionDirty)
            RefreshRows();
        UpdateStatusLine();
        return true;
    }
    if (msg.Msg == WM_DOCUMENT_CHANGED) {
        // Units, decimals or colours changed: lengths and areas are written when painted, so
        // painting them again shows them in the new ones.
        DGLista->viewport()->update();
        UpdateStatusLine();
        return true;
    }
    return TAttachableForm::HandleMessage(msg);
}

void TFormEntityList::GridSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // These changes do not come from the user: the grid is being synchronised, the model's rows
    // are changing, or there is nothing to select in.
    if (m_Updating || !m_List || !m_Document || m_Model->IsChanging())
        return;
    CCadManager* m = m_Document->GetCadManager();
    if (!m)
        return;
    // A plain click never unselects other entities of the drawing; a Ctrl click toggles its row.
    const bool toggle = QApplication::keyboardModifiers() & Qt::ControlModifier;
    m_Mirroring = true;
    // Redrawing is held until UnlockUpdate, so a range of many rows updates the views together.
    // Each path from here on has to reach the unlock.
    m->LockUpdate();
    if (toggle)
        for (const QItemSelectionRange& r : deselected)
            for (int row = r.top(); row <= r.bottom(); ++row)
                DeselectEntityOfListRow(m_Document, m_List, row);
    for (const QItemSelectionRange& r : selected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            SelectEntityOfListRow(m_Document, m_List, row);
    m->UnlockUpdate();
    m_Mirroring = false;
    // After a plain click the grid has dropped rows that are still selected in the drawing. With
    // row 2 selected, a click on row 5 leaves only 5 in the grid but both in the document; the
    // refresh shows both. It is queued because the selection model is still reporting this change.
    if (!toggle && !deselected.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { RefreshRows(); }, Qt::QueuedConnection);
    UpdateStatusLine();
}

// ---- sorting and columns ----

void TFormEntityList::PlaceSortGlyph()
{
    QHeaderView* h = DGLista->header();
    // No sort (-1) and the row number column (0) show no arrow.
    const int c = m_SortColumnId > 0 ? m_Model->ColumnOfId(m_SortColumnId) : -1;
    h->setSortIndicatorShown(c >= 0);
    h->setSortIndicator(c, m_SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFormEntityList::SortByColumnId(int id)
{
    if (!m_List || id < 0 || id >= ColumnCount)
        return;
    // A second click on the same column turns the order round; a new column starts ascending. Two
    // clicks on column 3 sort by key 1 upwards, then downwards.
    if (id == m_SortColumnId)
        m_SortAscending = !m_SortAscending;
    else {
        m_SortColumnId = id;
        m_SortAscending = true;
    }
    // Key 0 belongs to the row number column, which follows the order and so cannot define one;
    // the list is left as it is.
    if (kSortKeys[id] != 0)
        m_List->SortByKey(m_SortAscending, kSortKeys[id]);
    PlaceSortGlyph();
    RefreshRows();
}

void TFormEntityList::CancelSort()
{
    if (!m_List)
        return;
    m_List->Rebuild(true);
    // Forgetting the column makes the next click on it start ascending again instead of reversing
    // the old direction.
    m_SortColumnId = -1;
    m_SortAscending = true;
    PlaceSortGlyph();
    RefreshRows();
}

void TFormEntityList::HideColumnById(int id)
{
    m_Columns->SetVisibleById(id, false);
    ApplyColumns();
}

bool TFormEntityList::InSortArea(int section, int x) const
{
    const QHeaderView* h = DGLista->header();
    // The section is -1 when the mouse is to the right of the last column.
    if (section < 0)
        return false;
    const int right = h->sectionViewportPosition(section) + h->sectionSize(section);
    // In a section from 0 to 90 the last 25 pixels, 65 to 89, sort; the rest of it drags or hides
    // the column.
    return x >= right - SortArea && x < right;
}

bool TFormEntityList::eventFilter(QObject* watched, QEvent* e)
{
    QHeaderView* h = DGLista->header();
    if (watched == h->viewport()) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick ||
            e->type() == QEvent::MouseMove) {
            const auto* me = static_cast<QMouseEvent*>(e);
            const int x = int(me->position().x());
            const int section = h->logicalIndexAt(x);
            const bool sortArea = InSortArea(section, x);
            if (e->type() == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
                const bool hand = sortArea && h->visualIndex(section) > 0;
                // Dragging is switched off before a button goes down over the sort area and on
                // again when the mouse leaves it. The first column on screen is left out and keeps
                // the arrow cursor.
                h->setSectionsMovable(!hand);
                h->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
            } else if (e->type() == QEvent::MouseButtonPress && sortArea) {
                SortByColumnId(m_Model->ColumnId(section));
                // The press stops here, so the header does not start a drag or a resize from the
                // same click.
                return true;
            } else if (e->type() == QEvent::MouseButtonDblClick && section >= 0 && !sortArea &&
                       h->visualIndex(section) > 0) {
                // A double click outside the sort area hides the column, except the first one on
                // screen.
                HideColumnById(m_Model->ColumnId(section));
                return true;
            }
        }
        // On release the header's widths are copied to the records by visible place. The event is
        // then passed on, because the header still has to end its own drag or resize.
        if (e->type() == QEvent::MouseButtonRelease)
            for (int n = 0; n < h->count(); ++n) {
                const int at = m_Columns->VisibleToIndex(n);
                if (at >= 0)
                    m_Columns->SetWidth(at, h->sectionSize(h->logicalIndex(n)));
            }
    }
    return TAttachableForm::eventFilter(watched, e);
}

void TFormEntityList::CustomizeGrid()
{
    if (!m_List || !m_Columns)
        return;
    TFormModificaListaFigureParams p;
    p.Columns = m_Columns.get();
    p.Kinds = m_Kinds;
    // A change of kinds refilters the list while the dialog is still open; the columns are rebuilt
    // only after OK.
    p.OnChange = [this] { Refilter(); };
    TFormModificaListaFigure dlg(this, p);
    if (dlg.exec() == QDialog::Accepted)
        ApplyColumns();
}

// ---- selection and commands ----

void TFormEntityList::EscapeCommand()
{
    // With the focus in another window the selection is left alone, and the grid is just brought
    // up to date.
    if (m_Document && isAncestorOf(QApplication::focusWidget()))
        m_Document->UnselectAll();
    RefreshRows();
}

void TFormEntityList::DeleteSelected()
{
    if (m_Document && !m_Document->IsSelectionEmpty())
        m_Document->DeleteSelection(nullptr);
    RefreshRows();
}

void TFormEntityList::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    TAttachableForm::UpdateCommandSets(enabled, checked);
    // The set may be null, in which case there is nothing to fill in beyond what the base did.
    if (!enabled)
        return;
    for (int32_t id : {400, 401, 1012, 2012, 2024, 2026, 2032, 2035})
        enabled->Add(id);
    AddListWindowCommandStates(enabled, this, m_Document);
    TMainWndLink* link = TMainWndLink::Instance();
    if (!link)
        return;
    // These four depend on the document, and the main window's rules decide; without the link they
    // are not added here.
    const std::pair<int32_t, bool> rules[] = {{2013, link->IsCmdEnabledVertexList(m_Document)},
                                              {2014, link->IsCmdEnabledInvertVertices(m_Document)},
                                              {2018, link->IsCmdEnabledGroup(m_Document)},
                                              {2019, link->IsCmdEnabledUngroup(m_Document)}};
    for (auto [id, on] : rules)
        if (on)
            enabled->Add(id);
}

bool TFormEntityList::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    switch (id) {
    case cmdEscape:
        // Escape is taken only when the focus is in this window; otherwise it passes to the base
        // class.
        if (!isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this)
            break;
        if (m_Document)
            m_Document->UnselectAll();
        RefreshRows();
        return true;
    case cmdProperties:
    case cmdProperties2:
        if (m_Document) {
            ShowEntityProperties(this, m_Document);
            RefreshRows();
        }
        // The command counts as handled even without a document, so it does not travel on to
        // another target.
        return true;
    case cmdDelete:
        DeleteSelected();
        return true;
    case cmdUngroup:
        return true;
    default:
        break;
    }
    return TAttachableForm::ExecuteCommand(path, id, parameter);
}

TFormEntityList* OpenEntityList(QWidget* mainForm, CB3DProject* project, CDocument* document)
{
    if (!document || !document->GetCadManager())
        return nullptr;
    // The token remembers the list window of this document. An open one is brought up instead of
    // making a second, which would compete for the same entity list.
    SPrjToken* token = project ? project->FindTokenByDocumentAndKind(document, TTokenType::ttEntityList) : nullptr;
    if (token)
        if (auto* open = qobject_cast<TFormEntityList*>(token->Window.data())) {
            token->ShowWindow();
            return open;
        }
    auto* form = new TFormEntityList(mainForm, TFormEntityListParams{document, 0, 0});
    // The token gets the window before ShowWindow is called on it; without a token the form is
    // shown directly.
    if (token)
        token->SetWindow(form);
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddMDIChild(form);
    if (token)
        token->ShowWindow();
    else
        form->show();
    // The form deletes itself when closed, so the caller must neither delete the result nor use it
    // after the window has gone.
    return form;
}
