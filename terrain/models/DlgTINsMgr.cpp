/*
 * Runs the dialog that lists the drawing's TINs and point clouds and edits them as records, which
 * reach the entities when ApplyChanges runs on OK or Apply. LoadRecords copies the entities'
 * properties into records; handlers change the records and set a flag for what they touched;
 * RefreshAll redraws grids, panels and buttons from them. While controls are being filled,
 * m_Updating keeps the handlers from taking the fill for an edit. A row of the TIN or cloud grid
 * is the index in m_Tins or m_Clouds, so a change to a list must be followed by a refill. Exports
 * and the clipboard copy work on the entities themselves.
 */
#include "terrain/models/DlgTINsMgr.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/B3DProject.h"
#include "document/CadWndAutoActivation.h"
#include "document/Document.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/SmartRef.h"
#include "platform/core/StdCode.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/strings/StripString.h"
#include "platform/tin/TinWriters.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/ImageListTIN.h"
#include "terrain/models/PtCGeorefInfoDialog.h"
#include "terrain/models/TIN2ASCOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace {
// Shared by every instance for the program run.
int g_LastPage = 0;

constexpr int kCmdEditCopyNoProgress = 2034;
// One entry a column: SetTableSize takes the column count from this list, so the header ids given
// with it must match in number. BuildUi also sums the widths for the grid's minimum size, and both
// lists come to 634.
const std::vector<int> kTinWidths = {42, 150, 150, 86, 66, 140};
const std::vector<int> kCloudWidths = {42, 150, 150, 86, 106, 100};
const char* const kThickItems[] = {"0.25mm", "0.4mm", "0.5mm", "0.6mm", "0.7mm", "0.8mm", "1mm", "2mm"};
const int kOnePtItems[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 40, 50, 100, 200, 300, 400, 500};
// These texts are read back by their leading number, so "0 (auto)" gives 0. The others are odd, as
// cbDotSizeInPixelsChange makes any size from 1 up odd.
const char* const kDotItems[] = {"0 (auto)", "1", "3", "5", "7", "9", "11", "13", "15", "17"};

// The object name is more than a label for debugging: SetTexts finds the labels and group boxes by
// it, so a renamed widget would stay without its text. The parent owns the widget.
template <class W> W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Text that is empty once trimmed and stripped is replaced by the language string defaultId, so
// clearing a name field gives the model a default name.
QString CleanModelName(const QString& text, int defaultId)
{
    const QString s = brvStripStringW(text.trimmed(), 99, false, QStringLiteral("_.()"));
    return s.isEmpty() ? LoadLangString(defaultId) : s;
}

QString Layer(const CCadEntity* e)
{
    return e->GetLayer() ? e->GetLayer()->GetName() : QStringLiteral("0");
}

void SetTableSize(QTableWidget* grid, int rows, const std::vector<int>& widths, const std::vector<int>& headers)
{
    // Changing the row count can move the grid's current row, which is why FillGrids reads that
    // row before calling this. A negative count is taken as an empty grid.
    grid->setColumnCount(int(widths.size()));
    grid->setRowCount(std::max(rows, 0));
    QStringList h;
    for (int id : headers)
        h << LoadLangString(id);
    grid->setHorizontalHeaderLabels(h);
    for (size_t c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(int(c), widths[c]);
}

void SetCell(QTableWidget* grid, int row, int col, const QString& text, bool bold = false)
{
    // A new item replaces the old one, and with it goes the data the delegate draws from. Swatch,
    // icons and lock must therefore be set after the cell's text. The flags leave out editing, as
    // values are changed in the panel.
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    grid->setItem(row, col, item);
}

QString Count(int id, int n)
{
    return FormatLangString(id, n);
}

// What the grids draw over a cell's own text: a colour swatch, the display icons and the lock.
constexpr int kSwatchRole = Qt::UserRole + 1; // QColor
constexpr int kImagesRole = Qt::UserRole + 2; // list of image indices
constexpr int kLockRole = Qt::UserRole + 3;   // bool
constexpr int kIconGap = 4;

// Draws from the item's data roles alone, so a cell without them looks like any other. One
// instance serves the whole grid.
class TModelsGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class goes first, so that the text and the selection's background lie under the
        // swatch and the icons.
        QStyledItemDelegate::paint(p, option, index);
        const QRect cell = option.rect;
        const QVariant swatch = index.data(kSwatchRole);
        if (swatch.isValid()) {
            p->save();
            p->setPen(Qt::black);
            p->setBrush(swatch.value<QColor>());
            p->drawRect(cell.adjusted(4, 3, -5, -4));
            p->restore();
        }
        // Icons are centred in height and start 4 pixels from the cell's left edge, each kSize + 4
        // after the one before. ViewIconAt turns a click back into an icon by the same figures, so
        // the two must change together.
        const int y = cell.top() + (cell.height() - ImageListTIN::kSize) / 2;
        int x = cell.left() + kIconGap;
        for (const QVariant& image : index.data(kImagesRole).toList()) {
            p->drawPixmap(x, y, ImageListTIN::Get(image.toInt()));
            x += ImageListTIN::kSize + kIconGap;
        }
        if (index.data(kLockRole).toBool())
            p->drawPixmap(cell.right() + 1 - ImageListTIN::kSize - 2, y, ImageListTIN::Get(0));
    }
};

// The grid highlights exactly the selected records (selecting row by row would keep only the last).
template <class Rec> void ShowSelection(QTableWidget* grid, const std::vector<std::unique_ptr<Rec>>& list)
{
    // The whole selection is built first and set in one step, replacing the old one. This fires
    // the grid's selection signal, so it must run while m_Updating is set, or the handler would
    // post the rows back as new clicks.
    QItemSelection selection;
    for (int i = 0; i < int(list.size()) && i < grid->rowCount(); ++i)
        if (list[size_t(i)]->Has(Rec::flgSelected))
            selection.select(grid->model()->index(i, 0), grid->model()->index(i, grid->columnCount() - 1));
    grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void SetSwatch(QTableWidget* grid, int row, const tagCOLORSTRUCT& color, const TFrameSelColor* frame)
{
    // A model coloured by layer gets no swatch; its cell shows the by-layer text. The cell in
    // column 3 must already exist when a swatch is set.
    if (color.kind == gcCOLOR_BYLAYER)
        return;
    // The frame answers a colour reference: red in the low byte.
    const int ref = frame->GetScreenColor(color);
    // The bytes are taken apart from the low end: 0xFF8000 gives red 0, green 128 and blue 255.
    grid->item(row, 3)->setData(kSwatchRole, QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF));
}
} // namespace

TDlgTINsMgr::TDlgTINsMgr(QWidget* owner, CCadManager* manager, CDocument* document, CB3DProject* project)
    : TMessageForm<QDialog>(owner), m_CadManager(manager), m_Document(document), m_Project(project)
{
    setObjectName(QStringLiteral("DlgTINsMgr"));
    // The commands and the file question are held as replaceable functions and tested for being
    // set before use. Without a main window link the command fails with false, which the clipboard
    // copy reports to the user.
    RunCommand = [](int32_t id) {
        TMainWndLink* link = TMainWndLink::Instance();
        if (!link)
            return false;
        link->InvalidateCommandStates(true);
        return link->ExecuteCommand(nullptr, id, 0);
    };
    RunCommandByName = [](const QString& name, intptr_t parameter) {
        TMainWndLink* link = TMainWndLink::Instance();
        return link && link->ExecuteCommandByName(nullptr, name, parameter);
    };
    AskSaveFile = [this](const QString& title, const QString& ext, const QString& filter) {
        // A cancelled dialog answers an empty path, and the callers take an empty path as the
        // user's no. The default suffix is added by Qt when the typed name has none.
        QFileDialog dlg(this, title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(ext);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    // The order counts: SetTexts needs the widgets made by BuildUi, and RefreshAll further down
    // needs both the records and the widgets.
    LoadRecords(true);
    BuildUi();
    SetTexts();
    SuspendCadWndAutoActivation();
    // The remembered page, unless it would be empty while the other is not.
    int page = g_LastPage;
    // With page 0 remembered, no TINs and two clouds, the dialog opens on page 1. If both lists
    // are empty, or the order page was the last one, the remembered page stays.
    if (page == 0 && m_Tins.empty() && !m_Clouds.empty())
        page = 1;
    else if (page == 1 && m_Clouds.empty() && !m_Tins.empty())
        page = 0;
    // Setting the page would fire currentChanged and refresh everything; the guard leaves that to
    // the single RefreshAll below.
    m_Updating = true;
    pcModels->setCurrentIndex(page);
    m_Updating = false;
    RefreshAll();
}

TDlgTINsMgr::~TDlgTINsMgr()
{
    // Undoes the suspension made in the constructor, so the two must stay paired. The tab widget
    // can still be asked here, because child widgets are deleted only after this body has run.
    RestoreCadWndAutoActivation();
    g_LastPage = pcModels->currentIndex();
}

// ---- loading ----
void TDlgTINsMgr::LoadRecords(bool selectCurrent)
{
    // The deleted lists are emptied too. Records point at entities they do not own, and after an
    // Apply the entities of deleted records are gone, so no old record may outlive a reload.
    m_Tins.clear();
    m_DeletedTins.clear();
    m_Clouds.clear();
    m_DeletedClouds.clear();
    if (!m_CadManager)
        return;
    CEntityTriangles* activeTin = m_CadManager->GetActiveTriangles();
    // The cast in the loop rests on the walk giving only entities of the Triangles class.
    for (CCadEntity* e = m_CadManager->FirstEntityObjByType(EWalkClass::Triangles); e;
         e = m_CadManager->NextEntityObjByType(e, EWalkClass::Triangles)) {
        auto* t = static_cast<CEntityTriangles*>(e);
        auto r = std::make_unique<TDlgTINsMgrRec>();
        r->entity = t;
        if (t == activeTin)
            r->flags |= TDlgTINsMgrRec::flgCurrent;
        if (t->IsNoDelete())
            r->flags |= TDlgTINsMgrRec::flgNoDelete;
        r->name = t->GetName();
        r->color = t->GetColor();
        r->layerName = Layer(t);
        r->penThick = t->GetPenThick();
        r->viewShade = t->GetShade();
        r->viewZBuffer = t->GetUseZBuffer();
        r->viewHideEdges = t->GetHideEdges();
        r->viewHiliteConstr = t->GetHiliteConstraints();
        r->viewFastDraw = t->GetFastDraw();
        // Two copies are kept: allowCopy follows the user's edits, while origAllowCopy keeps the
        // entity's own switch, which btnCopyToClipboardClick puts back after borrowing it.
        r->allowCopy = r->origAllowCopy = t->IsCopyToCBEnabled();
        r->displayOrder = t->GetDisplayOrder();
        m_Tins.push_back(std::move(r));
    }
    CEntityPointCloud* activeCloud = m_CadManager->GetActivePointCloud();
    // Clouds are read the same way, with the properties only they have. The values are copies, so
    // Cancel has nothing to undo in the entities.
    for (CCadEntity* e = m_CadManager->FirstEntityObjByType(EWalkClass::PointCloud); e;
         e = m_CadManager->NextEntityObjByType(e, EWalkClass::PointCloud)) {
        auto* c = static_cast<CEntityPointCloud*>(e);
        auto r = std::make_unique<TDlgCloudsMgrRec>();
        r->entity = c;
        if (c == activeCloud)
            r->flags |= TDlgCloudsMgrRec::flgCurrent;
        if (c->IsNoDelete())
            r->flags |= TDlgCloudsMgrRec::flgNoDelete;
        r->name = c->GetName();
        r->color = c->GetColor();
        r->layerName = Layer(c);
        r->avgPtDist = c->GetEstimatedAvgPointsDistance();
        r->drawOptions = c->GetSimplifiedDrawOptions();
        r->profMaxPtsSearchDist = c->GetProfileMaxPtsSearchDist();
        r->drawOnePtAnyX = c->GetDrawOnePointAnyX();
        r->dotSizeInPixels = c->GetDotSizeInPixels();
        r->displayOrder = c->GetDisplayOrder();
        m_Clouds.push_back(std::move(r));
    }
    // Apply passes false because it puts the selection back by row itself; selecting the current
    // model as well would leave two records selected.
    if (!selectCurrent)
        return;
    auto cur =
        std::find_if(m_Tins.begin(), m_Tins.end(), [](const auto& r) { return r->Has(TDlgTINsMgrRec::flgCurrent); });
    // The current model is selected, or the first one if none is current, so the panels have
    // something to show when the dialog opens. Each list does this for itself.
    if (cur != m_Tins.end())
        (*cur)->flags |= TDlgTINsMgrRec::flgSelected;
    else if (!m_Tins.empty())
        m_Tins.front()->flags |= TDlgTINsMgrRec::flgSelected;
    auto curC = std::find_if(m_Clouds.begin(), m_Clouds.end(),
                             [](const auto& r) { return r->Has(TDlgCloudsMgrRec::flgCurrent); });
    if (curC != m_Clouds.end())
        (*curC)->flags |= TDlgCloudsMgrRec::flgSelected;
    else if (!m_Clouds.empty())
        m_Clouds.front()->flags |= TDlgCloudsMgrRec::flgSelected;
}

// ---- building the window ----
void TDlgTINsMgr::BuildUi()
{
    // Builds in the order widgets, layouts, combo contents, signals. The signals come last because
    // m_Updating is not set here: an item added to a connected combo would run its change handler
    // in the middle of the building.
    pcModels = Named<QTabWidget>(this, "pcModels");
    tsTINs = Named<QWidget>(this, "tsTINs");
    tsClouds = Named<QWidget>(this, "tsClouds");
    tsModelsOrdering = Named<QWidget>(this, "tsModelsOrdering");
    pcModels->addTab(tsTINs, QString());
    pcModels->addTab(tsClouds, QString());
    pcModels->addTab(tsModelsOrdering, QString());
    lblTINCurrent = Named<QLabel>(this, "lblTINCurrent");

    auto makeGrid = [](QWidget* parent, const char* name) {
        auto* g = Named<QTableWidget>(parent, name);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->verticalHeader()->hide();
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return g;
    };
    dgTINs = makeGrid(tsTINs, "dgTINs");
    dgPointClouds = makeGrid(tsClouds, "dgPointClouds");
    dgOrderingAllModels = makeGrid(tsModelsOrdering, "dgOrderingAllModels");
    // The order page moves one model at a time, so only one row can be selected there.
    dgOrderingAllModels->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QTableWidget* g : {dgTINs, dgPointClouds})
        g->setItemDelegate(new TModelsGridDelegate(g));
    // A click on the display icons toggles a switch; it neither moves nor selects.
    dgTINs->viewport()->installEventFilter(this);

    // TIN page
    auto dots = [](QWidget* parent, const char* name) {
        auto* b = Named<QPushButton>(parent, name);
        b->setText(QStringLiteral("..."));
        b->setFixedWidth(30);
        return b;
    };
    auto beside = [](QWidget* w, QWidget* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(w, 1);
        row->addWidget(button);
        return row;
    };
    edTINName = Named<QLineEdit>(tsTINs, "edTINName");
    cbTINLayer = Named<QComboBox>(tsTINs, "cbTINLayer");
    btnTINLayers = dots(tsTINs, "btnTINLayers");
    frTINColor = Named<TFrameSelColor>(tsTINs, "frTINColor");
    btnTINColors = dots(tsTINs, "btnTINColors");
    cbTINLineThick = Named<QComboBox>(tsTINs, "cbTINLineThick");
    // Free text is allowed beside the listed sizes, so cbTINLineThickChange has to read and check
    // what was typed.
    cbTINLineThick->setEditable(true);
    ckTINShading = Named<QCheckBox>(tsTINs, "ckTINShading");
    cbTINUseZBuffer = Named<QCheckBox>(tsTINs, "cbTINUseZBuffer");
    ckTINShowEdges = Named<QCheckBox>(tsTINs, "ckTINShowEdges");
    ckTINHiliteConstr = Named<QCheckBox>(tsTINs, "ckTINHiliteConstr");
    ckTINFastDraw = Named<QCheckBox>(tsTINs, "ckTINFastDraw");
    ckTINAllowCBCopy = Named<QCheckBox>(tsTINs, "ckTINAllowCBCopy");
    lblTINAreas = Named<QLabel>(tsTINs, "lblTINAreas");
    lblTINExtents = Named<QLabel>(tsTINs, "lblTINExtents");
    {
        auto* form = new QFormLayout;
        form->addRow(Named<QLabel>(tsTINs, "lblTINName"), edTINName);
        form->addRow(Named<QLabel>(tsTINs, "lblTINLayer"), beside(cbTINLayer, btnTINLayers));
        form->addRow(Named<QLabel>(tsTINs, "lblTINColor"), beside(frTINColor, btnTINColors));
        form->addRow(Named<QLabel>(tsTINs, "lblTINEdgesThk"), cbTINLineThick);
        for (QCheckBox* b :
             {ckTINShading, cbTINUseZBuffer, ckTINShowEdges, ckTINHiliteConstr, ckTINFastDraw, ckTINAllowCBCopy})
            form->addRow(QString(), b);
        form->addRow(QString(), lblTINAreas);
        auto* ext = Named<QGroupBox>(tsTINs, "gbTINExtents");
        (new QVBoxLayout(ext))->addWidget(lblTINExtents);
        auto* panel = new QVBoxLayout;
        panel->addLayout(form);
        panel->addWidget(ext);
        panel->addStretch(1);
        auto* page = new QHBoxLayout(tsTINs);
        page->addWidget(dgTINs, 1);
        page->addLayout(panel);
    }
    // Cloud page
    edCloudName = Named<QLineEdit>(tsClouds, "edCloudName");
    cbCloudLayer = Named<QComboBox>(tsClouds, "cbCloudLayer");
    btnCloudLayers = dots(tsClouds, "btnCloudLayers");
    frCloudColor = Named<TFrameSelColor>(tsClouds, "frCloudColor");
    btnCloudColors = dots(tsClouds, "btnCloudColors");
    edCloudAvgPtDist = Named<QLineEdit>(tsClouds, "edCloudAvgPtDist");
    btnCloudCalcAvgPtDist = Named<QPushButton>(tsClouds, "btnCloudCalcAvgPtDist");
    edProfMaxPtsSearchDist = Named<QLineEdit>(tsClouds, "edProfMaxPtsSearchDist");
    cbShowOnePtAny = Named<QComboBox>(tsClouds, "cbShowOnePtAny");
    cbShowOnePtAny->setEditable(true);
    for (int n : kOnePtItems)
        cbShowOnePtAny->addItem(QString::number(n));
    cbDotSizeInPixels = Named<QComboBox>(tsClouds, "cbDotSizeInPixels");
    cbDotSizeInPixels->setEditable(true);
    for (const char* s : kDotItems)
        cbDotSizeInPixels->addItem(QString::fromLatin1(s));
    ckPTCFastDraw = Named<QCheckBox>(tsClouds, "ckPTCFastDraw");
    ckPTCShading = Named<QCheckBox>(tsClouds, "ckPTCShading");
    ckPTCShowEdges = Named<QCheckBox>(tsClouds, "ckPTCShowEdges");
    ckPTCShowVtx = Named<QCheckBox>(tsClouds, "ckPTCShowVtx");
    ckPTCSemplifiedDEMIn3DView = Named<QCheckBox>(tsClouds, "ckPTCSemplifiedDEMIn3DView");
    edPTCDEMSpacing = Named<QLineEdit>(tsClouds, "edPTCDEMSpacing");
    lblPtCExtents = Named<QLabel>(tsClouds, "lblPtCExtents");
    {
        auto* form = new QFormLayout;
        form->addRow(Named<QLabel>(tsClouds, "lblCloudName"), edCloudName);
        form->addRow(Named<QLabel>(tsClouds, "lblCloudLayer"), beside(cbCloudLayer, btnCloudLayers));
        form->addRow(Named<QLabel>(tsClouds, "lblCloudColor"), beside(frCloudColor, btnCloudColors));
        auto* avg = new QHBoxLayout;
        avg->addWidget(edCloudAvgPtDist);
        avg->addWidget(btnCloudCalcAvgPtDist);
        form->addRow(Named<QLabel>(tsClouds, "lblCloudAvgPtDist"), avg);
        form->addRow(Named<QLabel>(tsClouds, "lblProfMaxPtsSearchDist"), edProfMaxPtsSearchDist);
        form->addRow(Named<QLabel>(tsClouds, "lblShowOnePtAny"), cbShowOnePtAny);
        form->addRow(Named<QLabel>(tsClouds, "lblDotSizeInPixels"), cbDotSizeInPixels);
        for (QCheckBox* b : {ckPTCFastDraw, ckPTCShading, ckPTCShowEdges, ckPTCShowVtx, ckPTCSemplifiedDEMIn3DView})
            form->addRow(QString(), b);
        auto* spacing = new QHBoxLayout;
        spacing->addWidget(edPTCDEMSpacing);
        spacing->addWidget(Named<QLabel>(tsClouds, "lblPTCDEMSpacing2"));
        form->addRow(Named<QLabel>(tsClouds, "lblPTCDEMSpacing"), spacing);
        auto* ext = Named<QGroupBox>(tsClouds, "gbPtCExtents");
        (new QVBoxLayout(ext))->addWidget(lblPtCExtents);
        auto* panel = new QVBoxLayout;
        panel->addLayout(form);
        panel->addWidget(ext);
        panel->addStretch(1);
        auto* page = new QHBoxLayout(tsClouds);
        page->addWidget(dgPointClouds, 1);
        page->addLayout(panel);
    }
    // Order page
    btnMoveModelUp = Named<QPushButton>(tsModelsOrdering, "btnMoveModelUp");
    btnMoveModelDown = Named<QPushButton>(tsModelsOrdering, "btnMoveModelDown");
    btnInvertModelsOrder = Named<QPushButton>(tsModelsOrdering, "btnInvertModelsOrder");
    btnMoveModelUp->setText(QStringLiteral("\u25B2"));
    btnMoveModelDown->setText(QStringLiteral("\u25BC"));
    btnInvertModelsOrder->setText(QStringLiteral("\u21C5"));
    {
        auto* side = new QVBoxLayout;
        side->addWidget(btnMoveModelUp);
        side->addWidget(btnMoveModelDown);
        side->addWidget(btnInvertModelsOrder);
        side->addStretch(1);
        auto* page = new QHBoxLayout(tsModelsOrdering);
        page->addWidget(dgOrderingAllModels, 1);
        page->addLayout(side);
    }
    // Right-hand column
    btnDelete = Named<QPushButton>(this, "btnDelete");
    btnCurrent = Named<QPushButton>(this, "btnCurrent");
    btnCopyToClipboard = Named<QPushButton>(this, "btnCopyToClipboard");
    btnClone = Named<QPushButton>(this, "btnClone");
    btnSelAll = Named<QPushButton>(this, "btnSelAll");
    btnSelCurrent = Named<QPushButton>(this, "btnSelCurrent");
    btnInvertSel = Named<QPushButton>(this, "btnInvertSel");
    btnExport = Named<QPushButton>(this, "btnExport");
    btnGeoRef = Named<QPushButton>(this, "btnGeoRef");
    btnOk = Named<QPushButton>(this, "btnOk");
    btnCancel = Named<QPushButton>(this, "btnCancel");
    btnApply = Named<QPushButton>(this, "btnApply");
    // The actions start without text and get it from SetTexts. Their enabling is decided in
    // UpdateEnabled together with the buttons that open the menus.
    pmExport = new QMenu(this);
    pmExport->setObjectName(QStringLiteral("pmExport"));
    actExportAsESRIGrid = pmExport->addAction(QString());
    actExportAsESRIGrid->setObjectName(QStringLiteral("actExportAsESRIGrid"));
    actExportAsLandXML = pmExport->addAction(QString());
    actExportAsLandXML->setObjectName(QStringLiteral("actExportAsLandXML"));
    actExportAsLAS = pmExport->addAction(QString());
    actExportAsLAS->setObjectName(QStringLiteral("actExportAsLAS"));
    pmGeoRef = new QMenu(this);
    pmGeoRef->setObjectName(QStringLiteral("pmGeoRef"));
    actGeoRefInfo = pmGeoRef->addAction(QString());
    actGeoRefInfo->setObjectName(QStringLiteral("actGeoRefInfo"));
    actGeoRefExec = pmGeoRef->addAction(QString());
    actGeoRefExec->setObjectName(QStringLiteral("actGeoRefExec"));
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {btnCurrent, btnDelete, btnClone, btnCopyToClipboard, btnSelAll, btnSelCurrent, btnInvertSel,
                           btnExport, btnGeoRef})
        column->addWidget(b);
    column->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel, btnApply})
        column->addWidget(b);
    auto* left = new QVBoxLayout;
    left->addWidget(lblTINCurrent);
    left->addWidget(pcModels, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(column);
    // The grids show every column, the display icons included, without scrolling sideways.
    for (auto [grid, widths] : {std::pair{dgTINs, &kTinWidths}, std::pair{dgPointClouds, &kCloudWidths}})
        grid->setMinimumWidth(std::accumulate(widths->begin(), widths->end(), 2 * grid->frameWidth() + 2));
    resize(1220, 560);

    // Layers and colours.
    FillLayerCombos();
    if (m_CadManager) {
        frTINColor->Init(m_CadManager, true, false);
        frCloudColor->Init(m_CadManager, true, false);
    }
    // The by-layer entry must stay at index 0: FillTinPanel chooses index 0 for a thickness of 0,
    // and cbTINLineThickChange compares the typed text with item 0 to recognise it.
    cbTINLineThick->addItem(LoadLangString(102025));
    for (const char* s : kThickItems)
        cbTINLineThick->addItem(QString::fromLatin1(s));

    // Signals.
    connect(pcModels, &QTabWidget::currentChanged, this, [this] {
        if (!m_Updating)
            RefreshAll();
    });
    // The grid is captured with the handler, since both grids share it and it must know which
    // record list the rows belong to.
    for (QTableWidget* g : {dgTINs, dgPointClouds})
        connect(g->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, g](const QItemSelection& on, const QItemSelection& off) { GridSelectionChanged(g, on, off); });
    connect(btnTINLayers, &QPushButton::clicked, this, [this] { LayersButtonClick(true); });
    connect(btnCloudLayers, &QPushButton::clicked, this, [this] { LayersButtonClick(false); });
    connect(btnTINColors, &QPushButton::clicked, this, [this] { ColorButtonClick(true); });
    connect(btnCloudColors, &QPushButton::clicked, this, [this] { ColorButtonClick(false); });
    connect(btnDelete, &QPushButton::clicked, this, &TDlgTINsMgr::btnDeleteClick);
    connect(btnCurrent, &QPushButton::clicked, this, &TDlgTINsMgr::btnCurrentClick);
    connect(btnClone, &QPushButton::clicked, this, &TDlgTINsMgr::btnCloneClick);
    connect(btnCopyToClipboard, &QPushButton::clicked, this, &TDlgTINsMgr::btnCopyToClipboardClick);
    connect(btnSelAll, &QPushButton::clicked, this, &TDlgTINsMgr::btnSelAllClick);
    connect(btnSelCurrent, &QPushButton::clicked, this, &TDlgTINsMgr::btnSelCurrentClick);
    connect(btnInvertSel, &QPushButton::clicked, this, &TDlgTINsMgr::btnInvertSelClick);
    connect(btnMoveModelUp, &QPushButton::clicked, this, &TDlgTINsMgr::btnMoveModelUpClick);
    connect(btnMoveModelDown, &QPushButton::clicked, this, &TDlgTINsMgr::btnMoveModelDownClick);
    connect(btnInvertModelsOrder, &QPushButton::clicked, this, &TDlgTINsMgr::btnInvertModelsOrderClick);
    connect(btnOk, &QPushButton::clicked, this, &TDlgTINsMgr::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TDlgTINsMgr::btnApplyClick);
    connect(btnExport, &QPushButton::clicked, this, [this] { pmExport->popup(btnExport->mapToGlobal(QPoint(0, 0))); });
    connect(btnGeoRef, &QPushButton::clicked, this, [this] { pmGeoRef->popup(btnGeoRef->mapToGlobal(QPoint(0, 0))); });
    connect(actExportAsESRIGrid, &QAction::triggered, this, &TDlgTINsMgr::actExportAsESRIGridExecute);
    connect(actExportAsLandXML, &QAction::triggered, this, &TDlgTINsMgr::actExportAsLandXMLExecute);
    connect(actExportAsLAS, &QAction::triggered, this, &TDlgTINsMgr::actExportAsLASExecute);
    connect(actGeoRefInfo, &QAction::triggered, this, &TDlgTINsMgr::actGeoRefInfoExecute);
    connect(actGeoRefExec, &QAction::triggered, this, &TDlgTINsMgr::actGeoRefExecExecute);
    // Names are taken when editing is finished and not at each letter; otherwise a half-typed name
    // would be stripped, made unique and written back under the user's cursor.
    connect(edTINName, &QLineEdit::editingFinished, this, &TDlgTINsMgr::edTINNameChange);
    connect(edCloudName, &QLineEdit::editingFinished, this, &TDlgTINsMgr::edCloudNameChange);
    // The activated signal comes only from a choice by the user, so refilling the combos or
    // showing another record's layer does not count as an edit.
    connect(cbTINLayer, &QComboBox::activated, this, [this] { LayerChange(true); });
    connect(cbCloudLayer, &QComboBox::activated, this, [this] { LayerChange(false); });
    frTINColor->OnChange = [this] { ColorChange(true); };
    frCloudColor->OnChange = [this] { ColorChange(false); };
    // This signal comes with each keystroke as well as with a choice. Its handler therefore leaves
    // the panel alone and refills only the grids.
    connect(cbTINLineThick, &QComboBox::currentTextChanged, this, &TDlgTINsMgr::cbTINLineThickChange);
    // The clicked signal is not sent when FillTinPanel sets the check states, so only the user's
    // click gets to TinSwitchClick. The cloud switches below work alike.
    for (QCheckBox* b :
         {ckTINShading, cbTINUseZBuffer, ckTINShowEdges, ckTINHiliteConstr, ckTINFastDraw, ckTINAllowCBCopy})
        connect(b, &QCheckBox::clicked, this, [this, b] { TinSwitchClick(b); });
    for (QCheckBox* b : {ckPTCFastDraw, ckPTCShading, ckPTCShowEdges, ckPTCShowVtx, ckPTCSemplifiedDEMIn3DView})
        connect(b, &QCheckBox::clicked, this, [this, b] { CloudSwitchClick(b); });
    connect(edCloudAvgPtDist, &QLineEdit::editingFinished, this, &TDlgTINsMgr::edCloudAvgPtDistChange);
    connect(edProfMaxPtsSearchDist, &QLineEdit::editingFinished, this, &TDlgTINsMgr::edProfMaxPtsSearchDistChange);
    connect(cbShowOnePtAny, &QComboBox::currentTextChanged, this, &TDlgTINsMgr::cbShowOnePtAnyChange);
    connect(cbDotSizeInPixels, &QComboBox::currentTextChanged, this, &TDlgTINsMgr::cbDotSizeInPixelsChange);
    connect(edPTCDEMSpacing, &QLineEdit::editingFinished, this, &TDlgTINsMgr::edPTCDEMSpacingChange);
    connect(btnCloudCalcAvgPtDist, &QPushButton::clicked, this, [this] {
        // The estimate is worked out from the entity but kept in the record, with its flag set, so
        // it becomes the cloud's value only on OK or Apply. It needs exactly one selected cloud.
        TDlgCloudsMgrRec* r = FirstSelectedCloud();
        if (!r || SelectedCloudCount() != 1 || !r->entity)
            return;
        r->avgPtDist = r->entity->EstimateAvgPointsDistance();
        r->flags |= TDlgCloudsMgrRec::flgAvgDistChanged;
        RefreshAll();
    });
}

void TDlgTINsMgr::SetTexts()
{
    setWindowTitle(LoadLangString(102042));
    struct {
        QWidget* w;
        int id;
    } const texts[] = {
        {btnCurrent, 102003},
        {btnDelete, 102004},
        {btnClone, 102005},
        {btnCopyToClipboard, 102006},
        {ckTINShading, 102011},
        {ckTINShowEdges, 102012},
        {ckTINHiliteConstr, 102013},
        {ckTINFastDraw, 102014},
        {ckTINAllowCBCopy, 102015},
        {btnOk, 102016},
        {btnCancel, 102017},
        {btnApply, 102018},
        {btnExport, 102039},
        {ckPTCFastDraw, 102052},
        {ckPTCShading, 102053},
        {ckPTCShowEdges, 102054},
        {ckPTCShowVtx, 102055},
        {ckPTCSemplifiedDEMIn3DView, 102059},
        {btnCloudCalcAvgPtDist, 102066},
        {btnInvertSel, 102068},
        {btnSelAll, 102069},
        {btnSelCurrent, 102072},
        {btnGeoRef, 102085},
        {cbTINUseZBuffer, 102093},
    };
    // The table holds plain widgets, and the cast passes over one that is not a button. A new
    // entry of another kind would need its own way of setting the text.
    for (const auto& t : texts)
        if (auto* b = qobject_cast<QAbstractButton*>(t.w))
            b->setText(LoadLangString(t.id));
    const std::pair<const char*, int> labels[] = {
        {"lblTINName", 102007},         {"lblCloudName", 102007},      {"lblTINLayer", 102008},
        {"lblCloudLayer", 102008},      {"lblTINColor", 102009},       {"lblCloudColor", 102009},
        {"lblTINEdgesThk", 102010},     {"lblPTCDEMSpacing", 102056},  {"lblPTCDEMSpacing2", 102057},
        {"lblShowOnePtAny", 102061},    {"lblCloudAvgPtDist", 102065}, {"lblProfMaxPtsSearchDist", 102067},
        {"lblDotSizeInPixels", 102092},
    };
    // Most of these labels have no member of their own and are looked up by object name among all
    // descendants; a name that is not found is passed over silently.
    for (const auto& [name, id] : labels)
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(LoadLangString(id));
    for (const char* name : {"gbTINExtents", "gbPtCExtents"})
        if (auto* g = findChild<QGroupBox*>(QString::fromLatin1(name)))
            g->setTitle(QLatin1Char(' ') + LoadLangString(102078) + QLatin1Char(' '));
    // The tab indices 0, 1 and 2 are fixed by the order of addTab in BuildUi; g_LastPage stores
    // the same numbers.
    pcModels->setTabText(0, LoadLangString(102062));
    pcModels->setTabText(1, LoadLangString(102063));
    pcModels->setTabText(2, LoadLangString(102064));
    actExportAsESRIGrid->setText(LoadLangString(102040));
    actExportAsLandXML->setText(LoadLangString(102076));
    actExportAsLAS->setText(LoadLangString(102094));
    actGeoRefInfo->setText(LoadLangString(102086));
    actGeoRefExec->setText(LoadLangString(102087));
}

// ---- queries ----
bool TDlgTINsMgr::OnTinPage() const
{
    return pcModels->currentWidget() == tsTINs;
}

bool TDlgTINsMgr::OnCloudPage() const
{
    return pcModels->currentWidget() == tsClouds;
}

TDlgTINsMgrRec* TDlgTINsMgr::FirstSelectedTin() const
{
    // First means first in the list, not first clicked. The panel shows this record, and a switch
    // click takes its new value from it.
    for (const auto& r : m_Tins)
        if (r->Has(TDlgTINsMgrRec::flgSelected))
            return r.get();
    return nullptr;
}

TDlgCloudsMgrRec* TDlgTINsMgr::FirstSelectedCloud() const
{
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected))
            return r.get();
    return nullptr;
}

int TDlgTINsMgr::SelectedTinCount() const
{
    return int(
        std::count_if(m_Tins.begin(), m_Tins.end(), [](const auto& r) { return r->Has(TDlgTINsMgrRec::flgSelected); }));
}

int TDlgTINsMgr::SelectedCloudCount() const
{
    return int(std::count_if(m_Clouds.begin(), m_Clouds.end(),
                             [](const auto& r) { return r->Has(TDlgCloudsMgrRec::flgSelected); }));
}

bool TDlgTINsMgr::IsNameFreeForTIN(const QString& name, const TDlgTINsMgrRec* self) const
{
    // Names are unique across TINs and clouds together and without regard to case, so a cloud
    // "GROUND" blocks a TIN "Ground". The record being renamed is passed as self and does not
    // block its own name. Deleted records are not looked at, so their names are free again at
    // once.
    for (const auto& r : m_Tins)
        if (r.get() != self && r->name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    for (const auto& r : m_Clouds)
        if (r->name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool TDlgTINsMgr::IsNameFreeForCloud(const QString& name, const TDlgCloudsMgrRec* self) const
{
    // The same rule from the cloud's side: here self is left out among the clouds, and every TIN
    // counts.
    for (const auto& r : m_Clouds)
        if (r.get() != self && r->name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    for (const auto& r : m_Tins)
        if (r->name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

std::vector<TDlgTINsMgr::SOrderItem> TDlgTINsMgr::BuildOrderList()
{
    // The items point at the records, and Order() writes through to them, so a change made to the
    // list is a change to the records. The list must not be used after a record is removed. Models
    // with display order -1 are left out.
    std::vector<SOrderItem> items;
    for (const auto& r : m_Tins)
        if (r->displayOrder != -1)
            items.push_back({12, r.get(), nullptr});
    for (const auto& r : m_Clouds)
        if (r->displayOrder != -1)
            items.push_back({14, nullptr, r.get()});
    // The stable sort keeps models of equal order as they were put in, TINs before clouds. New
    // clones carry -2 and so come before those already numbered from 0.
    std::stable_sort(items.begin(), items.end(),
                     [](const SOrderItem& a, const SOrderItem& b) { return a.Order() < b.Order(); });
    // Closes gaps and doubles: orders -2, 0, 1 and 5 become 0, 1, 2 and 3. The change flag is not
    // set here, so simply showing the list does not count as an edit.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].Order() = int32_t(i);
    return items;
}

// ---- refreshing ----
void TDlgTINsMgr::RefreshAll()
{
    // A plain switch, not a counter: RefreshAll ends by clearing it, so calling it from inside
    // another guarded stretch would lift that guard too early.
    m_Updating = true;
    FillGrids();
    FillTinPanel();
    FillCloudPanel();
    m_Updating = false;
    // Comes after the panels are filled because it reads the check states just set there, such as
    // shading for the Z-buffer box.
    UpdateEnabled();
}

void TDlgTINsMgr::FillGrids()
{
    // The current row is shown between marks: row index 2 reads ">3<" when current and "3"
    // otherwise. It is read while the cells are filled, so a later change of current row shows
    // only at the next refill.
    auto rowText = [](QTableWidget* g, int r) {
        return g->currentRow() == r ? QStringLiteral(">%1<").arg(r + 1) : QString::number(r + 1);
    };
    const int tinRow = dgTINs->currentRow(), cloudRow = dgPointClouds->currentRow();
    SetTableSize(dgTINs, int(m_Tins.size()), kTinWidths, {102019, 102020, 102021, 102022, 102023, 102024});
    for (int i = 0; i < int(m_Tins.size()); ++i) {
        const TDlgTINsMgrRec& r = *m_Tins[size_t(i)];
        SetCell(dgTINs, i, 0, rowText(dgTINs, i), r.Has(TDlgTINsMgrRec::flgCurrent));
        SetCell(dgTINs, i, 1, r.name);
        SetCell(dgTINs, i, 2, r.layerName);
        SetCell(dgTINs, i, 3, r.color.kind == gcCOLOR_BYLAYER ? LoadLangString(102025) : QString());
        SetSwatch(dgTINs, i, r.color, frTINColor);
        // Thickness is kept in millionths, with 0 for by layer: a stored 250 is passed on as
        // 0.00025.
        SetCell(dgTINs, i, 4, r.penThick == 0 ? LoadLangString(102025) : _Double2StrW(r.penThick * 0.000001, 2));
        SetCell(dgTINs, i, kViewColumn, QString());
        QVariantList images;
        // The icons come from the record, so a pending switch shows in the grid before it is
        // applied. The lock marks a record that may be neither renamed nor deleted.
        for (int image : ViewImages(r))
            images << image;
        dgTINs->item(i, kViewColumn)->setData(kImagesRole, images);
        dgTINs->item(i, kViewColumn)->setData(kLockRole, r.Has(TDlgTINsMgrRec::flgNoDelete));
    }
    ShowSelection(dgTINs, m_Tins);
    // The current row is put back with NoUpdate, because a plain setCurrentCell would select that
    // row and undo the selection just shown. A row that no longer exists is left out.
    if (tinRow >= 0 && tinRow < dgTINs->rowCount())
        dgTINs->setCurrentCell(tinRow, 0, QItemSelectionModel::NoUpdate);
    SetTableSize(dgPointClouds, int(m_Clouds.size()), kCloudWidths, {102019, 102020, 102021, 102022, 102043, 102044});
    for (int i = 0; i < int(m_Clouds.size()); ++i) {
        const TDlgCloudsMgrRec& r = *m_Clouds[size_t(i)];
        SetCell(dgPointClouds, i, 0, rowText(dgPointClouds, i), r.Has(TDlgCloudsMgrRec::flgCurrent));
        SetCell(dgPointClouds, i, 1, r.name);
        SetCell(dgPointClouds, i, 2, r.layerName);
        SetCell(dgPointClouds, i, 3, r.color.kind == gcCOLOR_BYLAYER ? LoadLangString(102025) : QString());
        SetSwatch(dgPointClouds, i, r.color, frCloudColor);
        SetCell(dgPointClouds, i, 4, r.entity ? QString::number(r.entity->GetPointCount()) : QString());
        // An average distance that is not finite or not above zero is shown as "?", so the user
        // can see that it still has to be estimated or typed.
        SetCell(dgPointClouds, i, 5,
                std::isfinite(r.avgPtDist) && r.avgPtDist > 0 ? QString::asprintf("%0.3lf", r.avgPtDist)
                                                              : QStringLiteral("?"));
    }
    ShowSelection(dgPointClouds, m_Clouds);
    if (cloudRow >= 0 && cloudRow < dgPointClouds->rowCount())
        dgPointClouds->setCurrentCell(cloudRow, 0, QItemSelectionModel::NoUpdate);
    const int orderRow = dgOrderingAllModels->currentRow();
    // Building the list renumbers the display orders as a side effect, so after each refill the
    // rows of this grid and the numbers in the records agree. MoveOrderRow counts on that.
    const std::vector<SOrderItem> order = BuildOrderList();
    SetTableSize(dgOrderingAllModels, int(order.size()), {42, 340, 200}, {102019, 102020, 102070});
    for (int i = 0; i < int(order.size()); ++i) {
        SetCell(dgOrderingAllModels, i, 0, rowText(dgOrderingAllModels, i));
        dgOrderingAllModels->item(i, 0)->setTextAlignment(Qt::AlignCenter);
        SetCell(dgOrderingAllModels, i, 1, order[size_t(i)].Name());
        SetCell(dgOrderingAllModels, i, 2, LoadLangString(order[size_t(i)].type == 12 ? 102074 : 102075));
    }
    if (orderRow >= 0 && orderRow < dgOrderingAllModels->rowCount())
        dgOrderingAllModels->selectRow(orderRow);

    // The current model's label: TINs first.
    QString current;
    // Each loop stops as soon as the text is set, so one model at most is named and a TIN wins
    // over a cloud. A second TIN named Ground gives " : Ground [#2]", the number being its row.
    for (size_t i = 0; i < m_Tins.size() && current.isEmpty(); ++i)
        if (m_Tins[i]->Has(TDlgTINsMgrRec::flgCurrent))
            current = QStringLiteral(" : %1 [#%2]").arg(m_Tins[i]->name).arg(i + 1);
    for (size_t i = 0; i < m_Clouds.size() && current.isEmpty(); ++i)
        if (m_Clouds[i]->Has(TDlgCloudsMgrRec::flgCurrent))
            current = QStringLiteral(" : %1 [#%2]").arg(m_Clouds[i]->name).arg(i + 1);
    lblTINCurrent->setText(LoadLangString(102001) +
                           (current.isEmpty() ? QStringLiteral(" : ") + LoadLangString(102002) : current));
}

void TDlgTINsMgr::FillTinPanel()
{
    TDlgTINsMgrRec* r = FirstSelectedTin();
    const bool many = SelectedTinCount() > 1;
    // With several records selected a box shows neither on nor off, whatever the records hold.
    // Tristate is switched off again for a single record.
    auto tri = [many](QCheckBox* b, bool on) {
        b->setTristate(many);
        b->setCheckState(many ? Qt::PartiallyChecked : (on ? Qt::Checked : Qt::Unchecked));
    };
    // Nothing selected and several selected both empty the panel. The empty fields mean no common
    // value, which is why ApplyLayer passes over an empty combo.
    if (!r || many) {
        edTINName->clear();
        cbTINLayer->setCurrentIndex(-1);
        cbTINLineThick->setCurrentIndex(-1);
        for (QCheckBox* b :
             {ckTINShading, cbTINUseZBuffer, ckTINShowEdges, ckTINHiliteConstr, ckTINFastDraw, ckTINAllowCBCopy})
            tri(b, false);
        lblTINAreas->clear();
        lblTINExtents->clear();
        return;
    }
    edTINName->setText(r->name);
    cbTINLayer->setCurrentIndex(cbTINLayer->findText(r->layerName, Qt::MatchFixedString));
    frTINColor->SetColor(r->color);
    if (r->penThick == 0)
        cbTINLineThick->setCurrentIndex(0);
    else
        cbTINLineThick->setEditText(_Double2StrW(r->penThick * 0.000001, 2));
    tri(ckTINShading, r->viewShade);
    tri(cbTINUseZBuffer, r->viewZBuffer);
    // The box says show and the record says hide, so the value is turned round here.
    // TinSwitchClick toggles the stored value and needs no such turn.
    tri(ckTINShowEdges, !r->viewHideEdges);
    tri(ckTINHiliteConstr, r->viewHiliteConstr);
    tri(ckTINFastDraw, r->viewFastDraw);
    tri(ckTINAllowCBCopy, r->allowCopy);
    double a2 = 0, a3 = 0;
    if (r->entity)
        r->entity->CalcTotalAreas(a2, a3);
    lblTINAreas->setText(FormatLangString(102077, QString::asprintf("%12.1f m^2", a2).trimmed(),
                                          QString::asprintf("%12.1f m^2", a3).trimmed()));
    double x0, y0, z0, x1, y1, z1;
    // The texts fill the places %1 to %10 in one call, and the second call takes the lowest two
    // left, %11 and %12. A model that cannot give its extents leaves the label empty.
    if (r->entity && r->entity->I3DModel_Get3DExtents(x0, y0, z0, x1, y1, z1))
        lblTINExtents->setText(QStringLiteral("%1 %2   %3 %4\n%5 %6   %7 %8\n%9 %10   %11 %12")
                                   .arg(LoadLangString(102079), _Double2StrW(x0, NUM_KIND_EAST), LoadLangString(102080),
                                        _Double2StrW(x1, NUM_KIND_EAST), LoadLangString(102081),
                                        _Double2StrW(y0, NUM_KIND_NORTH), LoadLangString(102082),
                                        _Double2StrW(y1, NUM_KIND_NORTH), LoadLangString(102083),
                                        _Double2StrW(z0, NUM_KIND_ELEVATION))
                                   .arg(LoadLangString(102084), _Double2StrW(z1, NUM_KIND_ELEVATION)));
    else
        lblTINExtents->clear();
}

void TDlgTINsMgr::FillCloudPanel()
{
    TDlgCloudsMgrRec* r = FirstSelectedCloud();
    const bool many = SelectedCloudCount() > 1;
    auto tri = [many](QCheckBox* b, bool on) {
        b->setTristate(many);
        b->setCheckState(many ? Qt::PartiallyChecked : (on ? Qt::Checked : Qt::Unchecked));
    };
    // As on the TIN page, none or several selected clouds leave the fields empty and the switches
    // unset or undecided.
    if (!r || many) {
        for (QLineEdit* e : {edCloudName, edCloudAvgPtDist, edProfMaxPtsSearchDist, edPTCDEMSpacing})
            e->clear();
        cbCloudLayer->setCurrentIndex(-1);
        for (QCheckBox* b : {ckPTCFastDraw, ckPTCShading, ckPTCShowEdges, ckPTCShowVtx, ckPTCSemplifiedDEMIn3DView})
            tri(b, false);
        lblPtCExtents->clear();
        return;
    }
    edCloudName->setText(r->name);
    cbCloudLayer->setCurrentIndex(cbCloudLayer->findText(r->layerName, Qt::MatchFixedString));
    frCloudColor->SetColor(r->color);
    edCloudAvgPtDist->setText(_Double2StrW(r->avgPtDist, NUM_KIND_DISTANCE));
    edProfMaxPtsSearchDist->setText(_Double2StrW(r->profMaxPtsSearchDist, NUM_KIND_DISTANCE));
    cbShowOnePtAny->setEditText(QString::number(r->drawOnePtAnyX));
    // Zero is written with the same text as the first combo item, and cbDotSizeInPixelsChange
    // reads it back as 0.
    cbDotSizeInPixels->setEditText(r->dotSizeInPixels == 0 ? QStringLiteral("0 (auto)")
                                                           : QString::number(r->dotSizeInPixels));
    tri(ckPTCFastDraw, r->drawOptions.showAsReducedDem);
    tri(ckPTCShading, r->drawOptions.shading);
    tri(ckPTCShowEdges, r->drawOptions.showEdges);
    tri(ckPTCShowVtx, r->drawOptions.showVertices);
    tri(ckPTCSemplifiedDEMIn3DView, r->drawOptions.demIn3DView);
    edPTCDEMSpacing->setText(_Double2StrW(r->drawOptions.demSpacing, NUM_KIND_DISTANCE));
    double x0, y0, z0, x1, y1, z1;
    if (r->entity && r->entity->I3DModel_Get3DExtents(x0, y0, z0, x1, y1, z1))
        lblPtCExtents->setText(QStringLiteral("%1 %2 - %3\n%4 %5 - %6")
                                   .arg(LoadLangString(102079), _Double2StrW(x0, NUM_KIND_EAST),
                                        _Double2StrW(x1, NUM_KIND_EAST), LoadLangString(102081),
                                        _Double2StrW(y0, NUM_KIND_NORTH), _Double2StrW(y1, NUM_KIND_NORTH)));
    else
        lblPtCExtents->clear();
}

void TDlgTINsMgr::UpdateEnabled()
{
    const bool tinPage = OnTinPage(), cloudPage = OnCloudPage();
    TDlgTINsMgrRec* t = FirstSelectedTin();
    TDlgCloudsMgrRec* c = FirstSelectedCloud();
    dgTINs->setEnabled(!m_Tins.empty());
    dgPointClouds->setEnabled(!m_Clouds.empty());
    // TIN panel
    for (QWidget* w : {static_cast<QWidget*>(cbTINLayer), static_cast<QWidget*>(frTINColor),
                       static_cast<QWidget*>(cbTINLineThick), static_cast<QWidget*>(ckTINShading),
                       static_cast<QWidget*>(ckTINShowEdges), static_cast<QWidget*>(ckTINHiliteConstr),
                       static_cast<QWidget*>(ckTINFastDraw), static_cast<QWidget*>(ckTINAllowCBCopy)})
        w->setEnabled(t != nullptr);
    btnTINLayers->setEnabled(t && m_Document);
    btnTINColors->setEnabled(t && m_CadManager);
    edTINName->setEnabled(t && !t->Has(TDlgTINsMgrRec::flgNoDelete));
    // The Z-buffer switch is offered only when shading is fully checked. With several TINs
    // selected the shading box is undecided, so this one is disabled too.
    cbTINUseZBuffer->setEnabled(t && ckTINShading->checkState() == Qt::Checked);
    lblTINAreas->setEnabled(SelectedTinCount() == 1);
    // Cloud panel
    for (QWidget* w : {static_cast<QWidget*>(cbCloudLayer), static_cast<QWidget*>(frCloudColor),
                       static_cast<QWidget*>(edCloudAvgPtDist), static_cast<QWidget*>(edProfMaxPtsSearchDist),
                       static_cast<QWidget*>(cbShowOnePtAny), static_cast<QWidget*>(cbDotSizeInPixels),
                       static_cast<QWidget*>(ckPTCFastDraw)})
        w->setEnabled(c != nullptr);
    btnCloudLayers->setEnabled(c && m_Document);
    btnCloudColors->setEnabled(c && m_CadManager);
    edCloudName->setEnabled(c && !c->Has(TDlgCloudsMgrRec::flgNoDelete));
    btnCloudCalcAvgPtDist->setEnabled(SelectedCloudCount() == 1);
    // The detail switches belong to the reduced display and follow its box. Several selected
    // clouds leave that box undecided, which disables the whole group.
    const bool dem = c && ckPTCFastDraw->checkState() == Qt::Checked;
    for (QCheckBox* b : {ckPTCShading, ckPTCShowEdges, ckPTCShowVtx, ckPTCSemplifiedDEMIn3DView})
        b->setEnabled(dem);
    edPTCDEMSpacing->setEnabled(dem && SelectedCloudCount() == 1);
    // Buttons
    bool current = false, copy = false, del = false, clone = false, all = false, selCur = false;
    bool grid = false, landXml = false;
    if (tinPage) {
        // Current, copy, delete and clone are judged by the first selected record alone. The click
        // handlers test each record again, so a locked one further down the selection is still not
        // deleted.
        current = copy = t != nullptr;
        del = t && !t->Has(TDlgTINsMgrRec::flgNoDelete) && !t->Has(TDlgTINsMgrRec::flgIsClone);
        clone = t && !t->Has(TDlgTINsMgrRec::flgIsClone);
        all = !m_Tins.empty();
        selCur =
            std::any_of(m_Tins.begin(), m_Tins.end(), [](const auto& r) { return r->Has(TDlgTINsMgrRec::flgCurrent); });
        // Exports work on one model, so two or more selected rows disable them. None selected is
        // allowed, because ExportModel then takes the grid's current row or the first.
        landXml = !m_Tins.empty() && SelectedTinCount() <= 1;
    } else if (cloudPage) {
        current = copy = c != nullptr;
        del = c && !c->Has(TDlgCloudsMgrRec::flgNoDelete);
        all = !m_Clouds.empty();
        selCur = std::any_of(m_Clouds.begin(), m_Clouds.end(),
                             [](const auto& r) { return r->Has(TDlgCloudsMgrRec::flgCurrent); });
    }
    const bool oneCloud = cloudPage && !m_Clouds.empty() && SelectedCloudCount() <= 1;
    btnCurrent->setEnabled(current);
    btnCopyToClipboard->setEnabled(copy);
    btnDelete->setEnabled(del);
    btnClone->setEnabled(clone);
    btnSelAll->setEnabled(all);
    btnInvertSel->setEnabled(all);
    btnSelCurrent->setEnabled(selCur);
    // The grid export serves both pages, LandXML only TINs, and LAS and georeferencing only
    // clouds. On the order page all of them stay off.
    grid = (tinPage && landXml) || oneCloud;
    actExportAsESRIGrid->setEnabled(grid);
    actExportAsLandXML->setEnabled(landXml);
    actExportAsLAS->setEnabled(oneCloud);
    actGeoRefInfo->setEnabled(oneCloud);
    actGeoRefExec->setEnabled(oneCloud);
    btnExport->setEnabled(landXml || oneCloud);
    btnGeoRef->setEnabled(oneCloud);
    // Order page
    const int n = dgOrderingAllModels->rowCount();
    const int row = dgOrderingAllModels->currentRow();
    dgOrderingAllModels->setEnabled(n > 1);
    // Up needs a row above and down a row below: with four rows, row 0 can only go down and row 3
    // only up. A current row of -1 disables both.
    btnMoveModelUp->setEnabled(row > 0 && row < n);
    btnMoveModelDown->setEnabled(row >= 0 && row < n - 1);
    btnInvertModelsOrder->setEnabled(n > 1);
}

void TDlgTINsMgr::GridSelectionChanged(QTableWidget* grid, const QItemSelection& selected,
                                       const QItemSelection& deselected)
{
    if (m_Updating)
        return;
    // A selected row comes as one index a column, six for these grids, so sets bring them down to
    // single rows. A row named in both selections counts as selected.
    std::set<int> on, off;
    for (const QModelIndex& i : selected.indexes())
        on.insert(i.row());
    for (const QModelIndex& i : deselected.indexes())
        if (!on.count(i.row()))
            off.insert(i.row());
    // Deselected rows lose their flag at once, while new ones wait for the posted message. The
    // message carries the row plus one, so row 0 travels as 1.
    for (int row : off) {
        if (grid == dgTINs && size_t(row) < m_Tins.size())
            m_Tins[size_t(row)]->flags &= ~TDlgTINsMgrRec::flgSelected;
        else if (grid == dgPointClouds && size_t(row) < m_Clouds.size())
            m_Clouds[size_t(row)]->flags &= ~TDlgCloudsMgrRec::flgSelected;
    }
    // A newly selected row is taken when the grid has finished with the click.
    for (int row : on)
        PostMessage(this, WM_SELECTROW, 0, LPARAM(row) + 1);
    // With new rows on the way their messages do the refresh. Refreshing already now would show
    // the records' flags, in which the new row is still missing, and wipe the user's click from
    // the grid.
    if (on.empty())
        RefreshAll();
}

bool TDlgTINsMgr::HandleMessage(TMessage& msg)
{
    if (msg.Msg != WM_SELECTROW)
        return false;
    // Takes off the one added when posting. The page and the list may have changed between the
    // post and now, so both are tested again; a row that no longer fits is dropped but still
    // counts as handled.
    const long row = long(msg.LParam) - 1;
    if (OnTinPage() && row >= 0 && size_t(row) < m_Tins.size())
        m_Tins[size_t(row)]->flags |= TDlgTINsMgrRec::flgSelected;
    else if (OnCloudPage() && row >= 0 && size_t(row) < m_Clouds.size())
        m_Clouds[size_t(row)]->flags |= TDlgCloudsMgrRec::flgSelected;
    else
        return true;
    RefreshAll();
    return true;
}

std::vector<int> TDlgTINsMgr::ViewImages(const TDlgTINsMgrRec& r)
{
    // The place in the list is the switch and the value is the picture. With fast drawing the next
    // three pictures are fixed at 11, 5 and 8, as their switches are not shown then. Without it, a
    // TIN with shading, visible edges, no highlighted constraints and copying allowed gives 2, 9,
    // 3, 7 and 12.
    std::vector<int> images(viCount);
    images[viFastDraw] = r.viewFastDraw ? 1 : 2;
    if (r.viewFastDraw) {
        images[viShading] = 11;
        images[viEdges] = 5;
        images[viConstraints] = 8;
    } else {
        images[viShading] = r.viewShade ? 9 : 10;
        images[viEdges] = r.viewHideEdges ? 4 : 3;
        images[viConstraints] = r.viewHiliteConstr ? 6 : 7;
    }
    images[viCopy] = r.allowCopy ? 12 : 13;
    return images;
}

int TDlgTINsMgr::ViewIconAt(int x)
{
    // Reverses the delegate's layout, with x counted from the cell's left edge: 3 is before the
    // first icon and gives -1, 4 gives icon 0, and 4 + kSize + 4 gives icon 1. The gap after an
    // icon belongs to that icon. Past the last icon the answer is -1 again.
    if (x < kIconGap)
        return -1;
    const int icon = (x - kIconGap) / (ImageListTIN::kSize + kIconGap);
    return icon < viCount ? icon : -1;
}

void TDlgTINsMgr::TinViewIconClick(int row, int icon)
{
    if (m_Updating || row < 0 || size_t(row) >= m_Tins.size() || icon < 0 || icon >= viCount)
        return;
    TDlgTINsMgrRec* r = m_Tins[size_t(row)].get();
    // A click on an icon of an unselected row makes that row the only selected one, so the switch
    // does not change other models. On a row already selected, the whole selection is changed.
    if (!r->Has(TDlgTINsMgrRec::flgSelected)) {
        for (const auto& o : m_Tins)
            o->flags &= ~TDlgTINsMgrRec::flgSelected;
        r->flags |= TDlgTINsMgrRec::flgSelected;
        // The refresh is needed before the test below, since whether a box is enabled depends on
        // the record just selected.
        RefreshAll();
    }
    // Indexed by the icon number, so the order must be that of the places filled in ViewImages. A
    // disabled box makes the click do nothing: the icon obeys the same limits as the panel.
    QCheckBox* const boxes[viCount] = {ckTINFastDraw, ckTINShading, ckTINShowEdges, ckTINHiliteConstr,
                                       ckTINAllowCBCopy};
    if (boxes[icon]->isEnabled())
        TinSwitchClick(boxes[icon]);
}

bool TDlgTINsMgr::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == dgTINs->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                                          type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = dgTINs->indexAt(pos);
        // Only the left button in the icon column is taken over. Press, double click and release
        // are all swallowed, or the grid would still move its current row or selection on one of
        // them.
        if (index.isValid() && index.column() == kViewColumn && mouse->button() == Qt::LeftButton) {
            // The second press of a double click comes as a press too.
            if (type == QEvent::MouseButtonPress)
                TinViewIconClick(index.row(), ViewIconAt(pos.x() - dgTINs->visualRect(index).left()));
            return true;
        }
    }
    return TMessageForm<QDialog>::eventFilter(watched, event);
}

void TDlgTINsMgr::FillLayerCombos()
{
    cbTINLayer->clear();
    cbCloudLayer->clear();
    if (!m_CadManager)
        return;
    QStringList layers;
    for (int i = 0; i < m_CadManager->GetObjectCount(EObjectList::Layers); ++i)
        if (CBaseEntity* l = m_CadManager->GetObjectPtr(EObjectList::Layers, i))
            layers << l->GetName();
    // The TIN combo keeps the manager's order and the cloud combo is sorted. Refilling loses the
    // shown choice, so a call after the start must be followed by RefreshAll.
    cbTINLayer->addItems(layers);
    layers.sort(Qt::CaseInsensitive);
    cbCloudLayer->addItems(layers);
}

// ---- editing ----
namespace {
// Gives the selected records that may be renamed the typed name, each made unique with
// isFree (duplicates "(2)", "(3)"... as needed).
template <class Rec, class IsFree>
void RenameRecords(std::vector<std::unique_ptr<Rec>>& list, CodesDB::TBrvStdCode code, IsFree isFree)
{
    // Counts only records that may be renamed. When there are several, the name is numbered from
    // the start, so none of them gets the bare name: three TINs typed as Ground take the numbers
    // 2, 3 and 4 if these are free.
    const int free = int(std::count_if(
        list.begin(), list.end(), [](const auto& r) { return r->Has(Rec::flgSelected) && !r->Has(Rec::flgNoDelete); }));
    if (free > 1)
        code.MakeDuplicate();
    for (const auto& r : list) {
        if (!r->Has(Rec::flgSelected) || r->Has(Rec::flgNoDelete))
            continue;
        // A record that already bears the name, in whatever case, is left unflagged. Leaving the
        // name field unchanged on a single record is therefore no edit.
        if (r->name.compare(code.AsString(), Qt::CaseInsensitive) == 0)
            continue;
        // The code is not reset between records, so the search goes on from the last number given.
        // Names set earlier in this loop are seen as taken, since they are already in the list.
        while (!isFree(code.AsString(), r.get()))
            code.MakeDuplicate();
        if (r->name.compare(code.AsString(), Qt::CaseInsensitive) != 0) {
            r->name = code.AsString();
            r->flags |= Rec::flgNameChanged;
        }
    }
}
} // namespace

void TDlgTINsMgr::RenameSelected(bool tins, const QString& typed)
{
    const CodesDB::TBrvStdCode code(CleanModelName(typed, tins ? 102026 : 102045));
    if (tins)
        RenameRecords(m_Tins, code,
                      [this](const QString& n, const TDlgTINsMgrRec* r) { return IsNameFreeForTIN(n, r); });
    else
        RenameRecords(m_Clouds, code,
                      [this](const QString& n, const TDlgCloudsMgrRec* r) { return IsNameFreeForCloud(n, r); });
}

void TDlgTINsMgr::edTINNameChange()
{
    if (m_Updating)
        return;
    RenameSelected(true, edTINName->text());
    // The refresh writes the stripped and numbered name back into the field, so the user sees what
    // the record really got.
    RefreshAll();
}

void TDlgTINsMgr::edCloudNameChange()
{
    if (m_Updating)
        return;
    RenameSelected(false, edCloudName->text());
    RefreshAll();
}

void TDlgTINsMgr::LayerChange(bool tins)
{
    if (m_Updating)
        return;
    ApplyLayer(tins);
    RefreshAll();
}

void TDlgTINsMgr::ApplyLayer(bool tins)
{
    const QString name = (tins ? cbTINLayer : cbCloudLayer)->currentText();
    // The combo is empty when no single layer is shown, as with several records selected, and then
    // the layers stay as they are. Only records whose layer really changes are flagged, which
    // keeps the counts in the final question true.
    if (name.isEmpty())
        return;
    if (tins) {
        for (const auto& r : m_Tins)
            if (r->Has(TDlgTINsMgrRec::flgSelected) && r->layerName != name)
                r->layerName = name, r->flags |= TDlgTINsMgrRec::flgLayerChanged;
    } else {
        for (const auto& r : m_Clouds)
            if (r->Has(TDlgCloudsMgrRec::flgSelected) && r->layerName != name)
                r->layerName = name, r->flags |= TDlgCloudsMgrRec::flgLayerChanged;
    }
}

void TDlgTINsMgr::LayersButtonClick(bool tins)
{
    if (m_Updating || !m_Document)
        return;
    // The dialog is given the combo, and the layer is read from it straight afterwards. This must
    // come before FillLayerCombos, which clears the combo and would lose the choice; the refill
    // then brings in layers added or renamed there.
    m_Document->ShowLayersDialog(tins ? cbTINLayer : cbCloudLayer, true);
    ApplyLayer(tins);
    FillLayerCombos();
    RefreshAll();
}

void TDlgTINsMgr::ColorChange(bool tins)
{
    if (m_Updating)
        return;
    tagCOLORSTRUCT c;
    (tins ? frTINColor : frCloudColor)->GetColor(c);
    ApplyColor(tins, c);
}

void TDlgTINsMgr::ColorButtonClick(bool tins)
{
    if (m_Updating || !m_CadManager)
        return;
    int index = 0;
    const TFrameSelColor::TPicker& pick = TFrameSelColor::Picker();
    // Nothing changes without a picker, after a cancel or for an index outside 0 to 255, which
    // would not fit the byte below. Index 0 stands for by layer, while 7 becomes palette colour 7.
    if (!pick || !pick(this, &m_CadManager->GetPalette(), index) || index < 0 || index > 255)
        return;
    ApplyColor(tins, index == 0 ? tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER) : tagCOLORSTRUCT::Palette(uint8_t(index)));
}

void TDlgTINsMgr::ApplyColor(bool tins, const tagCOLORSTRUCT& c)
{
    // The colour is not compared with the old one: each selected record is flagged, even if it had
    // this colour already.
    if (tins) {
        for (const auto& r : m_Tins)
            if (r->Has(TDlgTINsMgrRec::flgSelected))
                r->color = c, r->flags |= TDlgTINsMgrRec::flgColorChanged;
    } else {
        for (const auto& r : m_Clouds)
            if (r->Has(TDlgCloudsMgrRec::flgSelected))
                r->color = c, r->flags |= TDlgCloudsMgrRec::flgColorChanged;
    }
    RefreshAll();
}

void TDlgTINsMgr::cbTINLineThickChange()
{
    if (m_Updating)
        return;
    double metres = 0;
    // The index can still be 0 after the user has typed over the by-layer entry, so the text is
    // compared too. Only when both match does the value stay 0, meaning by layer.
    if (cbTINLineThick->currentIndex() != 0 || cbTINLineThick->currentText() != cbTINLineThick->itemText(0)) {
        metres = _Str2DoubleW(cbTINLineThick->currentText().trimmed(), NUM_KIND_THICK);
        // Text that gives no usable number, a negative one or 10 and more is passed over without a
        // message, as it may be only half typed.
        if (!IsUsableReal(metres, USABLE_LIMIT_DIALOG) || metres < 0 || metres >= 10)
            return;
    }
    // A reading of 0.00025 becomes 250, the unit the records and the entity's SetPenThick use.
    const float microns = float(metres * 1000000.0);
    for (const auto& r : m_Tins)
        if (r->Has(TDlgTINsMgrRec::flgSelected) && r->penThick != microns)
            r->penThick = microns, r->flags |= TDlgTINsMgrRec::flgThickChanged;
    // Only the grids are refilled. RefreshAll would rewrite the combo's text too and disturb the
    // typing that brought us here.
    m_Updating = true;
    FillGrids();
    m_Updating = false;
    UpdateEnabled();
}

void TDlgTINsMgr::TinSwitchClick(QCheckBox* box)
{
    if (m_Updating)
        return;
    TDlgTINsMgrRec* first = FirstSelectedTin();
    if (!first)
        return;
    // Finds the record's field that belongs to the box, so one piece of code serves all six
    // switches. An unknown box leaves it null and changes nothing.
    bool TDlgTINsMgrRec::*member = nullptr;
    if (box == ckTINShading)
        member = &TDlgTINsMgrRec::viewShade;
    else if (box == cbTINUseZBuffer)
        member = &TDlgTINsMgrRec::viewZBuffer;
    else if (box == ckTINShowEdges)
        member = &TDlgTINsMgrRec::viewHideEdges;
    else if (box == ckTINHiliteConstr)
        member = &TDlgTINsMgrRec::viewHiliteConstr;
    else if (box == ckTINFastDraw)
        member = &TDlgTINsMgrRec::viewFastDraw;
    else if (box == ckTINAllowCBCopy)
        member = &TDlgTINsMgrRec::allowCopy;
    if (!member)
        return;
    // The new value is the opposite of the first selected record's, not the state of the box: the
    // box may be undecided, and a click on an icon does not change it. With the first TIN on and
    // the second off, both become off.
    const bool value = !(first->*member);
    // Copying has its own flag because ApplyChanges counts and writes it apart from the display
    // switches, which are written together.
    const uint32_t flag = box == ckTINAllowCBCopy ? TDlgTINsMgrRec::flgCopyChanged : TDlgTINsMgrRec::flgViewChanged;
    for (const auto& r : m_Tins)
        if (r->Has(TDlgTINsMgrRec::flgSelected))
            r.get()->*member = value, r->flags |= flag;
    RefreshAll();
}

void TDlgTINsMgr::CloudSwitchClick(QCheckBox* box)
{
    if (m_Updating)
        return;
    TDlgCloudsMgrRec* first = FirstSelectedCloud();
    if (!first)
        return;
    uint8_t gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::*member = nullptr;
    if (box == ckPTCFastDraw)
        member = &gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::showAsReducedDem;
    else if (box == ckPTCShading)
        member = &gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::shading;
    else if (box == ckPTCShowEdges)
        member = &gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::showEdges;
    else if (box == ckPTCShowVtx)
        member = &gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::showVertices;
    else if (box == ckPTCSemplifiedDEMIn3DView)
        member = &gcPTCLOUDSIMPLIFIEDDRAWOPTIONS::demIn3DView;
    if (!member)
        return;
    // As with TINs, the first selected cloud decides and the others follow. The fields are bytes,
    // so the switch is stored as 0 or 1, and on commit the options go to the entity as one block.
    const uint8_t value = first->drawOptions.*member ? 0 : 1;
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected))
            r->drawOptions.*member = value, r->flags |= TDlgCloudsMgrRec::flgDrawOptChanged;
    RefreshAll();
}

void TDlgTINsMgr::edCloudAvgPtDistChange()
{
    if (m_Updating)
        return;
    const double v = _Str2DoubleW(edCloudAvgPtDist->text().trimmed(), NUM_KIND_DISTANCE);
    // A value outside 0.001 to 1000 is dropped without a refresh, so the typed text stays in the
    // field to be corrected.
    if (!std::isfinite(v) || v < 0.001 || v > 1000)
        return;
    // Clouds marked as not deletable are passed over here as well. The tolerance of 0.0001 keeps a
    // value that was only rounded for display from being flagged when the field is left untouched.
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete) &&
            std::fabs(r->avgPtDist - v) > 0.0001)
            r->avgPtDist = v, r->flags |= TDlgCloudsMgrRec::flgAvgDistChanged;
    RefreshAll();
}

void TDlgTINsMgr::edProfMaxPtsSearchDistChange()
{
    if (m_Updating)
        return;
    const double v = _Str2DoubleW(edProfMaxPtsSearchDist->text().trimmed(), NUM_KIND_DISTANCE);
    // Unlike the average distance, 0 is accepted here.
    if (!std::isfinite(v) || v < 0 || v > 1000)
        return;
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete) &&
            std::fabs(r->profMaxPtsSearchDist - v) > 0.0001)
            r->profMaxPtsSearchDist = v, r->flags |= TDlgCloudsMgrRec::flgProfDistChanged;
    RefreshAll();
}

void TDlgTINsMgr::cbShowOnePtAnyChange()
{
    if (m_Updating)
        return;
    bool ok = false;
    const int n = cbShowOnePtAny->currentText().trimmed().toInt(&ok);
    // Only whole numbers from 1 to 10000 are taken, so an empty or half-typed field leaves the
    // records alone.
    if (!ok || n < 1 || n > 10000)
        return;
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete) &&
            r->drawOnePtAnyX != uint32_t(n))
            r->drawOnePtAnyX = uint32_t(n), r->flags |= TDlgCloudsMgrRec::flgOnePtAnyChanged;
    m_Updating = true;
    FillGrids();
    m_Updating = false;
    UpdateEnabled();
}

void TDlgTINsMgr::cbDotSizeInPixelsChange()
{
    if (m_Updating)
        return;
    int n = 1;
    // Reads the leading number and ignores what follows, so "0 (auto)" gives 0. Text without a
    // number in front counts as 1.
    if (std::sscanf(cbDotSizeInPixels->currentText().toLatin1().constData(), "%d", &n) != 1)
        n = 1;
    // Sizes are 0 or odd, up to 17: 4 becomes 5, 16 becomes 17, 25 is cut to 17 and -3 becomes 0.
    // Setting the lowest bit leaves odd numbers as they are.
    n = n > 16 ? 17 : n < 1 ? 0 : (n | 1);
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete) &&
            r->dotSizeInPixels != uint32_t(n))
            r->dotSizeInPixels = uint32_t(n), r->flags |= TDlgCloudsMgrRec::flgDotSizeChanged;
    // As with the line thickness, the panel is not refilled, so the field being typed in keeps its
    // text.
    m_Updating = true;
    FillGrids();
    m_Updating = false;
    UpdateEnabled();
}

void TDlgTINsMgr::edPTCDEMSpacingChange()
{
    if (m_Updating)
        return;
    double v = _Str2DoubleW(edPTCDEMSpacing->text().trimmed(), NUM_KIND_DISTANCE);
    if (!std::isfinite(v) || v < 0 || v > 1000)
        return;
    // A spacing is either 0 or at least 0.02: 0.00005 becomes 0, 0.01 becomes 0.02 and 0.5 stays.
    // The refresh at the end shows the value actually taken.
    if (v < 0.0001)
        v = 0;
    else if (v < 0.02)
        v = 0.02;
    for (const auto& r : m_Clouds)
        if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete) &&
            std::fabs(r->drawOptions.demSpacing - v) > 0.001)
            r->drawOptions.demSpacing = float(v), r->flags |= TDlgCloudsMgrRec::flgDrawOptChanged;
    RefreshAll();
}

// ---- buttons ----
void TDlgTINsMgr::btnCurrentClick()
{
    // Goes by the grid's current row, not by the selection, because only one model can be current
    // even when several are selected.
    QTableWidget* grid = OnTinPage() ? dgTINs : OnCloudPage() ? dgPointClouds : nullptr;
    const int row = grid ? grid->currentRow() : -1;
    if (!grid || row < 0 || row >= grid->rowCount())
        return;
    // The mark is cleared in both lists, so making a cloud current also takes it from a TIN.
    for (const auto& r : m_Tins)
        r->flags &= ~TDlgTINsMgrRec::flgCurrent;
    for (const auto& r : m_Clouds)
        r->flags &= ~TDlgCloudsMgrRec::flgCurrent;
    if (grid == dgTINs && size_t(row) < m_Tins.size())
        m_Tins[size_t(row)]->flags |= TDlgTINsMgrRec::flgCurrent;
    else if (grid == dgPointClouds && size_t(row) < m_Clouds.size())
        m_Clouds[size_t(row)]->flags |= TDlgCloudsMgrRec::flgCurrent;
    // No record flag stands for this change, so ApplyChanges needs this switch to tell that
    // something is pending.
    m_CurrentChanged = true;
    RefreshAll();
}

void TDlgTINsMgr::btnDeleteClick()
{
    const bool tins = OnTinPage();
    if (!tins && !OnCloudPage())
        return;
    int n = 0;
    QString firstName;
    if (tins) {
        // Counts what will really go and keeps the first name: n is 0 only at the first hit, so
        // later ones leave firstName as it is. The question shows the name for one model and the
        // number for several.
        for (const auto& r : m_Tins)
            if (r->Has(TDlgTINsMgrRec::flgSelected) && !r->Has(TDlgTINsMgrRec::flgNoDelete))
                firstName = n++ ? firstName : r->name;
    } else {
        for (const auto& r : m_Clouds)
            if (r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete))
                firstName = n++ ? firstName : r->name;
    }
    if (n == 0)
        return;
    const QString question =
        n == 1 ? FormatLangString(tins ? 102027 : 102046, firstName) : FormatLangString(tins ? 102028 : 102047, n);
    if (brvMsgBox(this, question, QApplication::applicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int lastIndex = -1;
    // Each pass looks for the first match afresh, since erasing moves the later records and ends
    // the iterators. The n passes fit the count made above, so the search finds a record each
    // time.
    for (int k = 0; k < n; ++k) {
        if (tins) {
            auto it = std::find_if(m_Tins.begin(), m_Tins.end(), [](const auto& r) {
                return r->Has(TDlgTINsMgrRec::flgSelected) && !r->Has(TDlgTINsMgrRec::flgNoDelete);
            });
            lastIndex = int(it - m_Tins.begin());
            std::unique_ptr<TDlgTINsMgrRec> rec = std::move(*it);
            m_Tins.erase(it);
            // A clone's record points at its source's entity. Among the deleted records it would
            // cause that entity to be deleted on commit, so it is simply dropped. A real TIN waits
            // in m_DeletedTins and its entity lives until the changes are applied.
            if (!rec->Has(TDlgTINsMgrRec::flgIsClone))
                m_DeletedTins.push_back(std::move(rec));
        } else {
            auto it = std::find_if(m_Clouds.begin(), m_Clouds.end(), [](const auto& r) {
                return r->Has(TDlgCloudsMgrRec::flgSelected) && !r->Has(TDlgCloudsMgrRec::flgNoDelete);
            });
            lastIndex = int(it - m_Clouds.begin());
            m_DeletedClouds.push_back(std::move(*it));
            m_Clouds.erase(it);
        }
    }
    const int count = tins ? int(m_Tins.size()) : int(m_Clouds.size());
    // The record that moved up into the gap is selected, or the last one if the gap was at the
    // end. Deleting rows 1 and 2 of five leaves row 1 selected; deleting row 4 of five leaves row
    // 3. With nothing left it is -1.
    const int sel = std::min(lastIndex, count - 1);
    if (sel >= 0) {
        if (tins)
            m_Tins[size_t(sel)]->flags |= TDlgTINsMgrRec::flgSelected;
        else
            m_Clouds[size_t(sel)]->flags |= TDlgCloudsMgrRec::flgSelected;
        m_Updating = true;
        // The grid must have its new row count before the current cell is set. The RefreshAll
        // below then marks that row as the current one.
        FillGrids();
        (tins ? dgTINs : dgPointClouds)->setCurrentCell(sel, 0, QItemSelectionModel::NoUpdate);
        m_Updating = false;
    }
    RefreshAll();
}

void TDlgTINsMgr::btnCloneClick()
{
    if (OnCloudPage()) {
        brvMsgBox(this, LoadLangString(102048), windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!OnTinPage())
        return;
    // The loop stops at the old size, so the clones it appends are not cloned in turn. The raw
    // pointer r stays valid while the list grows, because the list moves only the owning pointers.
    const size_t before = m_Tins.size();
    int firstSelected = -1;
    for (size_t i = 0; i < before; ++i) {
        TDlgTINsMgrRec* r = m_Tins[i].get();
        if (!r->Has(TDlgTINsMgrRec::flgSelected))
            continue;
        // Selection passes from the sources to the clones. A clone that was selected is deselected
        // too but not cloned again, as it has no entity of its own yet.
        r->flags &= ~TDlgTINsMgrRec::flgSelected;
        if (r->Has(TDlgTINsMgrRec::flgIsClone))
            continue;
        // The copy takes along the source's pending edits and its entity pointer, from which
        // ApplyChanges later copies the triangulation. Current and locked are taken off: there can
        // be only one current model, and a clone may be renamed and deleted.
        auto clone = std::make_unique<TDlgTINsMgrRec>(*r);
        clone->flags &= ~(TDlgTINsMgrRec::flgCurrent | TDlgTINsMgrRec::flgNoDelete);
        clone->flags |= TDlgTINsMgrRec::flgIsClone | TDlgTINsMgrRec::flgSelected;
        // Not -1, which would keep the clone out of the order list; -2 sorts it before the
        // numbered models until the next renumbering.
        clone->displayOrder = -2;
        CodesDB::TBrvStdCode code(r->name);
        // Numbers the name at least once, since the source still holds the plain one. No self is
        // passed, because the clone is not in the list yet.
        do
            code.MakeDuplicate();
        while (!IsNameFreeForTIN(code.AsString(), nullptr));
        clone->name = code.AsString();
        m_Tins.push_back(std::move(clone));
        if (firstSelected < 0)
            firstSelected = int(m_Tins.size()) - 1;
    }
    RefreshAll();
    // The row exists only after the refresh, so the current cell is set last. NoUpdate keeps all
    // the clones selected and not just this one.
    if (firstSelected >= 0)
        dgTINs->setCurrentCell(firstSelected, 0, QItemSelectionModel::NoUpdate);
}

void TDlgTINsMgr::btnCopyToClipboardClick()
{
    if (OnCloudPage()) {
        brvMsgBox(this, LoadLangString(102049), windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!OnTinPage() || !m_CadManager)
        return;
    bool copied = false;
    {
        TUpdateLock lock(m_CadManager);
        // The copy command is steered by the entities' copy switches, set below from the dialog's
        // selection, so whatever was selected in the drawing is dropped first.
        m_CadManager->UnselectAllEntity();
        for (const auto& r : m_Tins) {
            if (!r->entity)
                continue;
            if (!r->Has(TDlgTINsMgrRec::flgIsClone)) {
                r->entity->EnableCopyToCB(r->Has(TDlgTINsMgrRec::flgSelected));
            } else {
                // A clone shares its source's entity and comes later in the list. If the source is
                // selected its switch must stay on, or an unselected clone would turn it off
                // again. Otherwise the clone's own selection decides.
                const bool sourceSelected = std::any_of(m_Tins.begin(), m_Tins.end(), [&](const auto& o) {
                    return !o->Has(TDlgTINsMgrRec::flgIsClone) && o->entity == r->entity &&
                           o->Has(TDlgTINsMgrRec::flgSelected);
                });
                if (!sourceSelected)
                    r->entity->EnableCopyToCB(r->Has(TDlgTINsMgrRec::flgSelected));
            }
        }
        // TINs deleted in the dialog still exist in the drawing, so they are kept out of the copy
        // by hand.
        for (const auto& r : m_DeletedTins)
            if (r->entity)
                r->entity->EnableCopyToCB(false);
        // The switches go back whatever the command does, or a failed copy would leave the
        // drawing with the dialog's selection as its copy switches.
        try {
            copied = RunCommand && RunCommand(kCmdEditCopyNoProgress);
        } catch (...) {
            copied = false;
        }
        // Puts back the switch read at loading and not the edited allowCopy, since pending edits
        // belong to ApplyChanges. A clone carries the same original value as its source, so
        // setting the shared entity twice does no harm.
        for (const auto* list : {&m_Tins, &m_DeletedTins})
            for (const auto& r : *list)
                if (r->entity)
                    r->entity->EnableCopyToCB(r->origAllowCopy);
    }
    // Shown after the block above has ended, so the update lock is already released while the
    // message waits for the user.
    if (!copied)
        brvMsgBox(this, LoadLangString(206705), windowTitle(), MB_OK | MB_ICONWARNING);
}

void TDlgTINsMgr::btnSelAllClick()
{
    // Changes only the list of the visible page. The grid follows through RefreshAll, whose guard
    // keeps the selection handler from answering.
    if (OnTinPage())
        for (const auto& r : m_Tins)
            r->flags |= TDlgTINsMgrRec::flgSelected;
    else if (OnCloudPage())
        for (const auto& r : m_Clouds)
            r->flags |= TDlgCloudsMgrRec::flgSelected;
    RefreshAll();
}

void TDlgTINsMgr::btnInvertSelClick()
{
    if (OnTinPage())
        for (const auto& r : m_Tins)
            r->flags ^= TDlgTINsMgrRec::flgSelected;
    else if (OnCloudPage())
        for (const auto& r : m_Clouds)
            r->flags ^= TDlgCloudsMgrRec::flgSelected;
    RefreshAll();
}

void TDlgTINsMgr::btnSelCurrentClick()
{
    int row = -1;
    if (OnTinPage()) {
        // Sets and clears in one pass, so that afterwards only the current model of this page is
        // selected. If the current model is in the other list, nothing stays selected and row
        // remains -1.
        for (size_t i = 0; i < m_Tins.size(); ++i) {
            const bool cur = m_Tins[i]->Has(TDlgTINsMgrRec::flgCurrent);
            m_Tins[i]->flags = cur ? (m_Tins[i]->flags | TDlgTINsMgrRec::flgSelected)
                                   : (m_Tins[i]->flags & ~TDlgTINsMgrRec::flgSelected);
            if (cur)
                row = int(i);
        }
    } else if (OnCloudPage()) {
        for (size_t i = 0; i < m_Clouds.size(); ++i) {
            const bool cur = m_Clouds[i]->Has(TDlgCloudsMgrRec::flgCurrent);
            m_Clouds[i]->flags = cur ? (m_Clouds[i]->flags | TDlgCloudsMgrRec::flgSelected)
                                     : (m_Clouds[i]->flags & ~TDlgCloudsMgrRec::flgSelected);
            if (cur)
                row = int(i);
        }
    }
    RefreshAll();
    if (row >= 0)
        (OnTinPage() ? dgTINs : dgPointClouds)->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
}

void TDlgTINsMgr::MoveOrderRow(int step)
{
    // This list and the grid's rows come from the same function, so a row number is an index here.
    // The step is -1 or 1, and a move past either end does nothing.
    std::vector<SOrderItem> order = BuildOrderList();
    const int row = dgOrderingAllModels->currentRow(), other = row + step;
    if (row < 0 || other < 0 || row >= int(order.size()) || other >= int(order.size()))
        return;
    // Only the two numbers are exchanged, straight in the records: moving row 2 up gives it order
    // 1 and its neighbour order 2. Just these two are flagged.
    std::swap(order[size_t(row)].Order(), order[size_t(other)].Order());
    for (int k : {row, other})
        order[size_t(k)].MarkOrderChanged();
    // The current row goes along with the moved model before the refill, which reads it and
    // selects it again, so repeated clicks keep moving the same model.
    dgOrderingAllModels->setCurrentCell(other, 0);
    RefreshAll();
}

void TDlgTINsMgr::btnMoveModelUpClick()
{
    MoveOrderRow(-1);
}

void TDlgTINsMgr::btnMoveModelDownClick()
{
    MoveOrderRow(1);
}

void TDlgTINsMgr::btnInvertModelsOrderClick()
{
    std::vector<SOrderItem> order = BuildOrderList();
    const int32_t n = int32_t(order.size());
    for (int32_t k = 0; k < n; ++k) {
        // With four models the orders 0, 1, 2 and 3 become 3, 2, 1 and 0. All are flagged, even
        // the middle one of an odd count, which keeps its number.
        order[size_t(k)].Order() = n - 1 - k;
        order[size_t(k)].MarkOrderChanged();
    }
    RefreshAll();
}

// ---- exports and georeferencing ----
void TDlgTINsMgr::ExportModel(int format)
{
    // Without a current row the first model is taken, in keeping with UpdateEnabled, which allows
    // the export when nothing is selected.
    const int row = dgTINs->currentRow() >= 0 ? dgTINs->currentRow() : 0;
    if (!OnTinPage() || row >= int(m_Tins.size()))
        return;
    TDlgTINsMgrRec* r = m_Tins[size_t(row)].get();
    // The entity is exported and not the record, so pending edits do not show in the file, and a
    // clone that is not yet applied exports its source.
    if (!r->entity || r->entity->IsEmpty()) {
        brvMsgBox(this, LoadLangString(102041), windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString path = AskSaveFile ? AskSaveFile(QStringLiteral("LandXML (TIN)"), QStringLiteral("xml"),
                                                   QStringLiteral("LandXML (*.xml)"))
                                     : QString();
    if (path.isEmpty())
        return;
    tin::S3DModelExportRequest req;
    req.format = uint32_t(format);
    // The record holds 511 characters and the terminator: a longer path would be cut to
    // another file's name.
    if (path.size() > 511) {
        brvMsgBox(this, LoadLangString(206704), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    std::copy(path.utf16(), path.utf16() + path.size(), req.path);
    req.progress = m_Project ? m_Project->GetProgress(true) : nullptr;
    // Held in local strings because the request keeps only pointers to their characters; both must
    // live until I3DModel_Export returns. Without a project the project name is empty.
    const std::u16string project =
        m_Project ? QFileInfo(m_Project->GetProjectFileName()).completeBaseName().toStdU16String() : std::u16string();
    const std::u16string name = r->entity->GetName().toStdU16String();
    req.u.names.projectName = project.c_str();
    req.u.names.tinName = name.c_str();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is disabled during the export so that no click can change the records meanwhile.
    // Window and cursor are put back before a failure is shown, or the message would appear under
    // a wait cursor.
    setEnabled(false);
    QString error;
    const HRESULT hr = r->entity->I3DModel_Export(req, &error);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    // The writer's own error text is preferred; if it gives none, the path is named instead.
    if (FAILED(hr))
        brvMsgBox(this, FormatLangString(206703, error.isEmpty() ? path : error), windowTitle(), MB_OK | MB_ICONERROR);
}

void TDlgTINsMgr::actExportAsLandXMLExecute()
{
    ExportModel(1);
}

void TDlgTINsMgr::actExportAsLASExecute()
{
    // The LAS writer is an add-on command; the record it takes is its own.
    struct DEMExportPtCAsLASParams {
        uint32_t euid;
        std::u16string path;
    };
    const int row = dgPointClouds->currentRow();
    // Unlike the other exports this one needs a real current row and does not fall back to the
    // first cloud.
    if (row < 0 || row >= int(m_Clouds.size()) || !m_Clouds[size_t(row)]->entity)
        return;
    const QString path = AskSaveFile
                             ? AskSaveFile(QStringLiteral("LAS"), QStringLiteral("las"), QStringLiteral("LAS (*.las)"))
                             : QString();
    CEntityPointCloud* cloud = m_Clouds[size_t(row)]->entity;
    if (path.isEmpty() || cloud->I3DModel_GetKind() != I3DModel::KindPointCloud || cloud->GetPointCount() == 0)
        return;
    // The command gets the record's address as a number, and the record lives in this function, so
    // the command must be finished with it when the call returns. Layout and field order must
    // match what the command reads.
    DEMExportPtCAsLASParams params{cloud->GetEUID(), path.toStdU16String()};
    if (RunCommandByName)
        RunCommandByName(QStringLiteral("xmq.dem.ptc.export.las"), reinterpret_cast<intptr_t>(&params));
}

bool TDlgTINsMgr::AskApplyFirst(int captionId)
{
    // With true, ApplyChanges only tells whether something is pending. If so, the user is asked to
    // apply first, and the true returned here tells the caller to stop.
    if (!ApplyChanges(true))
        return false;
    brvMsgBox(this, LoadLangString(102089) + QStringLiteral("\r\n") + LoadLangString(102090), LoadLangString(captionId),
              MB_OK | MB_ICONINFORMATION);
    return true;
}

void TDlgTINsMgr::actGeoRefInfoExecute()
{
    // Pending edits are not in the entity yet, and the georeferencing dialog works on the entity.
    if (AskApplyFirst(102091))
        return;
    const int row = dgPointClouds->currentRow() >= 0 ? dgPointClouds->currentRow() : 0;
    if (row >= int(m_Clouds.size()) || !m_Clouds[size_t(row)]->entity)
        return;
    TPtCGeorefInfoDialog dialog(this, m_Clouds[size_t(row)]->entity, m_Document);
    dialog.exec();
}

void TDlgTINsMgr::actExportAsESRIGridExecute()
{
    I3DModel* model = nullptr;
    if (OnTinPage()) {
        // Either page ends in a common model pointer, so the rest of the export is the same for
        // TINs and clouds. On the order page the pointer stays null and nothing happens.
        const int row = dgTINs->currentRow() >= 0 ? dgTINs->currentRow() : 0;
        if (row >= int(m_Tins.size()) || !m_Tins[size_t(row)]->entity)
            return;
        CEntityTriangles* t = m_Tins[size_t(row)]->entity;
        if (t->IsEmpty()) {
            brvMsgBox(this, LoadLangString(102041), windowTitle(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        model = t;
    } else if (OnCloudPage()) {
        const int row = dgPointClouds->currentRow() >= 0 ? dgPointClouds->currentRow() : 0;
        if (row >= int(m_Clouds.size()) || !m_Clouds[size_t(row)]->entity)
            return;
        CEntityPointCloud* c = m_Clouds[size_t(row)]->entity;
        // A cloud of fewer than three points cannot form even one triangle, so it is turned down
        // before the options are asked.
        if (c->GetPointCount() < 3) {
            brvMsgBox(this, LoadLangString(102051), windowTitle(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        model = c;
    }
    if (!model)
        return;
    TTIN2ASCOptionsDlgParams params;
    params.model = model;
    params.cellSize = s_GridCellSize;
    params.askFile = true;
    TTIN2ASCOptionsDlg options(this, &params);
    if (options.exec() != QDialog::Accepted)
        return;
    // The accepted cell size is remembered for the next export, even if the path below turns out
    // too long.
    s_GridCellSize = params.cellSize;
    if (params.path.size() > 511) {
        brvMsgBox(this, LoadLangString(206704), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    tin::S3DModelExportRequest req;
    req.format = 0;
    std::copy(params.path.utf16(), params.path.utf16() + params.path.size(), req.path);
    req.progress = m_Project ? m_Project->GetProgress(true) : nullptr;
    // For format 0 the request carries the cell size where ExportModel puts the names for format
    // 1.
    req.u.cellSize = params.cellSize;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    QString error;
    const HRESULT hr = model->I3DModel_Export(req, &error);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (FAILED(hr))
        brvMsgBox(this, FormatLangString(206703, error.isEmpty() ? params.path : error), windowTitle(),
                  MB_OK | MB_ICONERROR);
}

void TDlgTINsMgr::actGeoRefExecExecute()
{
    // The dialog closes below without applying anything, so pending edits would be lost; the user
    // has to settle them first.
    if (AskApplyFirst(102088))
        return;
    const int row = dgPointClouds->currentRow() >= 0 ? dgPointClouds->currentRow() : 0;
    if (row >= int(m_Clouds.size()) || !m_Clouds[size_t(row)]->entity)
        return;
    // The command is not run from here: its name and the cloud's id are left in members, and the
    // special result tells the opener of the dialog to run it once the window is closed.
    pendingCommand = QStringLiteral("xmq.dem.georef.singleptc");
    pendingEUID = m_Clouds[size_t(row)]->entity->GetEUID();
    done(mrRetry);
}

// ---- commit ----
bool TDlgTINsMgr::ApplyChanges(bool check)
{
    using T = TDlgTINsMgrRec;
    using C = TDlgCloudsMgrRec;
    // All the counts come from the flags, so an edit that sets no flag would be neither listed nor
    // written.
    auto countT = [this](uint32_t f) {
        return int(std::count_if(m_Tins.begin(), m_Tins.end(), [f](const auto& r) { return r->Has(f); }));
    };
    auto countC = [this](uint32_t f) {
        return int(std::count_if(m_Clouds.begin(), m_Clouds.end(), [f](const auto& r) { return r->Has(f); }));
    };
    const int deleted = int(m_DeletedTins.size() + m_DeletedClouds.size());
    const int clones = countT(T::flgIsClone);
    const int names = countT(T::flgNameChanged) + countC(C::flgNameChanged);
    const int layers = countT(T::flgLayerChanged) + countC(C::flgLayerChanged);
    const int colors = countT(T::flgColorChanged) + countC(C::flgColorChanged);
    const int thick = countT(T::flgThickChanged);
    const int view = countT(T::flgViewChanged);
    const int copy = countT(T::flgCopyChanged);
    const int avg = countC(C::flgAvgDistChanged);
    const int prof = countC(C::flgProfDistChanged);
    // One cloud can carry all three flags, and adding them would count it up to three times. With
    // counts of 2, 1 and 0 the largest, 2, is shown; it can be too low when different clouds are
    // concerned, but is not zero if any flag is set.
    const int cloudView =
        std::max({countC(C::flgDrawOptChanged), countC(C::flgOnePtAnyChanged), countC(C::flgDotSizeChanged)});
    const int order = countT(T::flgOrderChanged) + countC(C::flgOrderChanged);
    const std::pair<int, int> lines[] = {{102030, deleted}, {102031, clones}, {102032, names},     {102033, layers},
                                         {102034, colors},  {102035, thick},  {102036, view},      {102037, copy},
                                         {102050, avg},     {102060, prof},   {102058, cloudView}, {102073, order}};
    const bool anyCount = std::any_of(std::begin(lines), std::end(lines), [](const auto& l) { return l.second; });
    // Up to here nothing has been changed, so this answer can be asked for at any time.
    if (check)
        return m_CurrentChanged || anyCount;
    // A change of the current model alone is not in the counts, so it skips the question and goes
    // straight to the last step.
    if (anyCount) {
        QString q = LoadLangString(102029) + QStringLiteral("\r\n\r\n");
        for (const auto& [id, n] : lines)
            if (n)
                q += Count(id, n) + QStringLiteral("\r\n");
        q += QStringLiteral("\r\n") + LoadLangString(102038);
        // On cancel everything stays pending in the records, and the callers keep the dialog open.
        if (brvMsgBox(nullptr, q, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        if (m_Document)
            m_Document->OnIrreversibleChangeAsk(false);
        if (m_CadManager) {
            TUpdateLock lock(m_CadManager);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The active TIN may be among those deleted below, so it is let go first; the last
            // step sets the active model again.
            m_CadManager->SetActiveTriangles(nullptr);
            // Clones become TINs of their own.
            std::vector<std::pair<T*, CEntityTriangles*>> made;
            for (const auto& r : m_Tins) {
                // Clones are made before anything is deleted, because the source may itself have
                // been deleted in the dialog and its entity is still needed for the triangulation,
                // the mode and the source ids.
                if (!r->Has(T::flgIsClone) || !r->entity)
                    continue;
                TSmartRef<ITrgManager> mgr;
                GetTDIObject(mgr.Put());
                // A source without a triangulation gives an empty one.
                if (mgr)
                    if (TSmartRef<ITrgManager> src = TSmartRef<ITrgManager>::Adopt(r->entity->GetTRGManagerObject()))
                        src->CopyTo(0, mgr.Get());
                auto* t = new CEntityTriangles(m_CadManager, 7);
                t->AutoCreateEUID();
                t->SetName(r->name);
                t->SetTRGManagerObject(mgr.Get());
                t->SetLayer(m_CadManager->GetLayerByName(r->layerName));
                t->SetColor(r->color);
                t->SetPenThick(r->penThick);
                t->SetShade(r->viewShade);
                t->SetUseZBuffer(r->viewZBuffer);
                t->SetHideEdges(r->viewHideEdges);
                t->SetHiliteConstraints(r->viewHiliteConstr);
                t->SetFastDraw(r->viewFastDraw);
                t->EnableCopyToCB(r->allowCopy);
                t->SetTrgMode(r->entity->GetTrgMode());
                if (const std::vector<gcUNIQUEID>* ids = r->entity->GetListOfSourceEntityIDs(false))
                    t->SetListOfSourceEntityIDs(*ids);
                // The record still points at its source, so the new entity is noted beside it for
                // the ordering and the current model.
                made.emplace_back(r.get(), t);
            }
            if (order) {
                // Done while the clone records are still in the list, since the order items point
                // at them. Both arrays run in step: number k belongs to entity k.
                std::vector<SOrderItem> list = BuildOrderList();
                std::vector<CCadEntity*> entities;
                std::vector<int32_t> numbers;
                for (const SOrderItem& it : list) {
                    CCadEntity* e = nullptr;
                    if (it.tin) {
                        e = it.tin->entity;
                        // For a clone the new TIN takes the place of the shared source entity;
                        // otherwise the source would be ordered twice and the new TIN not at all.
                        for (const auto& [rec, t] : made)
                            if (rec == it.tin)
                                e = t;
                    } else {
                        e = it.cloud->entity;
                    }
                    if (e) {
                        entities.push_back(e);
                        numbers.push_back(it.Order());
                    }
                }
                m_CadManager->AdjustEntitiesRelOrder(int32_t(entities.size()), entities.data(), numbers.data());
            }
            // A clone's record now stands for its new TIN for the current model below.
            for (const auto& [rec, t] : made)
                if (rec->Has(T::flgCurrent))
                    m_CadManager->SetActiveTriangles(t);
            // Clone records must go before the property loop below: their entity pointer is the
            // source's, so their edited name and colour would be written to the source. From here
            // on the record pointers in made are no longer valid.
            m_Tins.erase(
                std::remove_if(m_Tins.begin(), m_Tins.end(), [](const auto& r) { return r->Has(T::flgIsClone); }),
                m_Tins.end());
            // The pointer is cleared as the entity is deleted, so a record still in the list
            // cannot lead to a dead entity.
            for (const auto& r : m_DeletedTins)
                delete std::exchange(r->entity, nullptr);
            for (const auto& r : m_DeletedClouds)
                delete std::exchange(r->entity, nullptr);
            // Only flagged properties are written, so whatever was not edited in the dialog stays
            // as the entity has it.
            for (const auto& r : m_Tins) {
                CEntityTriangles* t = r->entity;
                if (!t)
                    continue;
                if (r->Has(T::flgNameChanged))
                    t->SetName(r->name);
                if (r->Has(T::flgLayerChanged))
                    t->SetLayer(m_CadManager->GetLayerByName(r->layerName));
                if (r->Has(T::flgColorChanged))
                    t->SetColor(r->color);
                if (r->Has(T::flgThickChanged))
                    t->SetPenThick(r->penThick);
                // The five display switches share one flag and are written together; those not
                // clicked simply get back the value read at loading.
                if (r->Has(T::flgViewChanged)) {
                    t->SetShade(r->viewShade);
                    t->SetUseZBuffer(r->viewZBuffer);
                    t->SetHideEdges(r->viewHideEdges);
                    t->SetHiliteConstraints(r->viewHiliteConstr);
                    t->SetFastDraw(r->viewFastDraw);
                }
                if (r->Has(T::flgCopyChanged))
                    t->EnableCopyToCB(r->allowCopy);
            }
            // The clouds follow the same rule. One flag covers the whole block of drawing options,
            // and the sampling and dot size have flags of their own.
            for (const auto& r : m_Clouds) {
                CEntityPointCloud* c = r->entity;
                if (!c)
                    continue;
                if (r->Has(C::flgNameChanged))
                    c->SetName(r->name);
                if (r->Has(C::flgLayerChanged))
                    c->SetLayer(m_CadManager->GetLayerByName(r->layerName));
                if (r->Has(C::flgColorChanged))
                    c->SetColor(r->color);
                if (r->Has(C::flgAvgDistChanged))
                    c->SetEstimatedAvgPointsDistance(r->avgPtDist);
                if (r->Has(C::flgDrawOptChanged))
                    c->SetSimplifiedDrawOptions(r->drawOptions);
                if (r->Has(C::flgProfDistChanged))
                    c->SetProfileMaxPtsSearchDist(r->profMaxPtsSearchDist);
                if (r->Has(C::flgOnePtAnyChanged))
                    c->SetDrawOnePointAnyX(r->drawOnePtAnyX);
                if (r->Has(C::flgDotSizeChanged))
                    c->SetDotSizeInPixels(r->dotSizeInPixels);
            }
            QApplication::restoreOverrideCursor();
        }
    }
    if (m_CadManager) {
        // Outside the question's block, so it also serves a change of the current model alone. A
        // TIN goes before a cloud. If the current model was a clone, its record is gone and the
        // new TIN was already made active above.
        auto t = std::find_if(m_Tins.begin(), m_Tins.end(), [](const auto& r) { return r->Has(T::flgCurrent); });
        auto c = std::find_if(m_Clouds.begin(), m_Clouds.end(), [](const auto& r) { return r->Has(C::flgCurrent); });
        if (t != m_Tins.end() && (*t)->entity)
            m_CadManager->SetActiveTriangles((*t)->entity);
        else if (c != m_Clouds.end() && (*c)->entity)
            m_CadManager->SetActivePointCloud((*c)->entity);
    }
    return true;
}

void TDlgTINsMgr::btnOkClick()
{
    // If the user cancels the question, the dialog stays open with all edits in place.
    if (ApplyChanges(false))
        done(QDialog::Accepted);
}

void TDlgTINsMgr::btnApplyClick()
{
    if (!ApplyChanges(false))
        return;
    // The rows are noted first because LoadRecords throws the records away, and the selection with
    // them.
    const int tinRow = dgTINs->currentRow(), cloudRow = dgPointClouds->currentRow();
    // Reading everything anew clears the change flags and turns applied clones into ordinary TINs
    // with entities of their own, so a second Apply does not make them again.
    LoadRecords(false);
    m_CurrentChanged = false;
    // The selection is put back by row number, so after deletions or a changed order the row may
    // hold another model; a row past the end is left out.
    if (tinRow >= 0 && size_t(tinRow) < m_Tins.size())
        m_Tins[size_t(tinRow)]->flags |= TDlgTINsMgrRec::flgSelected;
    if (cloudRow >= 0 && size_t(cloudRow) < m_Clouds.size())
        m_Clouds[size_t(cloudRow)]->flags |= TDlgCloudsMgrRec::flgSelected;
    RefreshAll();
    // The current cell is set last, when the refilled grid has its rows, and without touching the
    // selection just shown.
    if (tinRow >= 0 && tinRow < dgTINs->rowCount())
        dgTINs->setCurrentCell(tinRow, 0, QItemSelectionModel::NoUpdate);
    if (cloudRow >= 0 && cloudRow < dgPointClouds->rowCount())
        dgPointClouds->setCurrentCell(cloudRow, 0, QItemSelectionModel::NoUpdate);
}
