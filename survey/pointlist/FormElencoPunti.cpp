/*
 * Shows the points of a drawing as a grid and keeps the two in step both ways. Cell texts, images
 * and colours are computed from the live point when a cell is painted, so a repaint is enough to
 * show new values. Edits pass through a protection check and become undo steps handed to the
 * document, while sorting acts on the document's point list. Grid selections are copied to the
 * drawing, and the drawing's changes are collected by callbacks and applied when the list's window
 * message arrives; the m_Updating and m_MirroringToDrawing flags stop one side's change from
 * echoing back. The form binds to the document's list on construction and releases it on
 * destruction, unless the document has gone first.
 */
#include "survey/pointlist/FormElencoPunti.h"

#include "CmdExecutors/CommandSet.h"
#include "app/core/LangSupport.h"
#include "dialogs/FormGetColor.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/B3DProject.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "document/VirtualListEntity.h"
#include "mainwindow/ListSelection.h"
#include "mainwindow/ListWindowCommands.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BulkSelection.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VTEditors.h"
#include "survey/pointlist/FormModificaElencoPunti.h"
#include "survey/pointlist/PointListModel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr uint32_t kEditFlags = 51;
const char16_t kEditName[] = u"Modifica proprietà";

// Ids of the window commands this form names in code. RegisterCommands ties the actions to them
// and ExecuteCommand switches on them; undo, redo and select-none have no case there and fall
// through to the base class. Other parts of the program send the same numbers, so they cannot be
// renumbered here alone.
enum : int32_t {
    cmdEscape = 400,
    cmdUndo = 2000,
    cmdRedo = 2001,
    cmdCut = 2002,
    cmdCopy = 2003,
    cmdPaste = 2004,
    cmdSelectAll = 2005,
    cmdSelectNone = 2006,
    cmdInvertSelection = 2007,
    cmdProperties = 2009,
    cmdProperties2 = 2010,
    cmdDelete = 2011,
    cmdInsert = 2033,
};

// The language table comes first and the built-in text is used only when it gives an empty string.
// The fallback is decoded as UTF-8, because the literals contain accented letters.
QString Msg(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// The grid's images, drawn once: field-book qualities, protection, flags and attributes.
QPixmap MakeImage(int index)
{
    const int s = TFormElencoPunti::ImageSize;
    QPixmap pm(s, s);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn; the
    // transparent ground lets the row's selection colour show around the shape.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2.5, 2.5, s - 5, s - 5);
    auto letter = [&](QColor back, const char* text) {
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(1, 1, s - 2, s - 2), 3, 3);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(s - 5);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::fromLatin1(text));
    };
    switch (index) {
    case 3: // known point (quality 3): a blue triangle
        p.setPen(QPen(QColor(0, 60, 160), 1));
        p.setBrush(QColor(60, 120, 230));
        p.drawPolygon(QPolygonF({QPointF(s / 2.0, 1.5), QPointF(s - 1.5, s - 2.0), QPointF(1.5, s - 2.0)}));
        break;
    case 4: // measured (quality 0): a green disc
        p.setPen(QPen(QColor(0, 110, 0), 1));
        p.setBrush(QColor(40, 180, 40));
        p.drawEllipse(r);
        break;
    case 5: // quality 2: an orange square
        p.setPen(QPen(QColor(160, 80, 0), 1));
        p.setBrush(QColor(250, 150, 30));
        p.drawRect(r);
        break;
    case 6: // quality 1: a yellow diamond
        p.setPen(QPen(QColor(150, 130, 0), 1));
        p.setBrush(QColor(240, 220, 40));
        p.drawPolygon(QPolygonF(
            {QPointF(s / 2.0, 1.5), QPointF(s - 1.5, s / 2.0), QPointF(s / 2.0, s - 1.5), QPointF(1.5, s / 2.0)}));
        break;
    case 7: // no field-book point, or no measures: a hollow grey circle
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        break;
    case 8: // protected: a red padlock
        p.setPen(QPen(QColor(150, 0, 0), 1.5));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn. Starting at
        // 0 it runs over the top and forms the shackle above the padlock's body.
        p.drawArc(QRectF(4.5, 1.5, s - 9, 9), 0, 180 * 16);
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(QRectF(3, 6.5, s - 6, s - 8));
        break;
    case 9:
        letter(QColor(120, 60, 170), "P");
        break;
    case 10:
        letter(QColor(0, 140, 150), "F");
        break;
    case 11:
        letter(QColor(230, 120, 0), "2");
        break;
    case 12:
        letter(QColor(60, 90, 160), "A");
        break;
    case 13:
        letter(QColor(30, 130, 90), "B");
        break;
    default:
        break;
    }
    return pm;
}

// Paints what the form's cells draw themselves around the text the model gives.
class TPointListDelegate : public QStyledItemDelegate {
public:
    explicit TPointListDelegate(TFormElencoPunti* form) : QStyledItemDelegate(form), m_Form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = o.text;
        // Text and icon are taken out of the option before the style draws it. Otherwise the style
        // would write the text at its usual place, and it would appear a second time under the
        // shifted one drawn below.
        o.text.clear();
        o.icon = QIcon();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);

        const int row = index.row();
        const int id = index.data(TPointListModel::ColumnIdRole).toInt();
        QRect content = option.rect.adjusted(2, 0, -2, 0);
        const int image = index.data(TPointListModel::ImageRole).toInt();
        if (image >= 0) {
            const QPixmap& pm = TFormElencoPunti::Image(image);
            const int top = content.top() + std::max(0, (content.height() - pm.height()) / 2);
            painter->drawPixmap(content.left(), top, pm);
            content.setLeft(content.left() + pm.width() + 3);
        }
        // The measuring call draws nothing; it may only move the left edge of content, which is
        // passed by reference. It has to come before the text is elided, as the width left for the
        // text depends on it.
        m_Form->PaintCell(painter, row, id, content, true);
        if (!text.isEmpty()) {
            // A colour given by the model wins even on a selected row, so the red or green of a
            // measured coordinate stays visible there. Without one the text takes the palette's
            // colour for selected or normal cells.
            const QVariant fg = index.data(Qt::ForegroundRole);
            const bool selected = option.state & QStyle::State_Selected;
            painter->setPen(fg.isValid() ? fg.value<QColor>()
                            : selected   ? option.palette.color(QPalette::HighlightedText)
                                         : option.palette.color(QPalette::Text));
            const int align = index.data(Qt::TextAlignmentRole).toInt();
            painter->drawText(content, align, option.fontMetrics.elidedText(text, Qt::ElideRight, content.width()));
        }
        // The drawing pass gets the full cell, not the content rectangle already narrowed by an
        // image or by the measuring pass, so its offsets count from the cell's own left edge.
        QRect cell = option.rect;
        m_Form->PaintCell(painter, row, id, cell, false);
    }

    // The width stays the one Qt works out from the content, which WidenColumnsToFit relies on;
    // only the height is replaced, so all rows are as tall as the in-place editors need.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_Form->RowHeight());
    }

private:
    TFormElencoPunti* m_Form;
};

// Only the point's own X, Y and Z count. The field-book coordinates pcFBX, pcFBY and pcFBZ are
// left out, so they get neither the mismatch colours nor the position-lock test.
bool IsCoordinateColumn(int id)
{
    return id == pcX || id == pcY || id == pcZ;
}
} // namespace

// ---- construction ----

TFormElencoPunti::TFormElencoPunti(QWidget* owner, const SFormElencoPuntiParams& params) : TAttachableForm(owner)
{
    setObjectName(QStringLiteral("form.ptlist"));
    setAttribute(Qt::WA_DeleteOnClose);
    // -1 means an automatic page jump, the "Auto" entry of the page menu. The saved choice
    // replaces it further down, before the actions are made.
    m_PageJump = -1;
    m_Document = params.Document;
    m_Kind = params.Kind;
    Q_ASSERT_X(m_Kind == 0, "FormElencoPunti", "m_Kind == 0");

    pnlTopControls = new QWidget(this);
    pnlTopControls->setObjectName(QStringLiteral("pnlTopControls"));
    auto* top = new QHBoxLayout(pnlTopControls);
    top->setContentsMargins(2, 2, 2, 2);
    btnLayers = new QPushButton(QStringLiteral("Layer..."), pnlTopControls);
    btnLayers->setObjectName(QStringLiteral("btnLayers"));
    top->addWidget(btnLayers);
    top->addStretch(1);
    connect(btnLayers, &QPushButton::clicked, this, [this] { ExecuteCommand(nullptr, 2032, 0); });

    vstPoints = new TVirtualTreeView(this);
    vstPoints->setObjectName(QStringLiteral("vstPoints"));
    vstPoints->setItemDelegate(new TPointListDelegate(this));
    vstPoints->header()->setSectionsMovable(true);
    vstPoints->header()->setSectionsClickable(true);
    vstPoints->header()->setSortIndicatorShown(false);
    vstPoints->header()->setStretchLastSection(false);
    vstPoints->header()->setMinimumSectionSize(PtListMinColumnWidth);
    vstPoints->SetEditDelay(200);
    vstPoints->setContextMenuPolicy(Qt::CustomContextMenu);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    // 200 pixels at the least, wider when the counts of a big job need it: cut digits would misstate them
    StatusPanel->setMinimumWidth(200);
    StatusBar->addWidget(StatusPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTopControls);
    layout->addWidget(vstPoints, 1);
    layout->addWidget(StatusBar);

    m_Model = new TPointListModel(this);
    // Changes are only noted here; RefreshRows applies them when WM_ENTITYLIST_CHANGED arrives. A
    // negative row means that anything may have changed, and from then on single rows are no
    // longer collected because the whole selection will be read again.
    m_Model->OnSelectionChanged = [this](int row) {
        if (m_MirroringToDrawing)
            return; // the grid made this change itself
        if (row < 0)
            m_SelectionAllDirty = true;
        else if (!m_SelectionAllDirty)
            m_SelectionRows.push_back(row);
    };
    // Clearing m_List and m_Document here is also what makes the destructor skip its release of
    // the list: when the document goes first, neither pointer may be used again.
    m_Model->OnListGone = [this] {
        // The document is closing: an open edit is dropped and nothing refers to it any more.
        if (vstPoints->IsEditing())
            vstPoints->CancelEditNode();
        m_List = nullptr;
        m_Document = nullptr;
        UpdateStatusLine();
    };
    vstPoints->setModel(m_Model);

    MeasureRowHeight();
    BuildColumns();
    BindList();
    setWindowIcon(QApplication::windowIcon());

    // grid events
    vstPoints->OnEditing = [this](int row, int column) { return CanEditCell(row, m_Model->ColumnId(column)); };
    vstPoints->OnCreateEditor = [this](int row, int column) { return CreateCellEditor(row, column); };
    vstPoints->OnNewText = [this](int row, int column, const QString& text) {
        ApplyNewText(row, m_Model->ColumnId(column), text);
    };
    vstPoints->OnEdited = [this](int row, int column, bool cancelled) { FinishEdit(row, column, cancelled); };
    vstPoints->OnKeyAction = [this](QKeyEvent* e) { return HandleKeyAction(e); };
    // QAbstractItemView::setModel installs a new selection model, so this connection has to be
    // made after it. Made earlier, it would hang on an object the view no longer uses and no
    // selection would reach the drawing.
    connect(vstPoints->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormElencoPunti::GridSelectionChanged);
    connect(vstPoints->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortByColumn(section, Qt::LeftButton); });
    connect(vstPoints->header(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { StoreColumnWidth(section, size); });
    connect(vstPoints->header(), &QHeaderView::sectionMoved, this, [this] {
        // the header is rebuilt from the table once its own move is over
        QMetaObject::invokeMethod(
            this, [this] { StoreColumnOrder(); }, Qt::QueuedConnection);
    });
    vstPoints->header()->viewport()->installEventFilter(this);
    connect(vstPoints, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_Popup->popup(vstPoints->viewport()->mapToGlobal(pos)); });

    m_PageJump = LoadTreePageRowDelta(PtListKeyOptionsPath());
    // The order matters: RegisterCommands and ApplyTexts use the action pointers and the page menu
    // that CreateActions makes, and the first activation enables one of those actions.
    CreateActions();
    RegisterCommands();
    ApplyTexts();
    RunFirstActivateOnce();
    RefreshRows();
}

TFormElencoPunti::~TFormElencoPunti()
{
    // Set before anything else, so that selection changes and messages caused by the teardown
    // itself no longer touch the drawing or the grid.
    m_Destroying = true;
    if (vstPoints->IsEditing())
        vstPoints->CancelEditNode();
    if (m_LayoutDirty)
        SaveLayout();
    UnregisterAllCmdComps(this);
    // The model lets go of the list, and the list of its two windows, before the document frees
    // it. Freed first, the list would still be referred to from here.
    m_Model->SetList(nullptr);
    if (m_List) {
        m_List->SetOwnerWindow(nullptr);
        m_List->SetListWindow(nullptr);
    }
    if (m_Document)
        m_Document->FreePointList();
    m_List = nullptr;
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->RemoveMDIChild(this, true);
}

// Hides the panel holding the layer button. The button stays connected to command 2032, and
// UpdateCommandSets goes on offering that command, so it does not depend on the panel being
// visible.
void TFormElencoPunti::OnFirstActivate()
{
    TAttachableForm::OnFirstActivate();
    pnlTopControls->hide();
    if (ActionPersonalizzaGriglia)
        ActionPersonalizzaGriglia->setEnabled(true);
}

// The two widgets are never shown; they are only asked for their size hints in the grid's font.
// The sample text mixes tall and descending characters. With hints of 24 for the combo and 22 for
// the edit box, the row is max(24, 23) = 24 pixels high.
void TFormElencoPunti::MeasureRowHeight()
{
    // The row fits the in-place editors: the taller of a combo box and an edit box (plus one).
    QComboBox combo;
    QLineEdit edit;
    combo.setFont(vstPoints->font());
    edit.setFont(vstPoints->font());
    combo.addItem(QStringLiteral("|^g§"));
    edit.setText(QStringLiteral("|^g§"));
    m_RowHeight = std::max(combo.sizeHint().height(), edit.sizeHint().height() + 1);
}

// Does nothing without a document or a list, leaving an empty grid that the other methods accept
// because they test m_List. The windows registered with the list here are taken back in the
// destructor.
void TFormElencoPunti::BindList()
{
    if (!m_Document)
        return;
    m_List = m_Document->GetPointList();
    if (!m_List)
        return;
    m_Model->SetList(m_List);
    ReloadPoints();
    m_List->SetListWindow(vstPoints);
    m_List->SetOwnerWindow(this);
    UpdateStatusLine();
}

void TFormElencoPunti::ReloadPoints()
{
    if (!m_List)
        return;
    // The old filter is cleared first, so that repeated calls do not pile up entries, and the
    // point filter is in place before Reload gathers the entities.
    m_List->ClearTypeFilter();
    m_List->AddTypeFilter(int32_t(ECadObjType::Point), 0);
    m_List->Reload();
    RefreshRows();
}

void TFormElencoPunti::ApplyTexts()
{
    setWindowTitle(Msg(98000, "Elenco punti"));
    ActionCadOrder->setText(Msg(98001, "Annulla ordinamento"));
    ActionCadOrder->setToolTip(Msg(98001, "Annulla ordinamento"));
    ActionDEL->setText(Msg(98002, "Elimina"));
    ActionEnter->setText(Msg(98003, "Proprietà"));
    ActionINS->setText(Msg(98005, "Nuovo punto"));
    ActionPersonalizzaGriglia->setText(Msg(98006, "Personalizza griglia..."));
    ActionSelStart->setText(Msg(98007, "Inizio selezione"));
    ActionSelEnd->setText(Msg(98008, "Fine selezione"));
    m_PageMenu->setTitle(Msg(98009, "Salto pagina"));
    btnLayers->setText(Msg(98023, "Layer..."));
    // The edit actions take the main window's hints and shortcuts for them.
    const std::pair<QAction*, const char*> shared[] = {{ActionUndo, "ActionUndo"},
                                                       {ActionRedo, "ActionRedo"},
                                                       {ActionSelectAll, "ActionSelectAll"},
                                                       {ActionUnselectAll, "ActionUnselectAll"},
                                                       {ActionInvertSelection, "ActionInvertSelection"}};
    TMainWndLink* link = TMainWndLink::Instance();
    for (auto [action, name] : shared) {
        // Without a main window, or when it has no action of that name, the action keeps the text
        // and shortcut given by CreateActions.
        QAction* main = link ? link->FindAction(QString::fromLatin1(name)) : nullptr;
        if (!main)
            continue;
        action->setText(main->text());
        action->setToolTip(main->toolTip());
        action->setShortcut(main->shortcut());
    }
    // Inside the main window, its own actions hold these keys and hand their commands to the
    // active window, this list among them: here the keys are shown in the menu only, as two
    // actions on one key would make Qt run neither.
    if (link)
        for (QAction* action : {ActionEnter, ActionDEL, ActionUndo, ActionRedo, ActionSelectAll, ActionUnselectAll,
                                ActionInvertSelection})
            action->setShortcutContext(Qt::WidgetShortcut);
}

void TFormElencoPunti::CreateActions()
{
    // Adding the action to the form is what lets its shortcut fire, since Qt looks for it on the
    // widgets an action belongs to. The context includes child widgets because the keyboard focus
    // is normally in the grid and not on the form itself.
    auto make = [this](const char* name, const char* text, QKeySequence key, auto slot) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    ActionEnter = make("ActionEnter", "Proprietà", QKeySequence(Qt::Key_Return), [this] { ShowProperties(); });
    ActionDEL = make("ActionDEL", "Elimina", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
    ActionINS = make("ActionINS", "Nuovo punto", QKeySequence(Qt::Key_Insert), [this] { InsertNewPoint(); });
    ActionUndo = make("ActionUndo", "Annulla", QKeySequence(), [this] { ExecuteCommand(nullptr, cmdUndo, 0); });
    ActionRedo = make("ActionRedo", "Ripeti", QKeySequence(), [this] { ExecuteCommand(nullptr, cmdRedo, 0); });
    ActionSelectAll = make("ActionSelectAll", "Seleziona tutto", QKeySequence(Qt::CTRL | Qt::Key_A),
                           [this] { ExecuteCommand(nullptr, cmdSelectAll, 0); });
    ActionUnselectAll = make("ActionUnselectAll", "Deseleziona tutto", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                             [this] { ExecuteCommand(nullptr, cmdSelectNone, 0); });
    ActionInvertSelection = make("ActionInvertSelection", "Inverti selezione", QKeySequence(),
                                 [this] { ExecuteCommand(nullptr, cmdInvertSelection, 0); });
    ActionSelStart = make("ActionSelStart", "Inizio selezione", QKeySequence(Qt::CTRL | Qt::Key_1),
                          [this] { MarkSelectionStart(); });
    ActionSelEnd =
        make("ActionSelEnd", "Fine selezione", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { MarkSelectionEnd(); });
    ActionCadOrder = make("ActionCadOrder", "Annulla ordinamento", QKeySequence(), [this] { CancelSort(); });
    ActionPersonalizzaGriglia =
        make("ActionPersonalizzaGriglia", "Personalizza griglia...", QKeySequence(), [this] { CustomizeGrid(); });

    m_Popup = new QMenu(this);
    m_Popup->setObjectName(QStringLiteral("PopupMenu"));
    m_Popup->addAction(ActionPersonalizzaGriglia);
    m_PageMenu = m_Popup->addMenu(QStringLiteral("Salto pagina"));
    m_PageMenu->setObjectName(QStringLiteral("mnuSaltoPagina"));
    auto* group = new QActionGroup(m_PageMenu);
    // Each entry carries its row count as data, which PopupAboutToShow compares with m_PageJump to
    // set the check mark. Auto, with -1, must stay first: the fallback there checks the first
    // entry.
    for (int rows : {-1, 5, 10, 15, 20, 25, 50, 100}) {
        QAction* a = m_PageMenu->addAction(rows < 0 ? QStringLiteral("Auto") : QString::number(rows));
        a->setCheckable(true);
        a->setData(rows);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, rows] { SetPageJump(rows); });
    }
    m_Popup->addSeparator();
    for (QAction* a : {ActionUndo, ActionRedo, ActionDEL, ActionSelectAll, ActionUnselectAll, ActionInvertSelection,
                       ActionSelStart, ActionSelEnd, ActionEnter, ActionCadOrder})
        m_Popup->addAction(a);
    connect(m_Popup, &QMenu::aboutToShow, this, &TFormElencoPunti::PopupAboutToShow);
}

// Ties each action to its command id under this form as owner. The destructor removes the ties in
// one call with the same owner, so a new entry here needs no clean-up of its own.
void TFormElencoPunti::RegisterCommands()
{
    const std::pair<QAction*, int32_t> commands[] = {{ActionEnter, cmdProperties},
                                                     {ActionDEL, cmdDelete},
                                                     {ActionINS, cmdInsert},
                                                     {ActionUndo, cmdUndo},
                                                     {ActionRedo, cmdRedo},
                                                     {ActionSelectAll, cmdSelectAll},
                                                     {ActionUnselectAll, cmdSelectNone},
                                                     {ActionInvertSelection, cmdInvertSelection}};
    for (auto [action, id] : commands)
        RegisterCmdComp(action, id, this, GetCommandName(id));
}

void TFormElencoPunti::PopupAboutToShow()
{
    bool found = false;
    for (QAction* a : m_PageMenu->actions())
        if (a->data().toInt() == m_PageJump) {
            a->setChecked(true);
            found = true;
        }
    // A saved jump that is not on the menu falls back to Auto. With 30 stored, for example, no
    // entry matches, so m_PageJump becomes -1 and the first entry is checked; the stored setting
    // itself is not rewritten here.
    if (!found) {
        m_PageJump = -1;
        m_PageMenu->actions().first()->setChecked(true);
    }
    const bool focused = vstPoints->FocusedRow() >= 0;
    ActionSelStart->setEnabled(focused);
    // The end of a range needs a start. RefreshRows sets the mark to -1, so this entry is disabled
    // again after each refresh.
    ActionSelEnd->setEnabled(focused && m_SelStartMark >= 0);
}

void TFormElencoPunti::SetPageJump(int rows)
{
    m_PageJump = rows;
    SaveTreePageRowDelta(PtListKeyOptionsPath(), rows);
}

// ---- columns and layout ----

const std::vector<int>& TFormElencoPunti::VisibleColumnIds() const
{
    return m_Model->Columns();
}

// Reads the layout from disk into the shared header table and builds the model's columns from its
// visible entries, in table order. Since it reads from disk each time, a change made in the table
// has to be saved before this is called or the load can replace it.
void TFormElencoPunti::BuildColumns()
{
    // Resizing a section signals at once, and StoreColumnWidth ignores those signals while this
    // flag is set. Without it, loading a layout would count as the user's own resizing and mark
    // the layout dirty.
    m_Updating = true;
    TPtListHeaderTable& table = PtListHeaders();
    LoadPtListLayout(table, PtListLayoutPath());
    std::vector<int> ids;
    for (const SPtListHeader& h : table)
        if (h.Visible)
            ids.push_back(h.Id);
    QHeaderView* header = vstPoints->header();
    // the header's own moves are undone: the model's columns are in the table's order
    for (int logical = 0; logical < header->count(); ++logical)
        if (header->visualIndex(logical) != logical)
            header->moveSection(header->visualIndex(logical), logical);
    m_Model->SetColumns(ids);
    for (int c = 0; c < int(ids.size()); ++c) {
        const SPtListHeader& h = table[size_t(FindPtListHeader(table, ids[size_t(c)]))];
        header->resizeSection(c, h.Width);
    }
    m_Updating = false;
}

// Only widens, never narrows, so a width the user chose larger than the content is kept. The
// resize signals run through StoreColumnWidth, which is how the new widths reach the layout.
void TFormElencoPunti::WidenColumnsToFit()
{
    QHeaderView* header = vstPoints->header();
    for (int c = 0; c < header->count(); ++c)
        if (const int need = vstPoints->sizeHintForColumn(c); need > header->sectionSize(c))
            header->resizeSection(c, need); // kept in the layout as a width the user set
}

void TFormElencoPunti::SaveLayout()
{
    SavePtListLayout(PtListHeaders(), PtListLayoutPath());
    m_LayoutDirty = false;
}

// Records a width in the table and leaves the saving for later. Anything below the minimum is
// raised to it, and a column that has no entry in the table is ignored.
void TFormElencoPunti::StoreColumnWidth(int column, int width)
{
    if (m_Updating)
        return;
    const int id = m_Model->ColumnId(column);
    TPtListHeaderTable& table = PtListHeaders();
    const int at = FindPtListHeader(table, id);
    if (at < 0)
        return;
    table[size_t(at)].Width = std::max(width, PtListMinColumnWidth);
    // saved when the resize ends (the mouse lets the header go), not at every move
    m_LayoutDirty = true;
}

// Runs from the event loop after the user has dragged a header. It turns the header's visual order
// into positions in the table, saves them, puts the header back to its plain order and lets
// BuildColumns recreate the columns in the new sequence.
void TFormElencoPunti::StoreColumnOrder()
{
    if (m_Updating)
        return;
    QHeaderView* header = vstPoints->header();
    TPtListHeaderTable& table = PtListHeaders();
    // The visible entries take the header's order; the hidden ones keep theirs, after them.
    int position = 0;
    // Visible columns are numbered from 0 in the order they appear on screen. If A, B, C are
    // shown, D is hidden and C is dragged to the front, the positions become C 0, A 1, B 2 and
    // then D 3.
    for (int v = 0; v < header->count(); ++v) {
        const int at = FindPtListHeader(table, m_Model->ColumnId(header->logicalIndex(v)));
        if (at >= 0)
            table[size_t(at)].Position = position++;
    }
    for (SPtListHeader& h : table)
        if (!h.Visible)
            h.Position = position++;
    // BuildColumns takes the columns in table order and loads the file again, so the table is
    // first sorted by the new positions and then saved; only after that may the columns be
    // rebuilt.
    SortPtListHeadersByPosition(table);
    SaveLayout();
    // the header's order becomes the model's
    m_Updating = true;
    // Here v is a logical index: each section returns to the place with its own number. The new
    // order is from now on carried by the model's column list, and keeping the header's moves as
    // well would apply it twice.
    for (int v = 0; v < header->count(); ++v)
        header->moveSection(header->visualIndex(v), v);
    m_Updating = false;
    BuildColumns();
    RefreshRows();
}

// Saves the layout once, when the mouse button is released over the header, instead of at each
// step of a resize. The event is still passed on, so the header handles the release as usual.
bool TFormElencoPunti::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == vstPoints->header()->viewport() && e->type() == QEvent::MouseButtonRelease && m_LayoutDirty)
        SaveLayout();
    return TAttachableForm::eventFilter(watched, e);
}

// The dialog works directly on the shared header table. OK sorts and saves it; after Cancel
// nothing is saved, and BuildColumns loads the stored layout again. An open edit is cancelled
// first, since its column may disappear.
void TFormElencoPunti::CustomizeGrid()
{
    if (vstPoints->IsEditing())
        vstPoints->CancelEditNode();
    TPtListHeaderTable& table = PtListHeaders();
    TFormModificaElencoPunti chooser(this, table.data(), PtListColumnCount);
    if (chooser.exec() == QDialog::Accepted) {
        SortPtListHeadersByPosition(table);
        SaveLayout();
    }
    BuildColumns();
    RefreshRows();
}

// ---- cells ----

const QPixmap& TFormElencoPunti::Image(int index)
{
    // The images are made at the first call and kept. They cannot be built during static
    // initialisation, because a QPixmap needs the running GUI application. An index outside 0 to
    // 13 gives an empty pixmap, and 0 to 2 are plain transparent ones.
    static std::vector<QPixmap> images = [] {
        std::vector<QPixmap> v;
        for (int i = 0; i <= 13; ++i)
            v.push_back(MakeImage(i));
        return v;
    }();
    static const QPixmap none;
    return index >= 0 && index < int(images.size()) ? images[size_t(index)] : none;
}

// The one way from a row to its point; callers must expect null. While m_Updating is set it gives
// null for all rows, so cells painted while columns or rows are being changed stay empty instead
// of reading rows that are out of step.
CEntityPoint* TFormElencoPunti::PointOfRow(int row) const
{
    if (m_Updating || !m_Document || !m_Document->GetCadManager() || !m_List)
        return nullptr;
    return m_Model->PointAt(row);
}

// Collects what the cells need from the field-book point linked to a drawing point. For a null
// point, or one with no field-book point, the result keeps its initial values and Present stays
// unset, so callers test Present before using the rest.
SPtListFieldBook TFormElencoPunti::ReadFieldBook(const CEntityPoint* p)
{
    SPtListFieldBook fb;
    TSmartRef<IFBPoint> f = p ? FindFieldBookPoint(uint32_t(p->GetFieldBookUID())) : TSmartRef<IFBPoint>();
    if (!f)
        return fb;
    fb.Present = true;
    fb.Quality = f->GetQuality();
    fb.Measures = f->GetMeasureCount();
    fb.Flags = f->GetFlagWord();
    fb.Mismatch = f->GetMismatch();
    fb.Integers[0] = f->GetListInteger(0);
    fb.Integers[1] = f->GetListInteger(1);
    f->GetFieldBookXYZ(&fb.E, &fb.N, &fb.Z);
    return fb;
}

// Gives the text of a cell, worked out afresh at each call. ApplyNewText compares a typed text
// with this one to see whether anything changed, so the text shown and the text an edit starts
// from have to agree.
QString TFormElencoPunti::CellText(int row, int id) const
{
    const CEntityPoint* p = PointOfRow(row);
    if (!p || id < 0)
        return {};
    switch (id) {
    case pcRow:
        return QString::number(row + 1);
    case pcCode:
        return p->GetCode();
    case pcName:
        return p->GetName();
    case pcX:
        // The second argument chooses the number format: 5, 6 and 7 for X, Y and Z. ApplyNewText
        // reads the typed text back with the same numbers, and the field-book coordinates below
        // use them too; change them together.
        return _Double2StrW(p->GetX(), 5);
    case pcY:
        return _Double2StrW(p->GetY(), 6);
    case pcZ:
        return _Double2StrW(p->GetZ(), 7);
    case pcQuality: {
        const SPtListFieldBook fb = ReadFieldBook(p);
        if (!fb.Present)
            return LoadLangString(21812);
        switch (fb.Quality) {
        case 0:
            // A point of quality 0 that has no measures is given the same text as a point without
            // any field-book data; CellImage makes the same distinction for the image.
            return LoadLangString(fb.Measures > 0 ? 21807 : 21812);
        case 1:
            return LoadLangString(21808);
        case 2:
            return LoadLangString(21809);
        case 3:
            return LoadLangString(21810);
        default:
            return LoadLangString(21811);
        }
    }
    case pcSymbol:
        return p->GetSymbol() ? p->GetSymbol()->GetName() : QString();
    case pcColour: {
        const tagCOLORSTRUCT c = p->GetColor();
        CGCadPalette& pal = m_Document->GetCadManager()->GetPalette();
        // A palette colour shows its name and a by-layer colour a fixed text. Any other kind is
        // written as its three components, so red 255, green 128, blue 0 reads "255,128,0".
        if (c.kind == gcCOLOR_PALETTE)
            return pal.GetVisualColorName(c.value[0]);
        if (c.kind == gcCOLOR_BYLAYER)
            return LoadLangString(21813);
        return QStringLiteral("%1,%2,%3").arg(c.value[0]).arg(c.value[1]).arg(c.value[2]);
    }
    case pcLayer:
        return p->GetLayer() ? p->GetLayer()->GetName() : QString();
    case pcPCode:
        return p->GetPCodeValue();
    case pcFB900:
    case pcFB1000: {
        const SPtListFieldBook fb = ReadFieldBook(p);
        return fb.Present ? QString::number(fb.Integers[id == pcFB900 ? 0 : 1]) : QString();
    }
    case pcFBX:
    case pcFBY:
    case pcFBZ: {
        const SPtListFieldBook fb = ReadFieldBook(p);
        if (!fb.Present)
            return {};
        return id == pcFBX ? _Double2StrW(fb.E, 5) : id == pcFBY ? _Double2StrW(fb.N, 6) : _Double2StrW(fb.Z, 7);
    }
    default:
        return {};
    }
}

// Gives the number of the image to draw at the left of the cell, or -1 for none. In the row-number
// column any one of the three protections is enough for the padlock; the quality column turns the
// field-book quality into images 3 to 7.
int TFormElencoPunti::CellImage(int row, int id) const
{
    const CEntityPoint* p = PointOfRow(row);
    if (!p)
        return -1;
    if (id == pcRow)
        return p->IsNoDelete() || p->IsPositionLocked() || p->IsNoChange() ? 8 : -1;
    if (id != pcQuality)
        return -1;
    const SPtListFieldBook fb = ReadFieldBook(p);
    if (!fb.Present)
        return 7;
    switch (fb.Quality) {
    case 0:
        return fb.Measures > 0 ? 4 : 7;
    case 1:
        return 6;
    case 2:
        return 5;
    case 3:
        return 3;
    default:
        return -1;
    }
}

// Colours X, Y and Z only for points measured at least twice, as a single measure has nothing to
// be compared with: red when the field book reports a mismatch, green otherwise. In the other
// cases the colour returned is invalid, meaning none.
QColor TFormElencoPunti::CellFontColor(int row, int id) const
{
    if (!IsCoordinateColumn(id))
        return {};
    const CEntityPoint* p = PointOfRow(row);
    if (!p)
        return {};
    const SPtListFieldBook fb = ReadFieldBook(p);
    if (!fb.Present || fb.Measures <= 1)
        return {};
    return fb.Mismatch ? QColor(Qt::red) : QColor(0, 160, 0);
}

// With measure set it only moves rect's left edge to make room for the drawing; without it, it
// paints. The two passes of a column have to agree on the space taken, or the text would run over
// the picture. The icon column has no text, so its measuring pass does nothing.
void TFormElencoPunti::PaintCell(QPainter* painter, int row, int id, QRect& rect, bool measure) const
{
    const CEntityPoint* p = PointOfRow(row);
    if (!p || !painter)
        return;
    switch (id) {
    case pcIcons: {
        if (measure)
            return;
        const int slot = ImageSize + 2;
        const int top = rect.top() + std::max(0, (rect.height() - ImageSize) / 2);
        int x = rect.left();
        auto put = [&](int image) {
            painter->drawPixmap(x, top, Image(image));
            x += slot;
        };
        const SPtListFieldBook fb = ReadFieldBook(p);
        // The hollow circle appears without a field-book point, and for qualities other than 2
        // that have no measures or no flag within the mask. With measures, flags 0x40 lie outside
        // the mask and give the circle; 0x10 lies inside it but is neither 0x1 nor 0x2, so none of
        // the three is drawn; 0x3 gives both letters.
        if (!fb.Present || (fb.Quality != 2 && fb.Measures == 0) ||
            (fb.Quality != 2 && fb.Measures > 0 && !(fb.Flags & 0x1000113Fu))) {
            put(7);
        } else if (fb.Quality != 2) {
            if (fb.Flags & 0x1)
                put(9);
            if (fb.Flags & 0x2)
                put(10);
        }
        if (fb.Present && fb.Quality == 2)
            put(11);
        // The lookup may give null for a point without attributes. A database that is returned has
        // to be released after use, so an early exit added inside this block would have to release
        // it too.
        if (CAttributesDB* db = const_cast<CEntityPoint*>(p)->GetAttributesDB(false)) {
            if (db->HasAnyAttributeOfThisClass(gcENTITYATTRIBUTECLASS(0)))
                put(12);
            if (db->HasAnyAttributeOfThisClass(gcENTITYATTRIBUTECLASS(1)))
                put(13);
            db->__Release();
        }
        return;
    }
    case pcSymbol: {
        const QRect inner = rect.adjusted(2, 2, -2, -2);
        // The space is the symbol's side plus 7. For a rectangle 20 pixels high the inner one has
        // 16, the side is 16 - 2 = 14 and the text moves 21 to the right; DrawPointSymbol works
        // out the same 14 from the inner rectangle.
        if (measure)
            rect.setLeft(rect.left() + (std::abs(inner.height()) - 2) + 7);
        else
            DrawPointSymbol(painter, inner, p->GetSymbol());
        return;
    }
    case pcColour: {
        if (measure) {
            rect.setLeft(rect.left() + 35);
            return;
        }
        // The swatch covers pixels 3 to 32 from the cell's left edge, both included, which makes
        // 30. The 35 pixels reserved in the measuring pass keep the text clear of it.
        const QRect swatch(QPoint(rect.left() + 3, rect.top() + 3), QPoint(rect.left() + 32, rect.bottom() - 3));
        const tagCOLORSTRUCT c = p->GetColor();
        painter->save();
        // A by-layer colour leaves the swatch as an empty frame, which sets it apart from a colour
        // given to the point itself.
        if (c.kind != gcCOLOR_BYLAYER) {
            const QRgb rgb = m_Document->GetCadManager()->GetPalette().ToRgb(c);
            painter->fillRect(swatch.adjusted(1, 1, -1, -1), QColor(rgb));
        }
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    default:
        return;
    }
}

// Returns the side of the square even when there is nothing to draw, for instance for a null
// symbol. The drop-down list places its text by this value, so names stay aligned whether or not
// an entry has a symbol. The painter's current pen gives the colour.
int TFormElencoPunti::DrawPointSymbol(QPainter* painter, const QRect& rect, const CPointSymbol* symbol) const
{
    const int side = std::abs(rect.height()) - 2;
    if (!symbol || !painter || !m_Document || !m_Document->GetCadManager() || side <= 0)
        return side;
    // The engine's own symbol painting, at the size of the cell's square.
    const QPointF centre(rect.left() + side * 0.5 + 1, rect.top() + side * 0.5 + 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    CCadPainter::DrawPointSymbol(*painter, symbol, centre, side, painter->pen().color().rgb());
    painter->restore();
    return side;
}

// ---- rows, selection and status ----

QString TFormElencoPunti::StatusText() const
{
    if (!m_List)
        return {};
    return LoadLangMessage(HInstance, 816, m_List->GetCount(), m_List->GetSelCount());
}

void TFormElencoPunti::UpdateStatusLine()
{
    StatusPanel->setText(StatusText());
}

// Chooses the column that carries the sort arrow, or -1 when nothing is sorted. The sorted column
// gets it if it is visible together with the row-number and icon columns; otherwise the arrow goes
// to the code, then the name, then the first column.
int TFormElencoPunti::SortGlyphColumn() const
{
    if (m_SortColumnId < 0)
        return -1;
    const int sorted = m_Model->ColumnOfId(m_SortColumnId);
    if (sorted >= 0 && m_Model->ColumnOfId(pcRow) >= 0 && m_Model->ColumnOfId(pcIcons) >= 0)
        return sorted;
    if (const int c = m_Model->ColumnOfId(pcCode); c >= 0)
        return c;
    if (const int c = m_Model->ColumnOfId(pcName); c >= 0)
        return c;
    return m_Model->columnCount() > 0 ? 0 : -1;
}

void TFormElencoPunti::PlaceSortGlyph()
{
    const int c = SortGlyphColumn();
    QHeaderView* h = vstPoints->header();
    h->setSortIndicatorShown(c >= 0);
    h->setSortIndicator(c, m_SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Brings the grid's selection in line with the drawing, for one row or, with -1, for the whole
// list. If the last bulk selection left its runs of selected rows, they are handed over so that
// the rows need not be examined one by one.
void TFormElencoPunti::SyncSelection(int row)
{
    if (m_List)
        SyncGridSelection(vstPoints->selectionModel(), m_Model, row, m_RunsKnown ? &m_KnownRuns : nullptr);
}

// Brings the grid up to date with the list: sort arrow, selection and status line. During an edit
// it only leaves a note in m_RefreshPending, which FinishEdit picks up, so that the editor is not
// disturbed.
void TFormElencoPunti::RefreshRows()
{
    if (vstPoints->IsEditing()) {
        m_RefreshPending = true;
        return;
    }
    // While this is set GridSelectionChanged returns at once. The selection being copied from the
    // drawing would otherwise be sent straight back to it.
    m_Updating = true;
    PlaceSortGlyph();
    // The mark is a row number, and after a reload or a sort the same number may belong to another
    // point, so it is dropped.
    m_SelStartMark = -1;
    // From 1 to 64 noted rows are synchronised one by one; more than that, or a change of unknown
    // extent, costs one pass over everything. With 3 changed rows there are three small calls,
    // with 65 a single full one. An empty note also leads to the full pass, for callers that have
    // just reloaded or sorted.
    if (m_SelectionAllDirty || m_SelectionRows.size() > 64) {
        SyncSelection(-1);
    } else if (!m_SelectionRows.empty()) {
        for (int row : m_SelectionRows)
            SyncSelection(row);
    } else {
        SyncSelection(-1);
    }
    m_SelectionAllDirty = false;
    m_SelectionRows.clear();
    m_Updating = false;
    UpdateStatusLine();
}

bool TFormElencoPunti::HandleMessage(TMessage& msg)
{
    if (msg.Msg == WM_ENTITYLIST_CHANGED) {
        if (m_MirroringToDrawing || m_Destroying) {
            // the grid is where this selection came from
            m_SelectionAllDirty = false;
            // The grid already shows this selection, so the noted rows are dropped. Left in place
            // they would make the next message refresh the rows for nothing, and lose the
            // selection mark with it.
            m_SelectionRows.clear();
        } else if (vstPoints->IsEditing()) {
            m_RefreshPending = true;
        } else if (m_SelectionAllDirty || !m_SelectionRows.empty()) {
            RefreshRows();
        }
        // The cells are computed when painted: an undo, a redo or a command of the drawing may
        // have moved or changed points without telling which, and the rows on screen show them.
        if (!m_Destroying)
            vstPoints->viewport()->update();
        UpdateStatusLine();
        return true;
    }
    if (msg.Msg == WM_DOCUMENT_CHANGED) {
        // Units, decimals or colours changed: the cells are written when painted, so painting
        // them again shows the new ones, in columns wide enough for them.
        if (!m_Destroying) {
            WidenColumnsToFit();
            vstPoints->viewport()->update();
        }
        UpdateStatusLine();
        return true;
    }
    return TAttachableForm::HandleMessage(msg);
}

// Copies a selection made in the grid to the drawing. It stays out when the change came from the
// program: during a refresh, while the model is changing, or during the teardown.
void TFormElencoPunti::GridSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_Updating || m_Destroying || !m_List || !m_Document || m_Model->IsChanging())
        return;
    CCadManager* m = m_Document->GetCadManager();
    if (!m)
        return;
    // Set before the lock and cleared only after the unlock, because the notice of the change may
    // be sent while unlocking. HandleMessage and OnSelectionChanged recognise the grid's own
    // change by this flag.
    m_MirroringToDrawing = true;
    m->LockUpdate();
    // A row that spans several columns may arrive as more than one range; taking only ranges that
    // begin at column 0 handles each row once.
    for (const QItemSelectionRange& r : deselected)
        if (r.left() == 0)
            for (int row = r.top(); row <= r.bottom(); ++row)
                DeselectEntityOfRow(row);
    for (const QItemSelectionRange& r : selected)
        if (r.left() == 0)
            for (int row = r.top(); row <= r.bottom(); ++row)
                SelectEntityOfRow(row);
    m->UnlockUpdate();
    m_MirroringToDrawing = false;
    UpdateStatusLine();
}

void TFormElencoPunti::SelectEntityOfRow(int row)
{
    if (!m_Destroying)
        SelectEntityOfListRow(m_Document, m_List, row);
}

void TFormElencoPunti::DeselectEntityOfRow(int row)
{
    if (!m_Destroying)
        DeselectEntityOfListRow(m_Document, m_List, row);
}

void TFormElencoPunti::SelectAllListed()
{
    if (!m_Document || !m_Document->GetCadManager() || !m_List)
        return;
    CCadManager* m = m_Document->GetCadManager();
    // Asked before this method takes its own lock, so that the answer tells only whether a batch
    // of someone else's is open. BulkSelectListed uses it to decide whether the runs it collects
    // can be relied on.
    const bool alone = !m_List->InBatch();
    m->LockUpdate();
    // Clears the whole drawing's selection first, including entities that are not in this list, so
    // the result is made of listed points only. InvertListedSelection leaves such entities as they
    // are.
    m_Document->UnselectAll();
    BulkSelectListed(EBulkSelect::Select, alone);
    m->UnlockUpdate();
    // The runs serve only the notice sent while unlocking. Later changes would make them stale, so
    // from here on the grid reads the drawing again.
    m_RunsKnown = false;
}

void TFormElencoPunti::InvertListedSelection()
{
    if (!m_Document || !m_Document->GetCadManager() || !m_List)
        return;
    CCadManager* m = m_Document->GetCadManager();
    const bool alone = !m_List->InBatch();
    m->LockUpdate();
    BulkSelectListed(EBulkSelect::Invert, alone);
    m->UnlockUpdate();
    m_RunsKnown = false;
}

void TFormElencoPunti::BulkSelectListed(EBulkSelect how, bool alone)
{
    // One walk and one notice however many rows; the grid follows with the runs of rows the walk
    // left selected when the notice comes. Inside a batch of someone else's the rows may still
    // change before it ends (it may take rows out), and the grid then reads the drawing.
    const std::vector<CCadEntity*>& rows = m_List->Items();
    SelectEntities(m_Document->GetCadManager(), rows.data(), rows.size(), how, EPickMask::All,
                   m_Document->SelFilter().Switches[5], &m_KnownRuns);
    m_RunsKnown = alone;
}

// Begins a range at the focused row and drops the selection made so far. Without a focused row
// nothing changes, and an earlier mark is kept.
void TFormElencoPunti::MarkSelectionStart()
{
    const int row = vstPoints->FocusedRow();
    if (row < 0)
        return;
    vstPoints->selectionModel()->clearSelection();
    m_SelStartMark = row;
}

void TFormElencoPunti::MarkSelectionEnd()
{
    const int row = vstPoints->FocusedRow();
    if (row < 0 || m_SelStartMark < 0 || m_Model->columnCount() == 0)
        return;
    // The end may lie above the start. With the mark on row 7 and the focus on row 3, rows 3 to 7
    // are added to the selection and the mark moves to 3; a second end on row 10 then selects 3 to
    // 10.
    const int lo = std::min(row, m_SelStartMark), hi = std::max(row, m_SelStartMark);
    vstPoints->selectionModel()->select(
        QItemSelection(m_Model->index(lo, 0), m_Model->index(hi, m_Model->columnCount() - 1)),
        QItemSelectionModel::Select);
    m_SelStartMark = lo;
}

// Makes a point the only selected row and scrolls it to the middle. The refresh comes first, so
// the grid matches the list before the row is looked up; the selection is then made with
// m_Updating off and so reaches the drawing as well. A point the list does not hold leaves the
// selection alone.
void TFormElencoPunti::SelectPointRow(const CCadEntity* point)
{
    RefreshRows();
    if (!m_List || !point)
        return;
    const int row = m_List->IndexOf(point);
    if (row < 0 || row >= m_Model->rowCount() || m_Model->columnCount() == 0)
        return;
    QItemSelectionModel* sm = vstPoints->selectionModel();
    sm->clearSelection();
    const QModelIndex at = m_Model->index(row, std::max(0, vstPoints->FocusedColumn()));
    sm->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    vstPoints->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

// ---- editing ----

bool TFormElencoPunti::CanEditCell(int row, int id) const
{
    if (!PointOfRow(row))
        return false;
    switch (id) {
    case pcCode:
    case pcName:
    case pcX:
    case pcY:
    case pcZ:
    case pcQuality:
    case pcSymbol:
    case pcColour:
    case pcLayer:
    case pcPCode:
        return true;
    default:
        return false;
    }
}

// Tells the user why an edit is refused and returns true if it is. A point that may not be changed
// refuses all columns, while a locked position refuses only X, Y and Z, so its name or layer can
// still be edited.
bool TFormElencoPunti::RefusedByProtection(const CEntityPoint* p, int id) const
{
    const QString title = QGuiApplication::applicationDisplayName();
    if (p->IsNoChange()) {
        brvMsgBox(const_cast<TFormElencoPunti*>(this), LoadLangMessage(HInstance, 1400, p->GetCode()), title,
                  MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (p->IsPositionLocked() && IsCoordinateColumn(id)) {
        brvMsgBox(const_cast<TFormElencoPunti*>(this), LoadLangMessage(HInstance, 1401, p->GetCode()), title,
                  MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    return false;
}

// Takes over the group in every case: an empty one, or one with no document to go to, is deleted,
// and any other is handed to the document. Callers must not use the group afterwards.
void TFormElencoPunti::AddStep(TCommandPerformerGroup* group)
{
    if (group->GetCount() == 0 || !m_Document) {
        delete group;
        return;
    }
    m_Document->AddCommand(group);
}

bool TFormElencoPunti::ApplyNewText(int row, int id, const QString& text)
{
    CEntityPoint* p = PointOfRow(row);
    // The comparison comes before the protection test, so leaving a cell of a protected point
    // unchanged gives no message. An unchanged text also adds no undo step.
    if (!p || text == CellText(row, id) || RefusedByProtection(p, id))
        return false;
    CCadManager* m = m_Document->GetCadManager();
    auto* group = new TCommandPerformerGroup(kEditFlags, kEditName);
    switch (id) {
    case pcCode: {
        // Codes name points uniquely (look-ups, links and the project's load rely on it): an
        // empty code or one another point has is refused, as an import would never give it.
        if (!m->IsPointCodeFree(p, text)) {
            delete group;
            brvMsgBox(this,
                      text.trimmed().isEmpty() ? LoadLangString(PtListMsgNoCode)
                                               : LoadLangMessage(HInstance, PtListMsgCodeInUse, text),
                      QGuiApplication::applicationDisplayName(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        group->Add(MakeUndoPropertyString(m, gcPROP_CODE, p, text));
        break;
    }
    case pcName:
        group->Add(MakeUndoPropertyString(m, gcPROP_NAME, p, text));
        break;
    case pcX:
    case pcY:
    case pcZ: {
        const double v = _Str2DoubleW(text, id == pcX ? 5 : id == pcY ? 6 : 7);
        // A text that does not read as a usable coordinate changes nothing: written as it is,
        // it would put the undefined value (or a wild one) into the point.
        if (!std::isfinite(v) || IsUndefinedReal(v) || std::fabs(v) > 1e38) {
            delete group;
            brvMsgBox(this, LoadLangMessage(HInstance, PtListMsgBadCoordinate, text),
                      QGuiApplication::applicationDisplayName(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The property is found by its distance from X: pcY is one further than pcX and gives the
        // property after gcPROP_POINT_X. This needs both sets of constants to stay consecutive, in
        // the order X, Y, Z.
        group->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_X + (id - pcX), p, v));
        break;
    }
    case pcPCode:
        group->Add(MakeUndoPropertyString(m, gcPROP_FB_TYPOLOGY, p, text));
        break;
    default:
        delete group;
        return false;
    }
    // Read before AddStep, which may delete the group or give it away. The point's id is kept for
    // FinishEdit, which uses it to find the row again if the sorted column was edited.
    const bool added = group->GetCount() > 0;
    AddStep(group);
    m_LastChangedEuid = p->GetEUID();
    return added;
}

// Applies a choice from the quality, symbol or layer list. Branches that find nothing to set
// simply leave the group empty, and AddStep then discards it, so no empty undo step appears.
bool TFormElencoPunti::ApplyListChoice(int row, int id, int index, const QString& text)
{
    CEntityPoint* p = PointOfRow(row);
    if (!p || RefusedByProtection(p, id))
        return false;
    CCadManager* m = m_Document->GetCadManager();
    auto* group = new TCommandPerformerGroup(kEditFlags, kEditName);
    switch (id) {
    case pcQuality: {
        const SPtListFieldBook fb = ReadFieldBook(p);
        // Without measures the only item stands for no quality at all: nothing to set.
        if (!fb.Present || fb.Measures <= 0 || index < 0)
            break;
        // The index follows the order in which CreateCellEditor fills the list: item 0 stands for
        // quality 3 and item 1 for quality 0. Changing one order without the other would set the
        // wrong quality.
        const int32_t quality = index == 0 ? 3 : 0;
        SPropertyValue present;
        const int32_t now = p->GetProperty(gcPROP_FB_QUALITY, present) ? present.Int : fb.Quality;
        if (quality == 0 && now == 3) {
            // undoing the group puts the coordinates back after the quality
            group->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_X, p, p->GetX()));
            group->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_Y, p, p->GetY()));
            group->Add(MakeUndoPropertyDouble(m, gcPROP_POINT_Z, p, p->GetZ()));
        }
        group->Add(MakeUndoPropertyLong(m, gcPROP_FB_QUALITY, p, quality));
        break;
    }
    case pcSymbol: {
        CBaseEntity* s = m->GetObjectByName(text, EObjectList::PointSymbols);
        // The name and the index must lead to the same object. If they do not, for instance with
        // index -1 or because the objects changed while the list was open, nothing is set.
        if (s && s == m->GetObjectPtr(EObjectList::PointSymbols, index))
            group->Add(MakeUndoPropertyEUID(m, gcPROP_POINT_SYMBOL, p, s->GetEUID()));
        break;
    }
    case pcLayer: {
        CBaseEntity* l = m->GetObjectByName(text, EObjectList::Layers);
        if (l && l == m->GetObjectPtr(EObjectList::Layers, index))
            group->Add(MakeUndoPropertyEUID(m, gcPROP_LAYER, p, l->GetEUID()));
        break;
    }
    default:
        break;
    }
    const bool added = group->GetCount() > 0;
    AddStep(group);
    m_LastChangedEuid = p->GetEUID();
    return added;
}

// Sets the colour as a single undo step. Palette index 7, for example, becomes a palette colour
// with value 7, while index 0 makes the point take its layer's colour.
bool TFormElencoPunti::ApplyColourChoice(int row, int paletteIndex)
{
    CEntityPoint* p = PointOfRow(row);
    if (!p || RefusedByProtection(p, pcColour))
        return false;
    // The palette keeps 256 entries: an index is one byte, 0 meaning by layer.
    const tagCOLORSTRUCT c = paletteIndex == 0 ? tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER)
                                               : tagCOLORSTRUCT::Palette(uint8_t(paletteIndex & 0xFF));
    auto* group = new TCommandPerformerGroup(kEditFlags, kEditName);
    group->Add(MakeUndoPropertyColor(m_Document->GetCadManager(), gcPROP_COLOR, p, c));
    AddStep(group);
    m_LastChangedEuid = p->GetEUID();
    return true;
}

// Asks for a colour and changes paletteIndex only after OK. If ColourPicker is set it is called in
// place of the dialog and its answer is passed on unchanged, so the choice can be made without a
// window.
bool TFormElencoPunti::PickColour(int& paletteIndex)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return false;
    if (ColourPicker)
        return ColourPicker(&m->GetPalette(), paletteIndex);
    TFormGetColor dlg(this);
    dlg.SetPalette(&m->GetPalette());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    paletteIndex = dlg.GetColorIndex();
    return true;
}

// Chooses the editor for a cell: a drop-down list for quality, symbol and layer, a call to the
// colour dialog, or null for the grid's plain text editor. Lists report to ApplyListChoice and the
// colour to ApplyColourChoice, while typed text arrives through OnNewText.
IVTEditLink* TFormElencoPunti::CreateCellEditor(int row, int column)
{
    const int id = m_Model->ColumnId(column);
    CEntityPoint* p = PointOfRow(row);
    if (!p)
        return nullptr;
    CCadManager* m = m_Document->GetCadManager();
    auto applyChoice = [this, id](TVirtualTreeView*, VTEditorEndEdit_DropDownList_Params& e) {
        ApplyListChoice(e.Node, id, e.ItemIndex, e.Text);
    };
    switch (id) {
    case pcQuality: {
        const SPtListFieldBook fb = ReadFieldBook(p);
        // Without measures the list has a single entry that merely states this, and
        // ApplyListChoice sets nothing when it is chosen.
        if (!fb.Present || fb.Measures <= 0)
            return new TVTDropDownListEditor({LoadLangString(21812)}, 0, applyChoice);
        return new TVTDropDownListEditor({LoadLangString(21810), LoadLangString(21807)}, fb.Quality == 3 ? 0 : 1,
                                         applyChoice);
    }
    case pcSymbol: {
        QStringList names;
        int selected = -1;
        for (int i = 0, n = m->GetObjectCount(EObjectList::PointSymbols); i < n; ++i) {
            CBaseEntity* s = m->GetObjectPtr(EObjectList::PointSymbols, i);
            // A missing object still gets an empty entry. The position in the list has to equal
            // the object's index, because ApplyListChoice looks the object up by it; leaving
            // entries out would shift all those after it.
            names << (s ? s->GetName() : QString());
            if (s && s == p->GetSymbol())
                selected = i;
        }
        auto draw = [this, m](TVirtualTreeView*, VTEditorDrawItem_DropDownList_Params& d) {
            QPainter* c = d.Canvas;
            c->save();
            c->fillRect(d.Rect, d.Selected ? QApplication::palette().highlight() : QApplication::palette().base());
            c->setPen(d.Selected ? QApplication::palette().color(QPalette::HighlightedText)
                                 : QApplication::palette().color(QPalette::Text));
            const auto* s = static_cast<const CPointSymbol*>(m->GetObjectPtr(EObjectList::PointSymbols, d.ItemIndex));
            const int side = DrawPointSymbol(c, d.Rect, s);
            c->drawText(d.Rect.adjusted(side + 7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, d.ItemText);
            c->restore();
        };
        return new TVTDropDownListEditor(names, selected, applyChoice, draw);
    }
    case pcColour: {
        auto begin = [this](TVirtualTreeView* tree, VTEditorEndEdit_CallProc_AppParams& e) {
            // the dialog runs once the edit has begun; OK ends the edit, which applies it
            QMetaObject::invokeMethod(
                this,
                [this, tree = QPointer<TVirtualTreeView>(tree), text = e.Text1] {
                    int index = 0;
                    // By the time this queued call runs the grid may be gone or the edit already
                    // over. The text behind the pointer belongs to the edit, so it is written only
                    // while the edit is still open.
                    if (!tree || !tree->IsEditing())
                        return;
                    if (PickColour(index)) {
                        *text = QString::number(index);
                        tree->EndEditNode();
                    } else {
                        tree->CancelEditNode();
                    }
                },
                Qt::QueuedConnection);
            return true;
        };
        auto end = [this](TVirtualTreeView*, VTEditorEndEdit_CallProc_AppParams& e) {
            // An empty text means that no colour was picked. Index 0 arrives as the text "0",
            // which is not empty, so choosing by layer is applied like the other colours.
            if (e.Text1 && !e.Text1->isEmpty())
                ApplyColourChoice(e.Node, e.Text1->toInt());
        };
        return new TVTCallProcEditor(begin, end);
    }
    case pcLayer: {
        QStringList names;
        int selected = -1;
        for (int i = 0, n = m->GetObjectCount(EObjectList::Layers); i < n; ++i) {
            CBaseEntity* l = m->GetObjectPtr(EObjectList::Layers, i);
            names << (l ? l->GetName() : QString());
            if (l && l == p->GetLayer())
                selected = i;
        }
        return new TVTDropDownListEditor(names, selected, applyChoice);
    }
    default:
        return nullptr; // the grid's text editor
    }
}

// Runs after each edit, applied or cancelled. A refresh put off during the edit is made first, as
// it may change the rows and the selection, and only then is the edited point selected again.
void TFormElencoPunti::FinishEdit(int, int column, bool)
{
    if (m_RefreshPending) {
        m_RefreshPending = false;
        RefreshRows();
    }
    if (m_LastChangedEuid && m_Model->ColumnId(column) == m_SortColumnId && m_Document && m_Document->GetCadManager()) {
        // a changed value does not re-sort: the row is shown where it is
        if (auto* e = dynamic_cast<CCadEntity*>(m_Document->GetCadManager()->FindEntityByEUID(m_LastChangedEuid)))
            SelectPointRow(e);
    }
    m_LastChangedEuid = 0;
}

// ---- sorting ----

void TFormElencoPunti::SortByColumn(int column, Qt::MouseButton button)
{
    if (!m_List || button != Qt::LeftButton || column < 0 || column >= m_Model->columnCount())
        return;
    int id = m_Model->ColumnId(column);
    if (id == pcRow || id == pcIcons)
        id = pcCode;
    const bool ascending = id == m_SortColumnId ? !m_SortAscending : true;
    SortByColumnId(id, ascending);
}

void TFormElencoPunti::SortByColumnId(int id, bool ascending)
{
    if (!m_List)
        return;
    if (id == pcRow || id == pcIcons)
        id = pcCode;
    m_SortColumnId = id;
    m_SortAscending = ascending;
    switch (id) {
    case pcCode:
        m_List->SortByKey(ascending, 2);
        break;
    case pcName:
        m_List->SortByKey(ascending, 3);
        break;
    case pcX:
    case pcY:
    case pcZ:
        // X, Y and Z have the keys 12, 13 and 14, worked out from the distance to pcX; for pcZ
        // this is 12 + 2 = 14. The three column ids have to stay consecutive for it to hold.
        m_List->SortByKey(ascending, 12 + (id - pcX));
        break;
    case pcQuality:
        m_List->Sort(ascending, LessByFieldBookKind);
        break;
    case pcSymbol:
        m_List->SortByKey(ascending, 6);
        break;
    case pcColour:
        m_List->SortByKey(ascending, 5);
        break;
    case pcLayer:
        m_List->SortByKey(ascending, 4);
        break;
    case pcPCode:
        m_List->Sort(ascending, LessByPointCodeValue);
        break;
    case pcFB900:
        m_List->Sort(ascending, LessByFieldBookColumn900);
        break;
    case pcFB1000:
        m_List->Sort(ascending, LessByFieldBookColumn1000);
        break;
    case pcFBX:
        m_List->Sort(ascending, LessByFieldBookX);
        break;
    case pcFBY:
        m_List->Sort(ascending, LessByFieldBookY);
        break;
    case pcFBZ:
        m_List->Sort(ascending, LessByFieldBookZ);
        break;
    default:
        break;
    }
    RefreshRows();
}

// Has the list rebuilt in place of the sorted one and forgets the sort column. With the id at -1
// the refresh hides the arrow, and the next click on any sortable column starts ascending again.
void TFormElencoPunti::CancelSort()
{
    if (!m_List)
        return;
    m_List->Rebuild(true);
    m_SortColumnId = -1;
    vstPoints->header()->setSortIndicator(-1, Qt::AscendingOrder);
    BuildColumns();
    RefreshRows();
}

// ---- commands ----

void TFormElencoPunti::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    TAttachableForm::UpdateCommandSets(enabled, checked);
    if (!enabled)
        return;
    for (int32_t id : {400, 2012, 2016, 2026, 2032, 2033, 2035})
        enabled->Add(id);
    AddListWindowCommandStates(enabled, this, m_Document);
    TMainWndLink* link = TMainWndLink::Instance();
    if (!link)
        return;
    if (link->IsCmdEnabledExcludeLabels(m_Document))
        enabled->Add(2041);
    if (link->IsCmdEnabledRenameCodes(m_Document))
        enabled->Add(3824);
}

// Handles the commands that mean something special in this list and leaves the rest to the base
// class. Returning true ends the command here; a clipboard command that ClipboardCommand does not
// claim goes on to the base class as well.
bool TFormElencoPunti::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    switch (id) {
    case cmdEscape:
        EscapeCommand();
        return true;
    case cmdCut:
    case cmdCopy:
    case cmdPaste:
        if (ClipboardCommand(id))
            return true;
        break;
    case cmdSelectAll:
        SelectAllListed();
        return true;
    case cmdInvertSelection:
        InvertListedSelection();
        return true;
    case cmdProperties:
    case cmdProperties2:
        ShowProperties();
        return true;
    case cmdDelete:
        DeleteSelected();
        return true;
    case cmdInsert:
        InsertNewPoint();
        return true;
    default:
        break;
    }
    return TAttachableForm::ExecuteCommand(path, id, parameter);
}

// Works in two stages: during an edit it only cancels the edit, and otherwise it clears the
// selection. The first Escape therefore never loses the selection while a cell is open.
void TFormElencoPunti::EscapeCommand()
{
    if (vstPoints->IsEditing()) {
        vstPoints->CancelEditNode();
    } else {
        TAttachableForm::ExecuteCommand(nullptr, cmdSelectNone, 0);
        // The whole drawing's selection, as the main window's command clears it: also entities
        // the list does not show.
        if (m_Document && m_Document->GetCadManager() && m_Document->GetCadManager()->GetSelEntityCount() > 0 &&
            !TCommandMainForm::Instance())
            m_Document->UnselectAll(); // no main window to run it (a window of its own)
    }
    if (vstPoints->isVisible())
        vstPoints->setFocus();
}

// During an edit the command goes to the text box, and true is returned even if none is found, so
// that cutting or pasting text cannot act on the drawing. Otherwise cut and copy put the grid's
// rows on the clipboard, and the command still continues along its path.
bool TFormElencoPunti::ClipboardCommand(int id)
{
    if (vstPoints->IsEditing()) {
        auto* link = dynamic_cast<TVTStringEditLink*>(vstPoints->EditLink());
        QLineEdit* edit = link ? link->Editor() : qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (edit)
            id == cmdCut ? edit->cut() : id == cmdCopy ? edit->copy() : edit->paste();
        return true;
    }
    if (id == cmdCut || id == cmdCopy)
        CopyTreeToClipboard(vstPoints);
    return false; // goes on along the command path
}

void TFormElencoPunti::ShowProperties()
{
    if (vstPoints->IsEditing()) {
        // Enter is also the key of this command, so with a cell open it has to finish the edit and
        // keep the typed value instead of opening the properties.
        vstPoints->EndEditNode();
    } else if (m_Document) {
        ShowEntityProperties(this, m_Document);
    }
    if (vstPoints->isVisible())
        vstPoints->setFocus();
}

void TFormElencoPunti::DeleteSelected()
{
    if (vstPoints->IsEditing()) {
        // The Delete key reaches this command even while a cell is being edited, so the key press
        // is sent on to the focused editor, which deletes a character instead of the points.
        if (QWidget* f = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(f, &press);
        }
        return;
    }
    if (!m_Document || !m_List)
        return;
    // The row to focus afterwards has to be worked out now, as deleting renumbers the rows and
    // empties the selection.
    int first = -1, last = -1;
    for (const QItemSelectionRange& r : vstPoints->selectionModel()->selection()) {
        first = first < 0 ? r.top() : std::min(first, r.top());
        last = std::max(last, r.bottom());
    }
    const int count = vstPoints->SelectedCount();
    const int rows = m_Model->rowCount();
    const int before = first > 0 ? first - 1 : -1;
    // The row after the last selected one moves up by the number of rows removed. With rows 2 and
    // 5 selected, row 6 becomes 6 - 2 = 4. If the selection reaches the end of the list, the row
    // above the first selected one is taken instead.
    const int after = last >= 0 && last + 1 < rows ? last + 1 - count : -1;
    if (!m_Document->IsSelectionEmpty())
        m_Document->DeleteSelection(nullptr);
    const int target = after >= 0 ? after : before;
    if (target < 0 || target >= m_Model->rowCount() || m_Model->columnCount() == 0)
        return;
    const QModelIndex at = m_Model->index(target, std::max(0, vstPoints->FocusedColumn()));
    vstPoints->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstPoints->scrollTo(at);
}

// Creates a point under the code that follows the last one used, with undefined coordinates for
// the user to fill in. The point is then looked up by that code, so if none was created the
// selection stays as it was.
void TFormElencoPunti::InsertNewPoint()
{
    if (vstPoints->IsEditing())
        vstPoints->CancelEditNode();
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    QString code = m->GetLastCode(ECodeKind::Point);
    m->MakeNextIncrementalCode(code, ECodeKind::Point);
    m_Document->CreatePointWithCode(UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, code);
    if (CEntityPoint* p = m->FindPointByUniqueCode(code))
        SelectPointRow(p);
}

// Returns true when the key has been dealt with and the grid must not process it further.
// TreeGridKeyDown reports the opposite through letThrough, hence the negation; m_PageJump tells it
// how many rows a page key moves.
bool TFormElencoPunti::HandleKeyAction(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !vstPoints->IsEditing()) {
        EscapeCommand();
        return true;
    }
    int key = e->key();
    bool letThrough = true;
    TreeGridKeyDown(vstPoints, key, e->modifiers(), m_PageJump, letThrough, e->text());
    return !letThrough;
}

void TFormElencoPunti::closeEvent(QCloseEvent* e)
{
    TAttachableForm::closeEvent(e); // closing is always allowed; the window frees itself
}

// ---- opening ----

TFormElencoPunti* OpenPointList(QWidget* mainForm, CB3DProject* project, CDocument* document)
{
    if (!project || !document || !document->GetCadManager())
        return nullptr;
    SPrjToken* token = project->FindTokenByDocumentAndKind(document, TTokenType::ttPointList);
    if (!token)
        return nullptr;
    if (auto* open = qobject_cast<TFormElencoPunti*>(token->Window.data())) {
        token->ShowWindow();
        // The drawing may have changed since the window was opened, so its rows are gathered again
        // instead of being shown as they were left.
        open->ReloadPoints();
        return open;
    }
    auto* form = new TFormElencoPunti(mainForm, SFormElencoPuntiParams{document, 0, nullptr});
    // The token has to know the window before ShowWindow can show it, and later calls find the
    // open window through the token. The entry made with the main window below is taken back by
    // the form's destructor.
    token->SetWindow(form);
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddMDIChild(form);
    token->ShowWindow();
    return form;
}
