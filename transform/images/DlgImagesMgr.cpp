/*
 * Lets the user edit the raster images of a drawing in a grid: code, layer, visibility, position
 * lock and deletion. The edits collect in one record per image, with a bit for each kind of
 * change, and reach the drawing when ApplyChanges runs after a confirmation. Button, grid and icon
 * handlers change the records, then rebuild the grid and call RefreshControls to bring the panel
 * in line. The selection lives in the records and is separate from the current row m_Current.
 * m_Busy is raised while code fills the widgets, so that the handlers do not take this for user
 * input.
 */
#include "transform/images/DlgImagesMgr.h"

#include "app/core/LangSupport.h"
#include "document/CadWndAutoActivation.h"
#include "document/Document.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/core/StdCode.h"
#include "platform/strings/StripString.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShowFileInFolder.h"
#include "transform/images/DlgEditImageTransparency.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {
// The six icons of the state column: shown 0 / not 1, borders only 2 / not 3, locked 4 / not 5.
QPixmap StateIcon(int index)
{
    // The icons are painted on the first call and kept, so that call needs a running
    // QGuiApplication, as QPixmap does. Even indexes are the "on" drawings and odd ones the "off"
    // drawings: index 5 gives i / 2 = 2, the padlock, and i % 2 = 1, open and pale.
    static std::vector<QPixmap> icons;
    if (icons.empty()) {
        for (int i = 0; i < 6; ++i) {
            QPixmap pm(TDlgImagesMgr::kIconSize, TDlgImagesMgr::kIconSize);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            const bool on = i % 2 == 0;
            const QColor ink = on ? QColor(30, 30, 30) : QColor(170, 170, 170);
            switch (i / 2) {
            case 0: // a picture: sky and a hill
                p.setPen(QPen(ink, 1));
                p.setBrush(on ? QColor(120, 180, 240) : QColor(230, 230, 230));
                p.drawRect(QRectF(1.5, 2.5, 13, 11));
                p.setBrush(on ? QColor(60, 150, 60) : QColor(200, 200, 200));
                p.drawPolygon(QPolygonF({QPointF(1.5, 13.5), QPointF(6, 7), QPointF(10, 11), QPointF(14.5, 13.5)}));
                break;
            case 1: // a frame with a dashed border
                p.setPen(QPen(ink, 1.5, on ? Qt::SolidLine : Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(2, 3, 12, 10));
                break;
            default: // a padlock, open when unlocked
                p.setPen(QPen(on ? QColor(90, 70, 10) : ink, 1.4));
                p.setBrush(Qt::NoBrush);
                // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock,
                // so 0 to 180 * 16 is the upper half, the shackle. Unlocked, it starts 3 pixels
                // further right and so stands beside the body.
                p.drawArc(QRectF(on ? 4.5 : 7.5, 1.5, 7, 9), 0, 180 * 16);
                p.setBrush(on ? QColor(230, 180, 40) : QColor(225, 225, 225));
                p.drawRoundedRect(QRectF(3, 7.5, 10, 7), 1.5, 1.5);
                break;
            }
            icons.push_back(pm);
        }
    }
    return icons[size_t(std::clamp(index, 0, 5))];
}

// Creates a child widget with an object name and, if text is not 0, a caption from the language
// table. The caption code is compiled just for buttons and labels, since the grid and the combo
// box have no setText.
template <class W> W* Named(QWidget* parent, const char* name, int text = 0)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>)
        if (text)
            w->setText(LoadLangString(text));
    // Without this, QDialog would let Enter press one of the push buttons, for instance while the
    // user is typing in the code box.
    if constexpr (std::is_base_of_v<QPushButton, W>)
        w->setAutoDefault(false);
    return w;
}

// An image without a layer is listed under layer "0".
QString LayerName(const CCadEntity* e)
{
    return e->GetLayer() ? e->GetLayer()->GetName() : QStringLiteral("0");
}

// FlagHidden is tested first because ApplyChanges writes a hidden image with both flags set. In
// the other order it would come back as borders only.
uint8_t DisplayOf(const CEntityImage* image)
{
    const uint32_t f = image->GetFlags();
    if (f & CEntityImage::FlagHidden)
        return TDlgImagesMgrRec::dmHide;
    if (f & CEntityImage::FlagBordersOnly)
        return TDlgImagesMgrRec::dmBordersOnly;
    return TDlgImagesMgrRec::dmShow;
}
} // namespace

// Draws three icons from left to right, with kIconGap before each one and the column of icons
// centred in the height of the cell. StateIconAt reverses this layout, so the two must change
// together.
void TDlgImagesMgr::DrawStateCell(QPainter* p, const TDlgImagesMgrRec& r, const QRect& cell)
{
    const int icons[] = {r.Display & TDlgImagesMgrRec::dmShow ? 0 : 1, r.Display & TDlgImagesMgrRec::dmBordersOnly ? 2 : 3,
                         r.Has(TDlgImagesMgrRec::stLocked) ? 4 : 5};
    int x = cell.left() + kIconGap;
    const int y = cell.top() + (cell.height() - kIconSize) / 2;
    for (int icon : icons) {
        p->drawPixmap(x, y, StateIcon(icon));
        x += kIconSize + kIconGap;
    }
}

// Turns an x measured from the left edge of the state cell into icon 0, 1 or 2, or -1 for none.
// The gap to the right of an icon counts as part of that icon. The early return is needed because
// dividing a small negative number would round to 0 and hit the first icon.
int TDlgImagesMgr::StateIconAt(int x)
{
    if (x < kIconGap)
        return -1;
    const int icon = (x - kIconGap) / (kIconSize + kIconGap);
    return icon < 3 ? icon : -1;
}

TDlgImagesMgr::TDlgImagesMgr(QWidget* owner, TDlgImagesMgrParams* params)
    : TMessageForm<QDialog>(owner), m_Params(params)
{
    setObjectName(QStringLiteral("DlgImagesMgr"));
    // The default way to run a program command goes through the main window link and gives false
    // when there is none. miExportTFWClick calls it through this member, so another function can
    // be put in its place.
    RunCommand = [](int32_t id, intptr_t parameter) {
        TMainWndLink* link = TMainWndLink::Instance();
        return link && link->ExecuteCommand(nullptr, id, parameter);
    };
    // BuildUi must come first: LoadRecords ends in SetGridRows, which already writes to dgImages.
    // The layer list is filled later, in showEvent.
    BuildUi();
    LoadRecords();
    SuspendCadWndAutoActivation();
    if (!m_Params->ShowTransparencyButton)
        btnTransparency->hide();
}

TDlgImagesMgr::~TDlgImagesMgr()
{
    // Pairs with the SuspendCadWndAutoActivation call in the constructor, so automatic activation
    // stays suspended for the whole life of the dialog object, even while it is hidden for the
    // transparency dialog.
    RestoreCadWndAutoActivation();
}

void TDlgImagesMgr::BuildUi()
{
    setWindowTitle(LoadLangString(102200));
    dgImages = Named<TBrvDrawGrid>(this, "dgImages");
    dgImages->SetColCount(4);
    dgImages->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dgImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgImages->verticalHeader()->hide();
    dgImages->setTextElideMode(Qt::ElideRight);
    // The row is checked against the records, not against the grid, because the grid keeps one
    // blank row when there are no images.
    dgImages->OnDrawCell = [this](QPainter* p, int column, int row, const QRect& rect, QStyle::State) {
        if (column == kStateColumn && row >= 0 && size_t(row) < m_Recs.size())
            DrawStateCell(p, *m_Recs[size_t(row)], rect);
    };
    dgImages->setHorizontalHeaderLabels(
        {LoadLangString(102201), LoadLangString(102202), LoadLangString(102203), LoadLangString(102204)});
    const int widths[] = {42, 210, 213, 169};
    for (int c = 0; c < 4; ++c)
        dgImages->SetColWidth(c, widths[c]);
    dgImages->setMinimumWidth(42 + 210 + 213 + 169 + 24);
    // The mouse events of a table view arrive at its viewport, so the filter that catches clicks
    // on the state icons has to sit there and not on the grid.
    dgImages->viewport()->installEventFilter(this);

    lblCode = Named<QLabel>(this, "lblCode", 102216);
    edCode = Named<QLineEdit>(this, "edCode");
    lblLayer = Named<QLabel>(this, "lblLayer", 102217);
    cbLayer = Named<QComboBox>(this, "cbLayer");
    btnLayerEdit = Named<QPushButton>(this, "btnLayerEdit");
    btnLayerEdit->setText(QStringLiteral("..."));
    rbShowImage = Named<QRadioButton>(this, "rbShowImage", 102218);
    rbShowOnlyBorders = Named<QRadioButton>(this, "rbShowOnlyBorders", 102219);
    rbHideImage = Named<QRadioButton>(this, "rbHideImage", 102220);
    cbLockPosition = Named<QCheckBox>(this, "cbLockPosition", 102221);
    // The hint of a button is the string right after its caption: btnDelete has caption 102222 and
    // hint 102223. New buttons made this way need two consecutive string numbers.
    auto hinted = [this](const char* name, int caption) {
        QPushButton* b = Named<QPushButton>(this, name, caption);
        b->setToolTip(LoadLangString(caption + 1));
        return b;
    };
    btnDelete = hinted("btnDelete", 102222);
    btnSelAll = hinted("btnSelAll", 102224);
    btnInvertSel = hinted("btnInvertSel", 102226);
    btnExport = hinted("btnExport", 102228);
    btnShowInExplorer = hinted("btnShowInExplorer", 102230);
    btnTransparency = hinted("btnTransparency", 102232);
    btnGeoRef = Named<QPushButton>(this, "btnGeoRef", 61021);
    btnOk = Named<QPushButton>(this, "btnOk", 102234);
    btnCancel = Named<QPushButton>(this, "btnCancel", 102235);
    btnApply = Named<QPushButton>(this, "btnApply", 102236);
    pmExport = new QMenu(this);
    pmExport->setObjectName(QStringLiteral("pmExport"));
    miExportTFW = pmExport->addAction(LoadLangString(102237));
    miExportTFW->setObjectName(QStringLiteral("miExportTFW"));

    // The "..." button beside the layer list, as tall as it.
    auto* layerRow = new QHBoxLayout;
    layerRow->setSpacing(2);
    layerRow->addWidget(cbLayer, 1);
    layerRow->addWidget(btnLayerEdit);
    btnLayerEdit->setFixedWidth(28);
    auto* panel = new QGridLayout;
    panel->addWidget(lblCode, 0, 0);
    panel->addWidget(edCode, 0, 1);
    panel->addWidget(lblLayer, 1, 0);
    panel->addLayout(layerRow, 1, 1);
    auto* radios = new QVBoxLayout;
    radios->addWidget(rbShowImage);
    radios->addWidget(rbShowOnlyBorders);
    radios->addWidget(rbHideImage);
    panel->addLayout(radios, 0, 2, 2, 1);
    panel->addWidget(cbLockPosition, 2, 0, 1, 3);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnDelete, btnSelAll, btnInvertSel, btnExport, btnShowInExplorer, btnTransparency, btnGeoRef})
        side->addWidget(b);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(dgImages, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnApply);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(panel);
    all->addLayout(bottom);
    resize(900, 520);

    // The grid's rows follow the records' selection bit.
    dgImages->OnRowIsSelected = [this](int row) {
        // The cast to size_t also rejects negative rows, since -1 becomes a huge number that is
        // not below the record count. The callbacks below rely on the same test.
        return size_t(row) < m_Recs.size() && m_Recs[size_t(row)]->Has(TDlgImagesMgrRec::stSelected);
    };
    dgImages->OnToggleRow = [this](int row) {
        if (m_Busy || size_t(row) >= m_Recs.size())
            return;
        m_Recs[size_t(row)]->State ^= TDlgImagesMgrRec::stSelected;
        RefreshControls(true, true);
    };
    dgImages->OnUnselectRow = [this](int row) {
        if (m_Busy || size_t(row) >= m_Recs.size())
            return;
        m_Recs[size_t(row)]->State &= ~TDlgImagesMgrRec::stSelected;
        RefreshControls(true, true);
    };
    // A newly selected row is taken once the grid has finished with the click.
    dgImages->OnSelectRow = [this](int row) {
        if (!m_Busy)
            PostMessage(this, WM_SELECTROW, 0, LPARAM(row) + 1);
    };
    connect(dgImages, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_Busy && row >= 0)
            SetCurrentRow(row);
    });
    // textEdited, activated and clicked are sent for user actions and not for setText,
    // setCurrentIndex or setChecked, so RefreshControls can fill these controls without starting
    // the handlers.
    connect(edCode, &QLineEdit::textEdited, this, &TDlgImagesMgr::edCodeChange);
    connect(cbLayer, &QComboBox::activated, this, &TDlgImagesMgr::cbLayerClick);
    connect(btnLayerEdit, &QPushButton::clicked, this, &TDlgImagesMgr::btnLayerEditClick);
    connect(rbShowImage, &QRadioButton::clicked, this, [this] { SetVisibility(0); });
    connect(rbShowOnlyBorders, &QRadioButton::clicked, this, [this] { SetVisibility(1); });
    connect(rbHideImage, &QRadioButton::clicked, this, [this] { SetVisibility(2); });
    // The box offers no grayed state to the user: a click on a grayed box checks it.
    connect(cbLockPosition, &QCheckBox::clicked, this, [this] {
        if (m_Busy)
            return;
        const bool lock = cbLockPosition->checkState() != Qt::Unchecked;
        SetLock(lock);
    });
    connect(btnDelete, &QPushButton::clicked, this, &TDlgImagesMgr::btnDeleteClick);
    connect(btnSelAll, &QPushButton::clicked, this, &TDlgImagesMgr::btnSelAllClick);
    connect(btnInvertSel, &QPushButton::clicked, this, &TDlgImagesMgr::btnInvertSelClick);
    connect(btnExport, &QPushButton::clicked, this, [this] { pmExport->popup(btnExport->mapToGlobal(QPoint(0, 0))); });
    connect(miExportTFW, &QAction::triggered, this, &TDlgImagesMgr::miExportTFWClick);
    connect(btnShowInExplorer, &QPushButton::clicked, this, &TDlgImagesMgr::btnShowInExplorerClick);
    connect(btnTransparency, &QPushButton::clicked, this, &TDlgImagesMgr::btnTransparencyClick);
    connect(btnGeoRef, &QPushButton::clicked, this, &TDlgImagesMgr::btnGeoRefClick);
    connect(btnOk, &QPushButton::clicked, this, &TDlgImagesMgr::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TDlgImagesMgr::reject);
    connect(btnApply, &QPushButton::clicked, this, &TDlgImagesMgr::btnApplyClick);
}

// Builds the records anew from the drawing, dropping pending edits and pending deletions. Any
// TDlgImagesMgrRec pointer taken before this call is dead afterwards. The first image becomes both
// current and selected; with no images m_Current is -1.
void TDlgImagesMgr::LoadRecords()
{
    m_Recs.clear();
    m_Deleted.clear();
    CCadManager* m = m_Params->CadManager;
    if (m)
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Image); e;
             e = m->NextEntityObjByType(e, EWalkClass::Image)) {
            auto* image = static_cast<CEntityImage*>(e);
            auto r = std::make_unique<TDlgImagesMgrRec>();
            r->Image = image;
            r->Code = image->GetCode();
            r->Layer = LayerName(image);
            r->Display = DisplayOf(image);
            if (image->GetFlags() & CEntityImage::FlagLocked)
                r->State |= TDlgImagesMgrRec::stLocked;
            m_Recs.push_back(std::move(r));
        }
    m_Current = m_Recs.empty() ? -1 : 0;
    if (!m_Recs.empty())
        m_Recs.front()->State |= TDlgImagesMgrRec::stSelected;
    SetGridRows();
}

void TDlgImagesMgr::showEvent(QShowEvent* event)
{
    TMessageForm<QDialog>::showEvent(event);
    // The list must be filled before RefreshControls, which looks up the layer of the selected
    // record in it. This runs at every show, so also when the dialog returns from the transparency
    // dialog.
    FillLayerCombo();
    RefreshControls(true, true);
    dgImages->setFocus();
}

void TDlgImagesMgr::FillLayerCombo()
{
    // The old value is kept and put back, instead of simply writing false at the end, so that a
    // function called while m_Busy is already set does not clear it too early for its caller. The
    // other functions that raise the flag do the same.
    const bool busy = std::exchange(m_Busy, true);
    cbLayer->clear();
    if (CCadManager* m = m_Params->CadManager) {
        std::vector<CLayer*> layers;
        for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i)))
                layers.push_back(l);
        // Sorted by name without regard to case. Adding the first item to an empty combo box makes
        // it current, so callers have to set the index they want after this function.
        std::stable_sort(layers.begin(), layers.end(), [](const CLayer* a, const CLayer* b) {
            return a->GetName().compare(b->GetName(), Qt::CaseInsensitive) < 0;
        });
        for (CLayer* l : layers)
            cbLayer->addItem(l->GetName(), QVariant::fromValue<void*>(l));
    }
    m_Busy = busy;
}

// Rewrites all rows from the records. It must follow any change in the number or order of records,
// because grid row i stands for m_Recs[i].
void TDlgImagesMgr::SetGridRows()
{
    const bool busy = std::exchange(m_Busy, true);
    dgImages->clearContents();
    // With no images one blank row remains and the grid is disabled below. Code that receives a
    // row must therefore not assume that a record belongs to it.
    dgImages->setRowCount(std::max<int>(1, int(m_Recs.size())));
    for (size_t i = 0; i < m_Recs.size(); ++i) {
        const TDlgImagesMgrRec& r = *m_Recs[i];
        const int row = int(i);
        const QString number = row == m_Current ? QStringLiteral(">%1<").arg(row + 1) : QString::number(row + 1);
        auto* n = new QTableWidgetItem(number);
        n->setTextAlignment(Qt::AlignCenter);
        dgImages->setItem(row, 0, n);
        dgImages->setItem(row, 1, new QTableWidgetItem(r.Code));
        dgImages->setItem(row, 2, new QTableWidgetItem(r.Layer));
        dgImages->setItem(row, kStateColumn, new QTableWidgetItem); // drawn by DrawStateCell
    }
    dgImages->setEnabled(!m_Recs.empty());
    m_Busy = busy;
    ShowSelectionInGrid();
}

void TDlgImagesMgr::ShowSelectionInGrid()
{
    const bool busy = std::exchange(m_Busy, true);
    dgImages->ShowRowSelection();
    // NoUpdate moves the current cell without touching the selected rows that ShowRowSelection has
    // just set from the records.
    if (m_Current >= 0)
        dgImages->selectionModel()->setCurrentIndex(dgImages->model()->index(m_Current, 1),
                                                    QItemSelectionModel::NoUpdate);
    m_Busy = busy;
}

// Moves the current mark without changing the selection. Only the number cells of the old and the
// new row are rewritten: going from row 0 to row 2 turns ">1<" into "1" and "3" into ">3<".
void TDlgImagesMgr::SetCurrentRow(int row)
{
    if (row < 0 || size_t(row) >= m_Recs.size() || row == m_Current)
        return;
    const int old = m_Current;
    m_Current = row;
    const bool busy = std::exchange(m_Busy, true);
    for (int r : {old, row})
        if (r >= 0 && r < dgImages->rowCount())
            if (QTableWidgetItem* n = dgImages->item(r, 0))
                n->setText(r == m_Current ? QStringLiteral(">%1<").arg(r + 1) : QString::number(r + 1));
    m_Busy = busy;
}

bool TDlgImagesMgr::HandleMessage(TMessage& msg)
{
    if (msg.Msg != WM_SELECTROW)
        return false;
    const long row = long(msg.LParam) - 1;
    // The row is checked again here because the message was posted, and the records may have been
    // deleted or reloaded since. The message counts as handled even when its row is dropped.
    if (!m_Busy && row >= 0 && size_t(row) < m_Recs.size()) {
        m_Recs[size_t(row)]->State |= TDlgImagesMgrRec::stSelected;
        RefreshControls(true, true);
    }
    return true;
}

int TDlgImagesMgr::SelectedCount() const
{
    return int(std::count_if(m_Recs.begin(), m_Recs.end(),
                             [](const auto& r) { return r->Has(TDlgImagesMgrRec::stSelected); }));
}

TDlgImagesMgrRec* TDlgImagesMgr::FirstSelected() const
{
    for (const auto& r : m_Recs)
        if (r->Has(TDlgImagesMgrRec::stSelected))
            return r.get();
    return nullptr;
}

TDlgImagesMgrRec* TDlgImagesMgr::CurrentRec() const
{
    return m_Current >= 0 && size_t(m_Current) < m_Recs.size() ? m_Recs[size_t(m_Current)].get() : nullptr;
}

// Brings the panel in line with the selected records. enabledStates covers what can be used,
// values covers what is shown; edCodeChange passes false for the second so that the text being
// typed is not replaced.
void TDlgImagesMgr::RefreshControls(bool enabledStates, bool values)
{
    const bool busy = std::exchange(m_Busy, true);
    const int count = SelectedCount();
    const bool any = count > 0;
    const bool multiple = count > 1;
    if (enabledStates) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblCode, edCode, lblLayer, cbLayer, btnLayerEdit, rbShowImage,
                                                          rbShowOnlyBorders, rbHideImage, cbLockPosition, btnDelete,
                                                          btnShowInExplorer, btnTransparency})
            w->setEnabled(any);
        btnSelAll->setEnabled(!m_Recs.empty());
        btnInvertSel->setEnabled(!m_Recs.empty());
        // Export and georeferencing work on the current row, not on the selection. Export thus
        // stays available with nothing selected and is turned off only for an empty list or a
        // multiple selection.
        btnExport->setEnabled(!m_Recs.empty() && !multiple);
        btnGeoRef->setEnabled(CurrentRec() != nullptr);
    }
    if (values) {
        if (!any) {
            edCode->clear();
        } else {
            const TDlgImagesMgrRec* first = FirstSelected();
            edCode->setText(multiple ? QString() : first->Code);
            // With several records selected the code is blank and no layer is chosen, even if they
            // all share one. MatchFixedString finds the layer name without regard to case.
            cbLayer->setCurrentIndex(multiple ? -1 : cbLayer->findText(first->Layer, Qt::MatchFixedString));
            // Each radio button is checked only when every selected record has its visibility.
            auto all = [this](uint8_t display) {
                for (const auto& r : m_Recs)
                    if (r->Has(TDlgImagesMgrRec::stSelected) && r->Display != display)
                        return false;
                return true;
            };
            // Qt does not let the checked button of an exclusive group be unchecked from code. A
            // selection with mixed visibility needs all three off, so exclusivity is lifted while
            // they are set.
            for (QRadioButton* rb : {rbShowImage, rbShowOnlyBorders, rbHideImage})
                rb->setAutoExclusive(false);
            rbShowImage->setChecked(all(TDlgImagesMgrRec::dmShow));
            rbShowOnlyBorders->setChecked(all(TDlgImagesMgrRec::dmBordersOnly));
            rbHideImage->setChecked(all(TDlgImagesMgrRec::dmHide));
            for (QRadioButton* rb : {rbShowImage, rbShowOnlyBorders, rbHideImage})
                rb->setAutoExclusive(true);
            int locked = 0;
            for (const auto& r : m_Recs)
                if (r->Has(TDlgImagesMgrRec::stSelected) && r->Has(TDlgImagesMgrRec::stLocked))
                    ++locked;
            // The third state is allowed just for a mixed selection: 1 locked of 3 gives a grayed
            // box, 0 of 3 an empty one and 3 of 3 a checked one. Otherwise a click would step
            // through the grayed state.
            cbLockPosition->setTristate(locked > 0 && locked < count);
            cbLockPosition->setCheckState(locked == 0       ? Qt::Unchecked
                                          : locked == count ? Qt::Checked
                                                            : Qt::PartiallyChecked);
        }
    }
    m_Busy = busy;
}

// Compares without regard to case and looks only at the records still listed. The code of an image
// marked for deletion is free again at once, before the deletion is applied.
bool TDlgImagesMgr::CodeIsFree(const QString& code, const TDlgImagesMgrRec* self) const
{
    for (const auto& r : m_Recs)
        if (r.get() != self && r->Code.compare(code, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

// Gives the typed code to the selected records at each edit, keeping codes unique in the list.
// Text that ends up empty is replaced by a default from the language table.
void TDlgImagesMgr::edCodeChange(const QString& text)
{
    if (m_Busy || m_Recs.empty())
        return;
    QString typed = brvStripStringW(text.trimmed(), 99, false, QString());
    if (typed.isEmpty())
        typed = LoadLangString(102205);
    CodesDB::TBrvStdCode code(typed);
    // For a multiple selection the code is varied before the loop, so that even the first record
    // gets a derived code and not the bare text. The same object runs through all the records, so
    // each search for a free code goes on from the last one used.
    if (SelectedCount() > 1)
        code.MakeDuplicate();
    for (const auto& r : m_Recs) {
        if (!r->Has(TDlgImagesMgrRec::stSelected))
            continue;
        while (!CodeIsFree(code.AsString(), r.get()))
            code.MakeDuplicate();
        // A change of letter case alone is not a change.
        if (r->Code.compare(code.AsString(), Qt::CaseInsensitive) != 0) {
            r->Code = code.AsString();
            r->State |= TDlgImagesMgrRec::stCodeChanged;
        }
    }
    SetGridRows();
    RefreshControls(true, false);
}

void TDlgImagesMgr::cbLayerClick()
{
    if (m_Busy || cbLayer->currentIndex() < 0)
        return;
    const QString layer = cbLayer->currentText();
    for (const auto& r : m_Recs)
        if (r->Has(TDlgImagesMgrRec::stSelected)) {
            r->Layer = layer;
            r->State |= TDlgImagesMgrRec::stLayerChanged;
        }
    SetGridRows();
    RefreshControls(true, true);
}

void TDlgImagesMgr::btnLayerEditClick()
{
    if (m_Busy || !m_Params->Document)
        return;
    // The chosen name is read before FillLayerCombo, which empties the list. If the name is not in
    // the new list, the index becomes -1 and cbLayerClick leaves the records alone.
    m_Params->Document->ShowLayersDialog(cbLayer, true);
    const QString chosen = cbLayer->currentText();
    FillLayerCombo();
    {
        const bool busy = std::exchange(m_Busy, true);
        cbLayer->setCurrentIndex(cbLayer->findText(chosen, Qt::MatchFixedString));
        m_Busy = busy;
    }
    cbLayerClick();
}

// Modes 0, 1 and 2 come from the radio buttons and set show, borders only and hide. Modes 3 and 4
// come from the state icons and toggle, judged by the first selected record: if that one is shown,
// mode 3 hides the whole selection, including records that had another state.
void TDlgImagesMgr::SetVisibility(int mode)
{
    if (m_Busy || m_Recs.empty())
        return;
    const TDlgImagesMgrRec* first = FirstSelected();
    if (!first)
        return;
    uint8_t display = TDlgImagesMgrRec::dmShow;
    switch (mode) {
    case 1:
        display = TDlgImagesMgrRec::dmBordersOnly;
        break;
    case 2:
        display = TDlgImagesMgrRec::dmHide;
        break;
    case 3:
        display = first->Display == TDlgImagesMgrRec::dmShow ? TDlgImagesMgrRec::dmHide : TDlgImagesMgrRec::dmShow;
        break;
    case 4:
        display = first->Display == TDlgImagesMgrRec::dmBordersOnly ? TDlgImagesMgrRec::dmShow
                                                                    : TDlgImagesMgrRec::dmBordersOnly;
        break;
    default:
        break;
    }
    for (const auto& r : m_Recs)
        if (r->Has(TDlgImagesMgrRec::stSelected)) {
            r->Display = display;
            r->State |= TDlgImagesMgrRec::stVisibilityChanged;
        }
    SetGridRows();
    RefreshControls(true, true);
}

void TDlgImagesMgr::SetLock(bool locked)
{
    if (m_Busy || m_Recs.empty())
        return;
    // Records already in the wanted state are skipped. This makes the XOR below a plain set or
    // clear, and keeps them out of the count of lock changes.
    for (const auto& r : m_Recs)
        if (r->Has(TDlgImagesMgrRec::stSelected) && r->Has(TDlgImagesMgrRec::stLocked) != locked) {
            r->State ^= TDlgImagesMgrRec::stLocked;
            r->State |= TDlgImagesMgrRec::stLockChanged;
        }
    SetGridRows();
    RefreshControls(true, true);
}

void TDlgImagesMgr::StateIconClick(int icon)
{
    switch (icon) {
    case 0:
        // The controls are enabled while something is selected, so their state serves here as the
        // test for a selection to act on.
        if (rbShowImage->isEnabled())
            SetVisibility(3);
        break;
    case 1:
        if (rbShowOnlyBorders->isEnabled())
            SetVisibility(4);
        break;
    case 2:
        // The opposite of what the box shows; a grayed box (mixed selection) locks all.
        if (cbLockPosition->isEnabled())
            SetLock(cbLockPosition->checkState() != Qt::Checked);
        break;
    default:
        break;
    }
}

bool TDlgImagesMgr::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == dgImages->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = dgImages->indexAt(pos);
        if (index.isValid() && index.column() == kStateColumn && mouse->button() == Qt::LeftButton) {
            // The state column never becomes the selected cell: its icons act on the selection.
            SetCurrentRow(index.row());
            // Just the press acts. A double click arrives as a press followed by a double-click
            // event, and acting on both would toggle twice. Both are consumed, so the grid does
            // not change its selection.
            if (type == QEvent::MouseButtonPress)
                StateIconClick(StateIconAt(pos.x() - dgImages->visualRect(index).left()));
            return true;
        }
    }
    return TMessageForm<QDialog>::eventFilter(watched, event);
}

void TDlgImagesMgr::btnSelAllClick()
{
    for (const auto& r : m_Recs)
        r->State |= TDlgImagesMgrRec::stSelected;
    ShowSelectionInGrid();
    RefreshControls(true, true);
}

void TDlgImagesMgr::btnInvertSelClick()
{
    for (const auto& r : m_Recs)
        r->State ^= TDlgImagesMgrRec::stSelected;
    ShowSelectionInGrid();
    RefreshControls(true, true);
}

// Moves the selected records to m_Deleted; the images stay in the drawing until ApplyChanges, so
// cancelling keeps them.
void TDlgImagesMgr::btnDeleteClick()
{
    const int n = SelectedCount();
    if (n == 0)
        return;
    const QString question = n == 1 ? FormatLangString(102206, FirstSelected()->Code) : FormatLangString(102207, n);
    if (brvMsgBox(this, question, QCoreApplication::applicationName(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return;
    int last = -1;
    for (size_t i = 0; i < m_Recs.size();) {
        if (m_Recs[i]->Has(TDlgImagesMgrRec::stSelected)) {
            m_Recs[i]->State &= ~TDlgImagesMgrRec::stSelected;
            m_Deleted.push_back(std::move(m_Recs[i]));
            m_Recs.erase(m_Recs.begin() + long(i));
            // Position i now holds the record that followed the deleted one, so i does not
            // advance. With rows 1 and 3 of five deleted, last ends as 2, where old row 4 now
            // stands and becomes selected. With rows 3 and 4 deleted, last is 3 and is cut to 2,
            // the new last row.
            last = int(i);
        } else {
            ++i;
        }
    }
    m_Current = -1;
    if (!m_Recs.empty()) {
        const int row = std::min(last, int(m_Recs.size()) - 1);
        m_Recs[size_t(row)]->State |= TDlgImagesMgrRec::stSelected;
        m_Current = row;
    }
    SetGridRows();
    RefreshControls(true, true);
}

// Writes the pending edits to the images after the user confirms a summary. It returns true when
// there is nothing to write, without asking, and false only when the user declines; then the
// records keep their edits and the drawing is untouched.
bool TDlgImagesMgr::ApplyChanges()
{
    int codes = 0, layers = 0, visibility = 0, locks = 0;
    for (const auto& r : m_Recs) {
        codes += r->Has(TDlgImagesMgrRec::stCodeChanged);
        layers += r->Has(TDlgImagesMgrRec::stLayerChanged);
        visibility += r->Has(TDlgImagesMgrRec::stVisibilityChanged);
        locks += r->Has(TDlgImagesMgrRec::stLockChanged);
    }
    const int deleted = int(m_Deleted.size());
    if (deleted + codes + layers + visibility + locks == 0)
        return true;
    QString q = LoadLangString(102209) + QStringLiteral("\r\n\r\n");
    for (auto [id, n] : {std::pair{102210, deleted}, {102211, codes}, {102212, layers}, {102214, visibility},
                         {102213, locks}})
        if (n)
            q += FormatLangString(id, n) + QStringLiteral("\r\n");
    q += QStringLiteral("\r\n") + LoadLangString(102215);
    if (brvMsgBox(this, q, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (m_Params->Document)
        m_Params->Document->OnIrreversibleChangeAsk(false);
    CCadManager* m = m_Params->CadManager;
    {
        // The lock covers all the deletions and edits, and its block ends before the display list
        // is rebuilt and the windows are notified.
        TUpdateLock lock(m);
        for (const auto& r : m_Deleted)
            delete r->Image;
        m_Deleted.clear();
        for (const auto& r : m_Recs) {
            CEntityImage* image = r->Image;
            if (r->Has(TDlgImagesMgrRec::stCodeChanged))
                image->SetCode(r->Code);
            if (r->Has(TDlgImagesMgrRec::stLayerChanged) && m)
                if (CLayer* layer = m->GetLayerByName(r->Layer))
                    image->SetLayer(layer);
            if (r->Has(TDlgImagesMgrRec::stVisibilityChanged)) {
                // Both visibility bits are cleared first and the other flags kept, since SetFlags
                // is given the whole flag word. The lock step below reads the flags again for the
                // same reason: an older copy would undo the visibility just written.
                uint32_t f = image->GetFlags() & ~(CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly);
                if (r->Display == TDlgImagesMgrRec::dmBordersOnly)
                    f |= CEntityImage::FlagBordersOnly;
                else if (r->Display == TDlgImagesMgrRec::dmHide)
                    f |= CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly;
                image->SetFlags(f);
            }
            if (r->Has(TDlgImagesMgrRec::stLockChanged)) {
                const uint32_t f = image->GetFlags();
                image->SetFlags(r->Has(TDlgImagesMgrRec::stLocked) ? f | CEntityImage::FlagLocked
                                                                   : f & ~CEntityImage::FlagLocked);
            }
            // Drops the change bits so that these edits are not counted again, while the selection
            // and the lock state stay as they are.
            r->State &= TDlgImagesMgrRec::stSelected | TDlgImagesMgrRec::stLocked;
        }
    }
    if (m)
        m->DoRemakeDispList();
    if (m_Params->Document)
        m_Params->Document->NotifyWindows(DOCCHANGED_ALL);
    return true;
}

// Applies, then reads the list back from the drawing, so the grid shows what the images really
// hold. On return just one record is selected, even if nothing had changed. False means that the
// user declined, and the callers then keep the dialog open.
bool TDlgImagesMgr::ApplyAndReload()
{
    if (!ApplyChanges())
        return false;
    const int current = m_Current;
    LoadRecords();
    if (!m_Recs.empty()) {
        for (const auto& r : m_Recs)
            r->State &= ~TDlgImagesMgrRec::stSelected;
        // Deletions may have shortened the list: a current row of 5 with 3 images left becomes 2,
        // and -1 becomes 0.
        m_Current = std::clamp(current, 0, int(m_Recs.size()) - 1);
        m_Recs[size_t(m_Current)]->State |= TDlgImagesMgrRec::stSelected;
        SetGridRows();
    }
    RefreshControls(true, true);
    return true;
}

void TDlgImagesMgr::btnOkClick()
{
    if (ApplyAndReload())
        done(ResultOk);
}

void TDlgImagesMgr::btnApplyClick()
{
    ApplyAndReload();
}

void TDlgImagesMgr::reject()
{
    // Drops the pending edits with the records. What was applied earlier, or set through the
    // transparency dialog, stays in the drawing.
    done(ResultCancel);
}

void TDlgImagesMgr::btnGeoRefClick()
{
    if (!ApplyAndReload())
        return;
    // The record is fetched after ApplyAndReload because the reload replaces all the records. With
    // no image left, the dialog stays open.
    if (TDlgImagesMgrRec* r = CurrentRec()) {
        m_Params->GeoRefImage = r->Image;
        done(ResultGeoRef);
    }
}

void TDlgImagesMgr::btnTransparencyClick()
{
    TDlgImagesMgrRec* r = CurrentRec();
    if (!r)
        return;
    // Hidden without ending this dialog's own exec.
    const bool wasVisible = isVisible();
    HideForPick(this);
    CDocument* doc = m_Params->Document;
    // Works directly on the image of the current row, outside the pending records, so no
    // confirmation follows and Apply is not needed. The owner is the parent window because this
    // dialog is hidden meanwhile.
    TDlgEditImageTransparency dlg(parentWidget(), r->Image, [doc] {
        if (doc)
            doc->SetModifiedFlag();
    });
    dlg.exec();
    if (wasVisible)
        show();
    SetGridRows();
}

void TDlgImagesMgr::btnShowInExplorerClick()
{
    TDlgImagesMgrRec* r = CurrentRec();
    if (!r)
        return;
    const QString file = r->Image->GetFileName();
    // An empty name and a file that no longer exists get the same message.
    if (file.isEmpty() || !QFileInfo::exists(file))
        brvMsgBox(this, LoadLangString(102208), windowTitle(), MB_OK | MB_ICONINFORMATION);
    else if (!ShowFileInFolder(file))
        // The file is there: what failed is the desktop's file manager, and the user is told so.
        brvMsgBox(this, LoadLangString(102238), windowTitle(), MB_OK | MB_ICONWARNING);
}

void TDlgImagesMgr::miExportTFWClick()
{
    if (TDlgImagesMgrRec* r = CurrentRec())
        if (RunCommand)
            RunCommand(3205, intptr_t(r->Image));
}
