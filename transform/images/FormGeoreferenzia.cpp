/*
 * Lets the user pair points of a raster image with destination coordinates and solves the
 * transformation between the two. The couples live in the caller's object, m_Object, which the
 * panel's mouse, the edit fields and the point table all write directly. After such a change
 * Recalculate solves again, keeps the residuals and refreshes table and controls, while
 * InvalidatePicture has the panel drawn anew. m_Sel ties the fields, the table row and the blue
 * cross to one couple. m_Busy is raised while the code itself writes to widgets, so that their
 * signals do not come back as user edits.
 */
#include "transform/images/FormGeoreferenzia.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/raster/LImage.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VTEditors.h"
#include "platform/ui/VirtualTreeView.h"
#include "transform/images/GeoRefImagePanel.h"
#include "transform/reports/dmRprt_GeoRef.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QAbstractTableModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Finite refuses coordinates beyond this size, along with infinities and NaN, so a nearly parallel
// crossing or an almost flat circle cannot yield a point to draw or snap to.
constexpr double kLimit = 1e45;
// Measured on the screen; SnapImagePoint multiplies it by m_Scale to get a distance in image
// pixels.
constexpr int kSnapPixels = 50;
// The column number is the shared key of the headers, the widths, CellText, the alignment in data,
// the OnEditing range and the switch in PointCellEdited. A column added or moved here has to be
// followed in each of them.
constexpr int kColumns = 12;
const int kHeaders[kColumns] = {52030, 52054, 52031, 52032, 52033, 52034, 52035, 52056, 52057, 52036, 52037, 52038};
const int kWidths[kColumns] = {64, 60, 90, 90, 80, 100, 100, 100, 100, 70, 70, 70};

bool Finite(const T_POINT2D& p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::fabs(p.X) <= kLimit && std::fabs(p.Y) <= kLimit;
}

// The fields that can be typed in are read back with the kind they were written with: -1 for the
// source, 5 for destination X and 6 for destination Y.
QString Num(double v, int kind)
{
    return _Double2StrW(v, kind);
}

QLineEdit* Field(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// A text takes precedence over the icon, so the icon argument counts only when the text is empty.
// A hint of 0 leaves the button without a tooltip.
QToolButton* Tool(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& text, int hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    if (text.isEmpty())
        b->setIcon(parent->style()->standardIcon(icon));
    else
        b->setText(text);
    if (hint)
        b->setToolTip(LoadLangString(hint));
    return b;
}

QLabel* Label(QWidget* parent, int text)
{
    return new QLabel(LoadLangString(text), parent);
}
} // namespace

// ---- the point table: one row per couple, its cells read from the couple when painted ----

class TGeoRefPointsModel : public QAbstractTableModel {
public:
    // The model is a child of the form and is destroyed with it. m_Rows is the row count the view
    // has been told, which may lag behind the number of couples until Refresh runs.
    explicit TGeoRefPointsModel(TFormGeoreferenzia* form) : QAbstractTableModel(form), m_Form(form) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_Rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Tested against the couples and not against m_Rows: after a deletion the view may still
        // ask for a row whose couple is gone.
        if (!index.isValid() || index.row() >= Couples())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // The use column is its box alone.
            return index.column() == 0 ? QVariant() : QVariant(m_Form->CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignVCenter) | int(index.column() == 0 || index.column() == 4 ? Qt::AlignLeft : Qt::AlignRight);
        // The sign of the weight carries the use flag: 2.5 shows a ticked box, -2.5 an empty one,
        // and the size survives while the couple is left out.
        case Qt::CheckStateRole:
            if (index.column() == 0)
                return m_Form->m_Object->GetCouple(index.row()).weight >= 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
        }
    }
    // The use box writes the couple's weight sign; the box then reads it back.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // SetCoupleUsed stands last in the chain, so it runs only after the role, the column and
        // the row have been accepted. When it refuses, no change is announced.
        if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= Couples() ||
            !m_Form->SetCoupleUsed(index.row(), value.toInt() == Qt::Checked))
            return false;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumns - 1));
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
            return {};
        return LoadLangString(kHeaders[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // No column is marked editable here; which cells may be typed in is answered by the form's
        // OnEditing.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // Rows added or removed at the end until there is one per couple; every cell read again.
    void Refresh()
    {
        // Qt needs the count to change between the begin and end calls. From 3 couples to 5, rows
        // 3 to 4 are inserted; from 5 to 4, row 4 is removed, whichever couple was deleted. The
        // dataChanged at the end then makes the remaining rows show their new couples.
        const int n = Couples();
        if (n > m_Rows) {
            beginInsertRows({}, m_Rows, n - 1);
            m_Rows = n;
            endInsertRows();
        } else if (n < m_Rows) {
            beginRemoveRows({}, n, m_Rows - 1);
            m_Rows = n;
            endRemoveRows();
        }
        if (m_Rows > 0)
            emit dataChanged(index(0, 0), index(m_Rows - 1, kColumns - 1));
    }

private:
    int Couples() const { return m_Form->m_Object ? m_Form->m_Object->GetCoupleCount() : 0; }
    TFormGeoreferenzia* m_Form;
    int m_Rows = 0;
};

// ---- the panel ----

TGeoRefImagePanel::TGeoRefImagePanel(QWidget* parent, TFormGeoreferenzia* form) : TBrvDrawPanel(parent), m_Form(form)
{
    setObjectName(QStringLiteral("IMAGEPanel"));
    setMinimumSize(120, 120);
    // With this policy a right click becomes customContextMenuRequested, which BuildUi connects to
    // the construction menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TGeoRefImagePanel::DoPaint(QPainter& p)
{
    m_Form->PaintPanel(p);
}

// The image is fitted to the new size, so a zoom or pan made before is given up.
void TGeoRefImagePanel::SelfResize()
{
    m_Form->FitImage();
}

void TGeoRefImagePanel::mousePressEvent(QMouseEvent* e)
{
    m_Form->PanelMouseDown(e->button(), e->position().toPoint(), e->modifiers(), false);
}

// Qt reports the second press of a double click here in place of a press event. The flag lets the
// form fit the image on the middle button and keeps the add mode from creating a second couple.
void TGeoRefImagePanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_Form->PanelMouseDown(e->button(), e->position().toPoint(), e->modifiers(), true);
}

void TGeoRefImagePanel::mouseMoveEvent(QMouseEvent* e)
{
    m_Form->PanelMouseMove(e->position().toPoint());
}

void TGeoRefImagePanel::mouseReleaseEvent(QMouseEvent* e)
{
    m_Form->PanelMouseUp(e->button(), e->position().toPoint());
}

void TGeoRefImagePanel::wheelEvent(QWheelEvent* e)
{
    m_Form->PanelWheel(e->position().toPoint(), e->angleDelta().y());
    // Accepted so that the wheel is not passed on to the parent widget.
    e->accept();
}

// ---- the window ----

TFormGeoreferenzia::TFormGeoreferenzia(QWidget* owner, TFormGeoreferenziaParams* params)
    : QDialog(owner), m_Params(params), m_Object(params ? params->RotoTrasla : nullptr)
{
    setObjectName(QStringLiteral("FormGeoreferenzia"));
    // Undefined values, not zeros, stand for "no couple yet", as 0 is a valid coordinate.
    m_SrcX = m_SrcY = m_DstX = m_DstY = m_Residual = m_ResidE = m_ResidN = UNDEFINED_REAL;
    BuildUi();
    setMinimumSize(520, 490);
    // The screen's work area less 32 pixels on every side.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry().adjusted(32, 32, -32, -32);
        // An area smaller than the minimum size is not used. An available area of 1366 by 728
        // gives 1302 by 664; one 540 high would leave 476, below 490, and the geometry stays as it
        // is.
        if (area.width() >= 520 && area.height() >= 490)
            setGeometry(area);
    }
    lblCalcError->hide();
    // The combo stands at index 0 after BuildUi, so this change fires its handler and Recalculate
    // solves the couples that came with the parameters. SelectCouple further down can then show a
    // residual.
    cbCalcMethod->setCurrentIndex(2);
    SetMode(ModeAdd);
    ckSNAP_INTERSEZIONE->setChecked(true);
    ckSNAP_CENTRO_CERCHI->setChecked(true);
    RefreshPointTable(0, 0);
    if (m_Object && m_Object->GetCoupleCount() > 0)
        SelectCouple(0);
    UpdateControls();
}

TFormGeoreferenzia::~TFormGeoreferenzia() = default;

void TFormGeoreferenzia::BuildUi()
{
    setWindowTitle(LoadLangString(52000));
    // The tools of the panel.
    sbAdd = Tool(this, "sbAdd", QStyle::SP_FileDialogNewFolder, QStringLiteral("+P"), 52020);
    sbSel = Tool(this, "sbSel", QStyle::SP_ArrowUp, QStringLiteral("\u2196"), 52024);
    sbZoom = Tool(this, "sbZoom", QStyle::SP_ArrowUp, QStringLiteral("\u00b1"), 52025);
    sbZoomIn = Tool(this, "sbZoomIn", QStyle::SP_ArrowUp, QStringLiteral("+"), 0);
    sbZoomOut = Tool(this, "sbZoomOut", QStyle::SP_ArrowUp, QStringLiteral("\u2212"), 0);
    sbPan = Tool(this, "sbPan", QStyle::SP_ArrowUp, QStringLiteral("\u2725"), 52023);
    sbFit = Tool(this, "sbFit", QStyle::SP_ArrowUp, QStringLiteral("[ ]"), 52022);
    sbElimina = Tool(this, "sbElimina", QStyle::SP_TrashIcon, QString(), 52021);
    auto* modes = new QButtonGroup(this);
    int id = ModeAdd;
    for (QToolButton* b : {sbAdd, sbSel, sbZoom, sbPan}) {
        b->setCheckable(true);
        modes->addButton(b, id++);
    }
    // The ids count up from ModeAdd in the order of the list above, so that order must follow the
    // mode values. Pan is the exception: its button has id 4, which is translated to ModePan.
    // idClicked answers clicks, so the setChecked calls in SetMode do not come back here.
    connect(modes, &QButtonGroup::idClicked, this, [this](int mode) { SetMode(mode == 4 ? ModePan : mode); });
    ckSNAP_INTERSEZIONE = new QCheckBox(LoadLangString(52007), this);
    ckSNAP_INTERSEZIONE->setObjectName(QStringLiteral("ckSNAP_INTERSEZIONE"));
    ckSNAP_CENTRO_CERCHI = new QCheckBox(LoadLangString(52006), this);
    ckSNAP_CENTRO_CERCHI->setObjectName(QStringLiteral("ckSNAP_CENTRO_CERCHI"));
    auto* tools = new QHBoxLayout;
    for (QToolButton* b : {sbAdd, sbSel, sbZoom, sbZoomIn, sbZoomOut, sbPan, sbFit})
        tools->addWidget(b);
    tools->addSpacing(12);
    tools->addWidget(ckSNAP_INTERSEZIONE);
    tools->addWidget(ckSNAP_CENTRO_CERCHI);
    tools->addStretch(1);

    IMAGEPanel = new TGeoRefImagePanel(this, this);
    GRPopup = new QMenu(this);
    GRPopup->setObjectName(QStringLiteral("GRPopup"));
    const std::pair<const char*, int> items[] = {{"cmdLinea2Pt", 52058}, {"cmdLineaOriz", 52059},
                                                 {"cmdLineaVert", 52060}, {"cmdCerchio", 52061}};
    // The mode rises by one per menu entry, so the entries must stay in the order segment,
    // horizontal, vertical, circle. The lambda captures it by value; a reference would outlive the
    // variable.
    int mode = ModeSegment;
    for (auto [name, text] : items) {
        QAction* a = GRPopup->addAction(LoadLangString(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, mode] { SetPopupMode(mode); });
        ++mode;
    }
    GRPopup->addSeparator();
    QAction* delLast = GRPopup->addAction(LoadLangString(52062));
    delLast->setObjectName(QStringLiteral("cmDelLast"));
    connect(delLast, &QAction::triggered, this, &TFormGeoreferenzia::DeleteLastFigure);
    QAction* delAll = GRPopup->addAction(LoadLangString(52063));
    delAll->setObjectName(QStringLiteral("cmDelAll"));
    connect(delAll, &QAction::triggered, this, &TFormGeoreferenzia::DeleteAllFigures);
    connect(IMAGEPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { GRPopup->popup(IMAGEPanel->mapToGlobal(at)); });

    // The selected couple.
    OrigineX = Field(this, "OrigineX");
    OrigineY = Field(this, "OrigineY");
    DestX = Field(this, "DestX");
    DestY = Field(this, "DestY");
    DestCodice = Field(this, "DestCodice");
    ErrorePunto = Field(this, "ErrorePunto");
    ErroreEst = Field(this, "ErroreEst");
    ErroreNord = Field(this, "ErroreNord");
    for (QLineEdit* e : {ErrorePunto, ErroreEst, ErroreNord})
        e->setReadOnly(true);
    btnPik = new QPushButton(QStringLiteral("..."), this);
    btnPik->setObjectName(QStringLiteral("btnPik"));
    btnPrev = new QPushButton(QStringLiteral("<"), this);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnPrev->setToolTip(LoadLangString(52004));
    btnNext = new QPushButton(QStringLiteral(">"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(LoadLangString(52002));
    // Otherwise Enter pressed in one of the fields could click one of these buttons.
    for (QPushButton* b : {btnPik, btnPrev, btnNext})
        b->setAutoDefault(false);
    auto* couple = new QGridLayout;
    couple->addWidget(Label(this, 52010), 0, 0);
    couple->addWidget(Label(this, 52013), 0, 1);
    couple->addWidget(OrigineX, 0, 2);
    couple->addWidget(Label(this, 52014), 0, 3);
    couple->addWidget(OrigineY, 0, 4);
    couple->addWidget(btnPrev, 0, 5);
    couple->addWidget(btnNext, 0, 6);
    couple->addWidget(sbElimina, 0, 7);
    couple->addWidget(Label(this, 52012), 1, 0);
    couple->addWidget(Label(this, 52015), 1, 1);
    couple->addWidget(DestX, 1, 2);
    couple->addWidget(Label(this, 52016), 1, 3);
    couple->addWidget(DestY, 1, 4);
    couple->addWidget(btnPik, 1, 5);
    couple->addWidget(Label(this, 52017), 2, 1);
    couple->addWidget(DestCodice, 2, 2);
    couple->addWidget(Label(this, 52018), 2, 3);
    couple->addWidget(ErrorePunto, 2, 4);
    auto* residuals = new QGroupBox(QLatin1Char(' ') + LoadLangString(52009) + QLatin1Char(' '), this);
    auto* rl = new QGridLayout(residuals);
    rl->addWidget(Label(residuals, 52019), 0, 0);
    rl->addWidget(ErroreEst, 0, 1);
    rl->addWidget(Label(residuals, 52011), 1, 0);
    rl->addWidget(ErroreNord, 1, 1);
    cbCalcMethod = new QComboBox(this);
    cbCalcMethod->setObjectName(QStringLiteral("cbCalcMethod"));
    // The item data is the position in kMethodKinds that SelectedKind looks up, and the five texts
    // are consecutive strings starting at 52049. The three must keep the same order.
    for (int i = 0; i < 5; ++i)
        cbCalcMethod->addItem(LoadLangString(52049 + i), i);
    lblCalcError = new QLabel(QStringLiteral(" -->> ") + LoadLangString(52055), this);
    lblCalcError->setObjectName(QStringLiteral("lblCalcError"));
    lblCalcError->setStyleSheet(QStringLiteral("color: red"));
    auto* method = new QHBoxLayout;
    method->addWidget(Label(this, 52048));
    method->addWidget(cbCalcMethod);
    method->addWidget(lblCalcError, 1);
    auto* editing = new QHBoxLayout;
    editing->addLayout(couple, 1);
    editing->addWidget(residuals);

    // The point table and its buttons.
    lblPtListTitle = Label(this, 52029);
    lblPtListTitle->setObjectName(QStringLiteral("lblPtListTitle"));
    vstPoints = new TVirtualTreeView(this);
    vstPoints->setObjectName(QStringLiteral("vstPoints"));
    m_PointsModel = new TGeoRefPointsModel(this);
    // The model is set before the connection to selectionModel further down, because setModel
    // gives the view a new selection model and a connection made earlier would stay on the old
    // one.
    vstPoints->setModel(m_PointsModel);
    vstPoints->header()->setStretchLastSection(false);
    for (int c = 0; c < kColumns; ++c)
        vstPoints->header()->resizeSection(c, kWidths[c]);
    vstPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    btnOpenClosePtList = Tool(this, "btnOpenClosePtList", QStyle::SP_TitleBarShadeButton, QString(), 52039);
    btnAdjustPtListCols = Tool(this, "btnAdjustPtListCols", QStyle::SP_FileDialogDetailedView, QString(), 52040);
    btnLoadPtList = Tool(this, "btnLoadPtList", QStyle::SP_DialogOpenButton, QString(), 52041);
    btnSavePtList = Tool(this, "btnSavePtList", QStyle::SP_DialogSaveButton, QString(), 52042);
    btnCopyPtList = Tool(this, "btnCopyPtList", QStyle::SP_FileDialogContentsView, QString(), 52043);
    btnPrintPtList = Tool(this, "btnPrintPtList", QStyle::SP_FileIcon, QString(), 52044);
    auto* listButtons = new QVBoxLayout;
    for (QToolButton* b :
         {btnOpenClosePtList, btnAdjustPtListCols, btnLoadPtList, btnSavePtList, btnCopyPtList, btnPrintPtList})
        listButtons->addWidget(b);
    listButtons->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(vstPoints, 1);
    listRow->addLayout(listButtons);

    // A splitter takes widgets, not layouts, so the editing part is wrapped in one.
    auto* bottom = new QWidget(this);
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addLayout(editing);
    bl->addLayout(method);
    bl->addWidget(lblPtListTitle);
    bl->addLayout(listRow, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(IMAGEPanel);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto* status = new QHBoxLayout;
    // Panels 0 and 1 show the cursor in image coordinates, 2 and 3 the same point transformed, and
    // 5 the selected couple and their number. Panel 4 holds a fixed text and takes the spare
    // width.
    for (size_t i = 0; i < StatusBar.size(); ++i) {
        StatusBar[i] = new QLabel(this);
        StatusBar[i]->setFrameShape(QFrame::StyledPanel);
        StatusBar[i]->setMinimumWidth(i == 4 ? 200 : 90);
        status->addWidget(StatusBar[i], i == 4 ? 1 : 0);
    }
    StatusBar[4]->setText(LoadLangString(52026));
    btnOK = new QPushButton(LoadLangString(52003), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(LoadLangString(52008), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);
    status->addWidget(btnOK);
    status->addWidget(btnCancel);

    auto* all = new QVBoxLayout(this);
    all->addLayout(tools);
    all->addWidget(splitter, 1);
    all->addLayout(status);

    // The buttons zoom about the middle of the panel. m_Scale is image pixels per screen pixel, so
    // a factor of 0.5 enlarges the picture and 2.0 shrinks it.
    connect(sbZoomIn, &QToolButton::clicked, this, [this] {
        ZoomAt(IMAGEPanel->width() / 2, IMAGEPanel->height() / 2, 0.5);
    });
    connect(sbZoomOut, &QToolButton::clicked, this, [this] {
        ZoomAt(IMAGEPanel->width() / 2, IMAGEPanel->height() / 2, 2.0);
    });
    connect(sbFit, &QToolButton::clicked, this, &TFormGeoreferenzia::FitImage);
    connect(sbElimina, &QToolButton::clicked, this, &TFormGeoreferenzia::DeleteSelectedCouple);
    connect(btnPrev, &QPushButton::clicked, this, [this] {
        if (m_Sel > 0)
            SelectCouple(m_Sel - 1);
        InvalidatePicture();
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (m_Object && m_Sel + 1 < m_Object->GetCoupleCount())
            SelectCouple(m_Sel + 1);
        InvalidatePicture();
    });
    connect(btnPik, &QPushButton::clicked, this, &TFormGeoreferenzia::PickDestination);
    // textEdited reports typing but not setText, so the fields can be filled from a couple without
    // being read back into it.
    connect(OrigineX, &QLineEdit::textEdited, this, &TFormGeoreferenzia::OrigineChange);
    connect(OrigineY, &QLineEdit::textEdited, this, &TFormGeoreferenzia::OrigineChange);
    connect(DestX, &QLineEdit::textEdited, this, &TFormGeoreferenzia::DestChange);
    connect(DestY, &QLineEdit::textEdited, this, &TFormGeoreferenzia::DestChange);
    connect(DestCodice, &QLineEdit::textEdited, this, &TFormGeoreferenzia::DestCodiceChange);
    connect(cbCalcMethod, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_Busy)
            Recalculate(true);
    });
    // Column 0 has its check box and columns 7 to 11 are results, which leaves weight, source,
    // code and destination open to typing.
    vstPoints->OnEditing = [this](int, int column) { return m_Object && column >= 1 && column <= 6; };
    vstPoints->OnNewText = [this](int row, int column, const QString& text) { PointCellEdited(row, column, text); };
    // through starts as true and is handed to the key helper; the answer to the tree is its
    // opposite, so a key that is not let through counts as handled.
    vstPoints->OnKeyAction = [this](QKeyEvent* e) {
        int key = e->key();
        bool through = true;
        TreeGridKeyDown(vstPoints, key, e->modifiers(), -1, through, e->text());
        return !through;
    };
    vstPoints->OnChecked = [this](int, Qt::CheckState) {
        Recalculate(false);
        InvalidatePicture();
    };
    // Follows the user's row changes. SelectCouple and RefreshPointTable move the current row
    // themselves with m_Busy raised; without that test the selection would call itself again.
    connect(vstPoints->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.isValid() ? current.row() : -1;
                if (!m_Busy && row >= 0 && row != m_Sel) {
                    SelectCouple(row);
                    InvalidatePicture();
                }
            });
    connect(btnOpenClosePtList, &QToolButton::clicked, this, &TFormGeoreferenzia::TogglePointList);
    connect(btnAdjustPtListCols, &QToolButton::clicked, this, [this] {
        QHeaderView* h = vstPoints->header();
        // The wider of cell contents and header text wins, so neither is cut off.
        for (int c = 0; c < kColumns; ++c)
            h->resizeSection(c, std::max(vstPoints->sizeHintForColumn(c), h->sectionSizeHint(c)));
    });
    connect(btnLoadPtList, &QToolButton::clicked, this, [this] {
        TFileDialogParams p;
        p.Filter = LoadLangString(52045);
        p.DefaultExt = LoadLangString(52046);
        const TFileDialogResult r = brvFileDialog(this, p);
        if (r.Accepted)
            LoadPointList(r.FileName);
    });
    connect(btnSavePtList, &QToolButton::clicked, this, [this] {
        TFileDialogParams p;
        p.Save = true;
        p.Filter = LoadLangString(52045);
        p.DefaultExt = LoadLangString(52046);
        const TFileDialogResult r = brvFileDialog(this, p);
        if (r.Accepted)
            SavePointList(r.FileName);
    });
    connect(btnCopyPtList, &QToolButton::clicked, this, &TFormGeoreferenzia::CopyPointList);
    connect(btnPrintPtList, &QToolButton::clicked, this, &TFormGeoreferenzia::PrintPointList);
    connect(btnOK, &QPushButton::clicked, this, &TFormGeoreferenzia::OnOk);
    connect(btnCancel, &QPushButton::clicked, this, &TFormGeoreferenzia::reject);
}

void TFormGeoreferenzia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first fit waits for the window to be shown, because the layout has not given the panel
    // its real size before. The flag keeps the user's zoom when the window reappears after a pick
    // in the drawing.
    if (m_FirstShow) {
        m_FirstShow = false;
        FitImage();
    }
}

void TFormGeoreferenzia::keyPressEvent(QKeyEvent* event)
{
    // Esc ends a construction capture and returns to moving points; it never closes the window.
    if (event->key() == Qt::Key_Escape) {
        // A cell being edited: the edit is dropped.
        QWidget* focus = QApplication::focusWidget();
        // The focus test also covers a cell editor that is a child of the tree. Dropping the edit
        // comes first and ends the key's work, so one Esc does not cancel the cell and the mode
        // together.
        if (vstPoints->IsEditing() || (focus && focus != vstPoints && vstPoints->isAncestorOf(focus))) {
            vstPoints->CancelEditNode();
            vstPoints->setFocus();
            return;
        }
        // Cleared here because ResetToMoveMode leaves it alone. Left set, it would make
        // PanelMouseDown ignore the following presses.
        m_Capturing = false;
        ResetToMoveMode();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The couples have been edited in the caller's object itself and are not put back here; the caller
// learns of the cancellation from the result.
void TFormGeoreferenzia::reject()
{
    done(ResultCancel);
}

// ---- the panel's geometry ----

int TFormGeoreferenzia::ImageWidth() const
{
    return m_Params && m_Params->Image ? m_Params->Image->GetWidth() : 0;
}

int TFormGeoreferenzia::ImageHeight() const
{
    return m_Params && m_Params->Image ? m_Params->Image->GetHeight() : 0;
}

T_POINT2D TFormGeoreferenzia::ScreenToImage(double x, double y) const
{
    // Without an image there is nothing to convert against, and the point is returned as it came.
    if (!m_Params || !m_Params->Image)
        return {x, y};
    // Image Y grows upwards from the bottom edge while screen Y grows downwards. With a height of
    // 1000, top at 10 and scale 2, screen y 110 lies 200 image pixels below the upper edge and
    // gives 800.
    return {(x - m_Dst.left()) * m_Scale, ImageHeight() - (y - m_Dst.top()) * m_Scale};
}

T_POINT2D TFormGeoreferenzia::ImageToScreen(double x, double y) const
{
    if (!m_Params || !m_Params->Image)
        return {x, y};
    // The exact inverse of ScreenToImage: with the same numbers, image y 800 becomes (1000 - 800)
    // / 2 + 10 = 110. The two must be changed together, or points would drift away from the
    // cursor.
    return {x / m_Scale + m_Dst.left(), (ImageHeight() - y) / m_Scale + m_Dst.top()};
}

void TFormGeoreferenzia::FitImage()
{
    const int W = ImageWidth(), H = ImageHeight();
    // At least 1, as a panel without a size would otherwise cause a division by zero below.
    const int pw = std::max(1, IMAGEPanel->width()), ph = std::max(1, IMAGEPanel->height());
    if (W > 0 && H > 0) {
        m_FitW = W;
        m_FitH = H;
        // The larger ratio wins, so that both sides fit. An image of 2000 by 1000 in a panel of
        // 500 by 400 has ratios 4 and 2.5; scale 4 gives 500 by 250, centred with 75 pixels above
        // and below.
        m_Scale = std::max(double(H) / ph, double(W) / pw);
        const int w = int(W / m_Scale), h = int(H / m_Scale);
        const int left = (pw - w) / 2, top = (ph - h) / 2;
        m_Dst = QRect(left, top, w, h);
    }
    InvalidatePicture();
    UpdateControls();
}

void TFormGeoreferenzia::ZoomAt(int x, int y, double factor)
{
    // Written as a negation so that a NaN factor is refused along with zero and negative ones.
    if (!m_Params || !m_Params->Image || !(factor > 0))
        return;
    // The image point under the cursor is taken with the old scale, then the rectangle is placed
    // so that it stays there. With x 100, left 0 and scale 2 the point is 200; at factor 0.5 the
    // scale is 1 and left becomes 100 - 200 = -100. The size comes from the full image dimensions,
    // so rounding does not build up over repeated zooms.
    const T_POINT2D under = ScreenToImage(x, y);
    m_Scale *= factor;
    const int left = int(std::trunc(x - under.X / m_Scale));
    const int top = int(std::trunc(y - (m_FitH - under.Y) / m_Scale));
    m_Dst = QRect(left, top, int(std::trunc(m_FitW / m_Scale)), int(std::trunc(m_FitH / m_Scale)));
    InvalidatePicture();
}

// Does not touch points already captured; whoever abandons a figure clears them before calling.
void TFormGeoreferenzia::SetMode(int mode)
{
    m_Mode = mode;
    sbAdd->setChecked(mode == ModeAdd);
    sbSel->setChecked(mode == ModeMove);
    sbZoom->setChecked(mode == ModeZoom);
    sbPan->setChecked(mode == ModePan);
    UpdateControls();
}

// A half-captured figure is dropped first. If its points stayed, the first click of the new figure
// would count as its second or third. The finished picture is unchanged, so a plain update without
// rebuilding the cache is enough.
void TFormGeoreferenzia::SetPopupMode(int mode)
{
    m_RubberDrawn = false;
    m_TempCount = 0;
    m_Capturing = false;
    SetMode(mode);
    IMAGEPanel->update();
}

// m_Capturing is left to the callers, and both clear it beforehand.
void TFormGeoreferenzia::ResetToMoveMode()
{
    m_TempCount = 0;
    m_RubberDrawn = false;
    SetMode(ModeMove);
    InvalidatePicture();
}

// ---- drawing ----

void TFormGeoreferenzia::InvalidatePicture()
{
    // update() merely schedules the painting, so several calls within one action lead to a single
    // new rendering.
    IMAGEPanel->CacheValid = false;
    IMAGEPanel->update();
}

// Works in image coordinates, for snapping to the centre. False when no circle goes through the
// points or its centre lies out of bounds.
bool TFormGeoreferenzia::CircleOf(const SGeoRefFigure& f, T_POINT2D& centre, double& radius) const
{
    return lcMakeCircleFunc(f.Pt[0], f.Pt[1], f.Pt[2], centre, radius) && Finite(centre) && std::isfinite(radius);
}

// Paints from back to front: hatched ground, image, couples, construction figures. It reads the
// form's state without changing it, so it can serve both the panel's cache and PanelPicture.
void TFormGeoreferenzia::RenderPicture(QPainter& p) const
{
    const QRect all(0, 0, IMAGEPanel->width(), IMAGEPanel->height());
    p.fillRect(all, Qt::white);
    p.fillRect(all, QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));
    const int W = ImageWidth(), H = ImageHeight();
    if (W > 0 && H > 0) {
        // White under the image keeps the hatching from showing through its transparent parts.
        p.fillRect(m_Dst, Qt::white);
        m_Params->Image->Draw(&p, QRectF(m_Dst), QRectF(0, 0, W, H));
    }
    // The couples' source points: the selected one blue with a longer cross.
    if (m_Object)
        for (int i = 0; i < m_Object->GetCoupleCount(); ++i) {
            const SRotoTraslaCouple& c = m_Object->GetCouple(i);
            // A couple whose source is still undefined has no place on the picture.
            if (!IsUsableReal(c.srcX) || !IsUsableReal(c.srcY))
                continue;
            const T_POINT2D s = ImageToScreen(c.srcX, c.srcY);
            const int x = int(std::lround(s.X)), y = int(std::lround(s.Y));
            const bool selected = i == m_Sel;
            p.setPen(QPen(selected ? Qt::blue : Qt::red, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(QPoint(x - 5, y - 5), QPoint(x + 5, y + 5)));
            const int half = selected ? 11 : 8;
            p.drawLine(x - half, y, x + half, y);
            p.drawLine(x, y - half, x, y + half);
        }
    // The construction figures.
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::NoBrush);
    auto screen = [this](const T_POINT2D& q) {
        const T_POINT2D s = ImageToScreen(q.X, q.Y);
        return QPointF(s.X, s.Y);
    };
    for (int i = 0; i < m_FigureCount; ++i) {
        const SGeoRefFigure& f = m_Figures[size_t(i)];
        switch (f.Kind) {
        case SGeoRefFigure::Segment:
            p.drawLine(screen(f.Pt[0]), screen(f.Pt[1]));
            break;
        // Only Y of the clicked point matters: the line spans the image from 0 to W. The vertical
        // one below likewise uses X alone.
        case SGeoRefFigure::Horizontal:
            if (W > 0)
                p.drawLine(screen({0, f.Pt[0].Y}), screen({double(W), f.Pt[0].Y}));
            break;
        case SGeoRefFigure::Vertical:
            if (H > 0)
                p.drawLine(screen({f.Pt[0].X, 0}), screen({f.Pt[0].X, double(H)}));
            break;
        // The circle is computed from screen points, so centre and radius need no conversion.
        case SGeoRefFigure::Circle: {
            // Through the three points on the panel; collinear points draw nothing.
            const QPointF a = screen(f.Pt[0]), b = screen(f.Pt[1]), c = screen(f.Pt[2]);
            T_POINT2D centre{};
            double radius = 0;
            if (lcMakeCircleFunc({a.x(), a.y()}, {b.x(), b.y()}, {c.x(), c.y()}, centre, radius) && Finite(centre) &&
                std::isfinite(radius) && radius < 1e7) {
                // The limit of 1e7 tested above keeps this conversion within the range of int.
                const int r = int(radius);
                p.drawEllipse(QPointF(centre.X, centre.Y), r, r);
                p.drawLine(QPointF(centre.X - r, centre.Y), QPointF(centre.X + r, centre.Y));
                p.drawLine(QPointF(centre.X, centre.Y - r), QPointF(centre.X, centre.Y + r));
            }
            break;
        }
        default:
            break;
        }
    }
}

void TFormGeoreferenzia::DrawOverlay(QPainter& p) const
{
    // Inverted over the picture, as the cursor of the CAD views.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // The captured points are kept in image coordinates and converted here, so they stay in place
    // when the view is zoomed during a capture; the cursor is already a screen position. With one
    // point a line runs to the cursor, also for a circle; with two, the circle through both and
    // the cursor is shown.
    if (m_RubberDrawn && m_TempCount > 0) {
        const T_POINT2D a = ImageToScreen(m_Temp[0].X, m_Temp[0].Y);
        if (m_TempCount == 1) {
            p.drawLine(QPointF(a.X, a.Y), QPointF(m_RubberPos));
        } else {
            const T_POINT2D b = ImageToScreen(m_Temp[1].X, m_Temp[1].Y);
            T_POINT2D centre{};
            double radius = 0;
            if (lcMakeCircleFunc(a, b, {double(m_RubberPos.x()), double(m_RubberPos.y())}, centre, radius) &&
                Finite(centre) && std::isfinite(radius) && radius < 1e7)
                p.drawEllipse(QPointF(centre.X, centre.Y), radius, radius);
        }
    }
    if (m_CrossShown) {
        p.drawLine(0, m_CrossPos.y(), IMAGEPanel->width(), m_CrossPos.y());
        p.drawLine(m_CrossPos.x(), 0, m_CrossPos.x(), IMAGEPanel->height());
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TFormGeoreferenzia::PaintPanel(QPainter& p)
{
    // The picture is drawn again only when it changed; the cursor moving redraws the overlay.
    QPixmap& cache = IMAGEPanel->Cache;
    // The size is compared as well, so a resized panel is rendered again even if the cache was
    // still marked valid.
    if (!IMAGEPanel->CacheValid || cache.size() != IMAGEPanel->size()) {
        cache = QPixmap(IMAGEPanel->size());
        QPainter cp(&cache);
        RenderPicture(cp);
        // The painter must let go of the pixmap before it is drawn onto the panel.
        cp.end();
        ++m_Renders;
        IMAGEPanel->CacheValid = true;
    }
    p.drawPixmap(0, 0, cache);
    DrawOverlay(p);
}

// The picture without rubber band and cursor cross. It bypasses the cache and leaves the render
// count as it is.
QImage TFormGeoreferenzia::PanelPicture() const
{
    QImage out(IMAGEPanel->size(), QImage::Format_RGB32);
    QPainter p(&out);
    RenderPicture(p);
    return out;
}

// ---- the panel's mouse ----

int TFormGeoreferenzia::FindCoupleAt(const T_POINT2D& p) const
{
    if (!m_Object)
        return -1;
    // In image pixels: 7 screen pixels plus 2, so at scale 4 a click hits within 30. The margin
    // applies to X and Y separately, and where couples overlap the one with the lowest index is
    // taken.
    const double tolerance = 7 * m_Scale + 2;
    for (int i = 0; i < m_Object->GetCoupleCount(); ++i) {
        const SRotoTraslaCouple& c = m_Object->GetCouple(i);
        if (std::fabs(c.srcX - p.X) < tolerance && std::fabs(c.srcY - p.Y) < tolerance)
            return i;
    }
    return -1;
}

// Gathers circle centres and line crossings as far as their check boxes allow, keeps the one
// nearest to the point, and returns the point itself when none is near enough.
T_POINT2D TFormGeoreferenzia::SnapImagePoint(const T_POINT2D& p) const
{
    double best = std::numeric_limits<double>::max();
    T_POINT2D bestPoint = p;
    auto consider = [&](const T_POINT2D& q) {
        if (!Finite(q))
            return;
        const double d = (q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y);
        if (d < best) {
            best = d;
            bestPoint = q;
        }
    };
    const bool centres = ckSNAP_CENTRO_CERCHI->isChecked();
    const bool crossings = ckSNAP_INTERSEZIONE->isChecked();
    for (int i = 0; i < m_FigureCount; ++i) {
        const SGeoRefFigure& a = m_Figures[size_t(i)];
        if (a.Kind == SGeoRefFigure::Circle) {
            T_POINT2D centre{};
            double radius = 0;
            if (centres && CircleOf(a, centre, radius))
                consider(centre);
            continue;
        }
        if (!crossings)
            continue;
        // The inner loop covers both orders of a pair on purpose. A segment is tested as A against
        // the other lines, and the crossing must lie within A's rectangle; for two segments, lying
        // within either one is therefore enough. A horizontal or vertical line as A skips
        // segments, which meet it when they are A.
        for (int j = 0; j < m_FigureCount; ++j) {
            const SGeoRefFigure& b = m_Figures[size_t(j)];
            if (j == i)
                continue;
            if (a.Kind == SGeoRefFigure::Horizontal && b.Kind == SGeoRefFigure::Vertical) {
                consider({b.Pt[0].X, a.Pt[0].Y});
            } else if (a.Kind == SGeoRefFigure::Vertical && b.Kind == SGeoRefFigure::Horizontal) {
                consider({a.Pt[0].X, b.Pt[0].Y});
            } else if (a.Kind == SGeoRefFigure::Segment && b.Kind != SGeoRefFigure::Circle) {
                // Horizontal and vertical lines are captured with a single click, so their second
                // point is made up one unit along the line to give it a direction.
                T_POINT2D b2 = b.Pt[1];
                if (b.Kind == SGeoRefFigure::Horizontal)
                    b2 = {b.Pt[0].X + 1, b.Pt[0].Y};
                else if (b.Kind == SGeoRefFigure::Vertical)
                    b2 = {b.Pt[0].X, b.Pt[0].Y + 1};
                T_STRAIGHTLINE la, lb;
                T_POINT2D x{};
                // Only a crossing within the rectangle of A's two points.
                if (lcCalcStraightLine(a.Pt[0], a.Pt[1], la) && lcCalcStraightLine(b.Pt[0], b2, lb) &&
                    lcCalcSLIntersection(la, lb, x) == 0 && lcCheckPtInRect(a.Pt[0], a.Pt[1], x))
                    consider(x);
            }
        }
    }
    // At scale 2 the reach is 100 image pixels. Squared distances are compared, which saves the
    // roots; with no candidate, best is still the largest double and the test fails.
    const double radius = kSnapPixels * m_Scale;
    return best < radius * radius ? bestPoint : p;
}

bool TFormGeoreferenzia::AddFigure(const SGeoRefFigure& figure)
{
    // The array is full: the figure is refused, none is dropped.
    if (m_FigureCount >= kMaxFigures)
        return false;
    m_Figures[size_t(m_FigureCount++)] = figure;
    InvalidatePicture();
    return true;
}

// Lowering the count is enough: the slot is overwritten by the next figure added.
void TFormGeoreferenzia::DeleteLastFigure()
{
    if (m_FigureCount == 0)
        return;
    --m_FigureCount;
    m_RubberDrawn = false;
    InvalidatePicture();
}

void TFormGeoreferenzia::DeleteAllFigures()
{
    if (m_FigureCount == 0)
        return;
    m_FigureCount = 0;
    m_RubberDrawn = false;
    InvalidatePicture();
}

void TFormGeoreferenzia::PanelMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers mods,
                                        bool doubleClick)
{
    // Handled before the capture test, so the view can be panned or fitted with the middle button
    // in the middle of a construction.
    if (button == Qt::MiddleButton) {
        if (doubleClick) {
            FitImage();
        } else {
            m_Panning = true;
            m_PanAnchor = pos;
        }
        return;
    }
    // While a figure is being captured its points are taken on release, so further presses have
    // nothing to do. The right button belongs to the context menu.
    if (m_Capturing || button == Qt::RightButton)
        return;
    const T_POINT2D at = ScreenToImage(pos.x(), pos.y());
    switch (m_Mode) {
    case ModeZoom:
        ZoomAt(pos.x(), pos.y(), mods & Qt::ShiftModifier ? 2.0 : 0.5);
        break;
    case ModePan:
        m_Panning = true;
        m_PanAnchor = pos;
        break;
    case ModeMove: {
        const int found = FindCoupleAt(at);
        // The press only selects the couple and arms the drag; PanelMouseMove changes its
        // coordinates.
        if (found >= 0) {
            SelectCouple(found);
            m_Dragging = true;
            InvalidatePicture();
        }
        break;
    }
    case ModeAdd:
        if (m_Object && !doubleClick) {
            // The destination stays undefined until it is given: OK waits for it.
            SRotoTraslaCouple c;
            const T_POINT2D snapped = SnapImagePoint(at);
            c.srcX = snapped.X;
            c.srcY = snapped.Y;
            c.weight = 1.0;
            m_Object->AddCouple(c);
            // The table gets its new row first, because SelectCouple makes that row current and
            // cannot do so before it exists.
            RefreshPointTable(1, m_Object->GetCoupleCount() - 1);
            SelectCouple(m_Object->GetCoupleCount() - 1);
            InvalidatePicture();
        }
        break;
    case ModeSegment:
    case ModeHorizontal:
    case ModeVertical:
    case ModeCircle:
        // The press starts the capture but records no point; the release that follows gives the
        // first one.
        m_Capturing = true;
        break;
    default:
        break;
    }
    UpdateControls();
}

void TFormGeoreferenzia::PanelMouseMove(const QPoint& pos)
{
    const T_POINT2D at = ScreenToImage(pos.x(), pos.y());
    StatusBar[0]->setText(Num(at.X, -1));
    StatusBar[1]->setText(Num(at.Y, -1));
    if (m_Object) {
        T_POINT2D out{};
        // The result is used only when the object has been computed; otherwise the two panels are
        // emptied instead of showing stale coordinates.
        m_Object->TransformPoint(at, out);
        const bool solved = m_Object->IsComputed();
        StatusBar[2]->setText(solved ? Num(out.X, 5) : QString());
        StatusBar[3]->setText(solved ? Num(out.Y, 6) : QString());
    }
    // The index is tested again here because the couple is written through a reference.
    if (m_Dragging && m_Object && m_Sel >= 0 && m_Sel < m_Object->GetCoupleCount()) {
        // A dragged couple follows the cursor exactly: no snap.
        SRotoTraslaCouple& c = m_Object->GetCouple(m_Sel);
        c.srcX = at.X;
        c.srcY = at.Y;
        m_SrcX = at.X;
        m_SrcY = at.Y;
        // Solving on each move lets the residuals follow the drag. The members were updated just
        // before, since the fields are written from them.
        Recalculate(true);
        InvalidatePicture();
    }
    if (m_Panning) {
        // The rectangle moves by the distance since the last event, so the anchor must advance
        // with it; otherwise the shift would be added up repeatedly.
        m_Dst.translate(pos - m_PanAnchor);
        m_PanAnchor = pos;
        InvalidatePicture();
    }
    // A rubber band needs at least one captured point and a figure that needs another. Horizontal
    // and vertical lines are finished by their first point and have none.
    m_RubberDrawn = m_Capturing && ((m_Mode == ModeSegment && m_TempCount == 1) ||
                                    (m_Mode == ModeCircle && (m_TempCount == 1 || m_TempCount == 2)));
    m_RubberPos = pos;
    m_CrossPos = pos;
    m_CrossShown = true;
    IMAGEPanel->update();
}

void TFormGeoreferenzia::PanelMouseUp(Qt::MouseButton button, const QPoint& pos)
{
    if (button == Qt::RightButton)
        return;
    m_Panning = false;
    // Leaves before the capture below, so the end of a middle-button pan does not add a point to
    // the figure.
    if (button == Qt::MiddleButton)
        return;
    const T_POINT2D at = ScreenToImage(pos.x(), pos.y());
    if (m_Dragging) {
        m_Dragging = false;
        Recalculate(true);
    }
    // The limit keeps the index within the three points a figure can have. A circle takes three
    // releases: the first two just store their points, the third sets the kind.
    if (m_Capturing && m_TempCount < 3) {
        m_Temp[size_t(m_TempCount++)] = at;
        SGeoRefFigure f;
        if (m_Mode == ModeSegment && m_TempCount == 2)
            f.Kind = SGeoRefFigure::Segment;
        else if (m_Mode == ModeHorizontal && m_TempCount == 1)
            f.Kind = SGeoRefFigure::Horizontal;
        else if (m_Mode == ModeVertical && m_TempCount == 1)
            f.Kind = SGeoRefFigure::Vertical;
        else if (m_Mode == ModeCircle && m_TempCount == 3)
            f.Kind = SGeoRefFigure::Circle;
        else if (m_Mode == ModeCircle && m_TempCount == 2)
            m_RubberDrawn = false;
        // Kind is still zero while points are missing, and the capture then goes on with the next
        // release.
        if (f.Kind) {
            f.Pt = m_Temp;
            AddFigure(f);
            m_Capturing = false;
            m_TempCount = 0;
            ResetToMoveMode();
        }
    }
    UpdateControls();
}

// The size of delta is ignored: one event is one step. The factors are reciprocal, so a step
// forward and one back return to the same scale.
void TFormGeoreferenzia::PanelWheel(const QPoint& pos, int delta)
{
    m_RubberDrawn = false;
    if (delta == 0)
        return;
    ZoomAt(pos.x(), pos.y(), delta < 0 ? 1.4 : 1.0 / 1.4);
}

// ---- couples ----

int TFormGeoreferenzia::SelectedKind() const
{
    // No selection counts as the first method, and the clamp keeps the index inside the table.
    const int tag = cbCalcMethod->currentIndex() < 0 ? 0 : cbCalcMethod->currentData().toInt();
    return kMethodKinds[std::clamp(tag, 0, 4)];
}

QString TFormGeoreferenzia::StatusText(int panel) const
{
    return panel >= 0 && panel < int(StatusBar.size()) ? StatusBar[size_t(panel)]->text() : QString();
}

// Empty when the id is 0, when there is no manager, or when the id leads to no entity with a code.
QString TFormGeoreferenzia::CodeOf(uint32_t euid) const
{
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    if (!m || !euid)
        return {};
    auto* e = dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid));
    return e ? e->GetCode() : QString();
}

// Upper and lower case count as equal and an empty code matches nothing. When several points share
// a code, the first in the manager's order is returned. The walk is restricted to points, on which
// the cast relies.
CEntityPoint* TFormGeoreferenzia::FindPointByCode(const QString& code) const
{
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    const QString wanted = code.toUpper();
    if (!m || wanted.isEmpty())
        return nullptr;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e; e = m->NextEntityObjByType(e, EWalkClass::Point))
        if (QString::localeAwareCompare(e->GetCode().toUpper(), wanted) == 0)
            return static_cast<CEntityPoint*>(e);
    return nullptr;
}

void TFormGeoreferenzia::WriteResidualFields()
{
    // The old value is put back at the end instead of false, so a caller that had already raised
    // m_Busy stays protected.
    const bool busy = std::exchange(m_Busy, true);
    ErrorePunto->setText(m_Sel >= 0 ? Num(m_Residual, 1) : QString());
    // These two belong to the whole solution, not to a couple, so they are shown without a
    // selection too, provided they are usable.
    ErroreEst->setText(m_Sel >= 0 || IsUsableReal(m_ResidE) ? Num(m_ResidE, 1) : QString());
    ErroreNord->setText(m_Sel >= 0 || IsUsableReal(m_ResidN) ? Num(m_ResidN, 1) : QString());
    m_Busy = busy;
}

// Rewrites the text of the source and destination fields, which would disturb someone typing in
// them. The typing handlers therefore call WriteResidualFields alone.
void TFormGeoreferenzia::WriteFields()
{
    const bool busy = std::exchange(m_Busy, true);
    OrigineX->setText(Num(m_SrcX, -1));
    OrigineY->setText(Num(m_SrcY, -1));
    DestX->setText(Num(m_DstX, 5));
    DestY->setText(Num(m_DstY, 6));
    m_Busy = busy;
    WriteResidualFields();
}

void TFormGeoreferenzia::ClearFields()
{
    const bool busy = std::exchange(m_Busy, true);
    for (QLineEdit* e : {OrigineX, OrigineY, DestX, DestY, DestCodice, ErrorePunto, ErroreEst, ErroreNord})
        e->clear();
    m_Busy = busy;
}

// Copies the couple into the members, then fills the fields and moves the table row. An index out
// of range keeps the present selection and just refreshes counter and buttons. The residual is the
// one from the last solve, so callers wanting a new one run Recalculate first.
void TFormGeoreferenzia::SelectCouple(int index)
{
    const int count = m_Object ? m_Object->GetCoupleCount() : 0;
    if (index >= 0 && index < count) {
        m_Sel = index;
        const SRotoTraslaCouple& c = m_Object->GetCouple(index);
        m_SrcX = c.srcX;
        m_SrcY = c.srcY;
        m_DstX = c.dstX;
        m_DstY = c.dstY;
        m_Residual = c.residual;
        WriteFields();
        const bool busy = std::exchange(m_Busy, true);
        DestCodice->setText(CodeOf(c.dstEUID));
        vstPoints->selectionModel()->setCurrentIndex(m_PointsModel->index(index, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_Busy = busy;
    }
    StatusBar[5]->setText(FormatLangString(730, m_Sel + 1, count));
    UpdateControls();
}

bool TFormGeoreferenzia::Recalculate(bool writeFields)
{
    // Reset before solving, so a failed attempt shows undefined residuals and not those of the
    // previous solution.
    m_ResidE = m_ResidN = m_Residual = UNDEFINED_REAL;
    bool ok = false;
    const bool any = m_Object && m_Object->GetCoupleCount() > 0;
    if (any) {
        ok = m_Object->Compute(SelectedKind());
        if (ok) {
            m_ResidE = m_Object->GetResidualErrorE();
            m_ResidN = m_Object->GetResidualErrorN();
            if (m_Sel >= 0 && m_Sel < m_Object->GetCoupleCount())
                m_Residual = m_Object->GetCouple(m_Sel).residual;
        }
    }
    m_Solved = ok;
    // UpdateControls enables this field only while a couple is selected, so its state tells
    // whether there is something to write.
    if (writeFields && OrigineX->isEnabled())
        WriteFields();
    // Mode 2 keeps the row the user was on, since a new solution alters the values and not the
    // rows.
    RefreshPointTable(2, m_Sel);
    UpdateControls();
    // An empty list is no error: the warning needs couples that could not be solved.
    lblCalcError->setVisible(any && !ok);
    return ok;
}

QString TFormGeoreferenzia::CellText(int row, int column) const
{
    const SRotoTraslaCouple& c = m_Object->GetCouple(row);
    const bool solved = m_Object->IsComputed();
    T_POINT2D out{};
    // The transformation is run for the two columns that show its result, as this function is
    // called cell by cell during painting.
    if (solved && (column == 7 || column == 8))
        m_Object->TransformPoint({c.srcX, c.srcY}, out);
    switch (column) {
    case 0:
        // The table itself shows just the box in this column; the text is for the copied list.
        return LoadLangString(c.IsUsed() ? 52027 : 52028);
    case 1:
        // Without its sign, which column 0 already expresses: -2.5 reads 2.500.
        return QString::asprintf("%0.3lf", std::fabs(c.weight));
    case 2:
        return Num(c.srcX, NUM_KIND_DEFAULT);
    case 3:
        return Num(c.srcY, NUM_KIND_DEFAULT);
    case 4:
        return CodeOf(c.dstEUID);
    case 5:
        return Num(c.dstX, 5);
    case 6:
        return Num(c.dstY, 6);
    case 7:
        return solved && IsUsableReal(c.srcX) ? Num(out.X, 5) : QStringLiteral("---");
    case 8:
        return solved && IsUsableReal(c.srcY) ? Num(out.Y, 6) : QStringLiteral("---");
    case 9:
        return Num(c.residE, 5);
    case 10:
        return Num(c.residN, 6);
    case 11:
        return Num(c.residual, 5);
    default:
        return {};
    }
}

void TFormGeoreferenzia::RefreshPointTable(int mode, int index)
{
    const bool busy = std::exchange(m_Busy, true);
    // Read before the selection is cleared and rows are removed, both of which may change it.
    const int focused = vstPoints->FocusedRow();
    vstPoints->clearSelection();
    // One row per couple; the rows are read from the couples when painted.
    m_PointsModel->Refresh();
    const int count = m_PointsModel->rowCount();
    if (count > 0) {
        // The clamp covers a missing focus and a shorter list: with the focus on row 4 and 3
        // couples left, row 2 becomes current.
        const int row = std::clamp(mode == 2 ? focused : index, 0, count - 1);
        vstPoints->selectionModel()->setCurrentIndex(m_PointsModel->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_Busy = busy;
}

// Turns the sign and keeps the size: 2.5 becomes -2.5 and back. A weight of 0 has no sign to turn,
// so it is made 1 first. False means that nothing was changed.
bool TFormGeoreferenzia::SetCoupleUsed(int row, bool used)
{
    if (m_Busy || !m_Object || row < 0 || row >= m_Object->GetCoupleCount())
        return false;
    SRotoTraslaCouple& c = m_Object->GetCouple(row);
    if (c.weight == 0)
        c.weight = 1.0;
    c.weight = used ? std::fabs(c.weight) : -std::fabs(c.weight);
    return true;
}

void TFormGeoreferenzia::PointCellEdited(int row, int column, const QString& text)
{
    if (m_Busy || !m_Object)
        return;
    if (row < 0 || row >= m_Object->GetCoupleCount())
        return;
    SRotoTraslaCouple& c = m_Object->GetCouple(row);
    m_Sel = row;
    switch (column) {
    case 1: {
        // The typed sign is dropped, as use is set by the box: -5 is taken as 5, 0 becomes 0.001
        // and 5000 becomes 1000. An undefined or oversized number gives 1.
        double w = _Str2DoubleW(text, -100);
        if (!std::isfinite(w) || std::fabs(w) > 1e38 || IsUndefinedReal(w))
            w = 1.0;
        else
            w = std::clamp(std::fabs(w), 0.001, 1000.0);
        // The couple's own sign is kept, so a new weight does not bring an excluded couple back
        // into use.
        c.weight = c.weight >= 0 ? w : -w;
        Recalculate(false);
        WriteResidualFields();
        break;
    }
    case 2:
    case 3:
        (column == 2 ? c.srcX : c.srcY) = _Str2DoubleW(text, -100);
        break;
    case 4:
        // A known code brings the point's coordinates and its link. An unknown one removes the
        // link and leaves the coordinates as they were. The height is not used.
        if (CEntityPoint* p = FindPointByCode(text)) {
            double z = 0;
            p->GetXYZ(c.dstX, c.dstY, z);
            c.dstEUID = p->GetEUID();
        } else {
            c.dstEUID = 0;
        }
        break;
    case 5:
    case 6:
        // Typed in the table the couple keeps its point: only the fields detach it.
        (column == 5 ? c.dstX : c.dstY) = _Str2DoubleW(text, 5);
        break;
    default:
        return;
    }
    if (column >= 2) {
        // Reloads the members from the couple just edited; the WriteFields after the solve then
        // shows the new values with fresh residuals. The code is looked up again because the link
        // may have changed.
        SelectCouple(row);
        Recalculate(false);
        WriteFields();
        const bool busy = std::exchange(m_Busy, true);
        DestCodice->setText(CodeOf(m_Object->GetCouple(row).dstEUID));
        m_Busy = busy;
    }
    InvalidatePicture();
    UpdateControls();
}

// Both coordinates are read whichever field was edited. The typed text is not rewritten, so the
// caret stays where it is; just the residuals are refreshed.
void TFormGeoreferenzia::OrigineChange()
{
    if (m_Busy || !m_Object || m_Sel < 0 || m_Sel >= m_Object->GetCoupleCount())
        return;
    m_SrcX = _Str2DoubleW(OrigineX->text(), -1);
    m_SrcY = _Str2DoubleW(OrigineY->text(), -1);
    SRotoTraslaCouple& c = m_Object->GetCouple(m_Sel);
    c.srcX = m_SrcX;
    c.srcY = m_SrcY;
    InvalidatePicture();
    Recalculate(false);
    WriteResidualFields();
}

void TFormGeoreferenzia::DestChange()
{
    if (m_Busy || !m_Object || m_Sel < 0 || m_Sel >= m_Object->GetCoupleCount())
        return;
    m_DstX = _Str2DoubleW(DestX->text(), 5);
    m_DstY = _Str2DoubleW(DestY->text(), 6);
    SRotoTraslaCouple& c = m_Object->GetCouple(m_Sel);
    c.dstX = m_DstX;
    c.dstY = m_DstY;
    c.dstEUID = 0; // a typed destination belongs to no point
    Recalculate(false);
    WriteResidualFields();
}

void TFormGeoreferenzia::DestCodiceChange()
{
    if (m_Busy || !m_Object || m_Sel < 0 || m_Sel >= m_Object->GetCoupleCount())
        return;
    SRotoTraslaCouple& c = m_Object->GetCouple(m_Sel);
    // This runs at each keystroke. On the way to "P12" an existing point "P1" matches, and its
    // coordinates are filled in until the longer code finds its own point.
    if (CEntityPoint* p = FindPointByCode(DestCodice->text())) {
        double z = 0;
        p->GetXYZ(c.dstX, c.dstY, z);
        c.dstEUID = p->GetEUID();
        m_DstX = c.dstX;
        m_DstY = c.dstY;
        const bool busy = std::exchange(m_Busy, true);
        DestX->setText(Num(m_DstX, 5));
        DestY->setText(Num(m_DstY, 6));
        m_Busy = busy;
    } else {
        // The coordinates stay when the code matches nothing; just the link to a point goes.
        c.dstEUID = 0;
    }
    Recalculate(false);
    WriteResidualFields();
}

void TFormGeoreferenzia::DeleteSelectedCouple()
{
    if (!m_Object || m_Sel < 0 || m_Sel >= m_Object->GetCoupleCount())
        return;
    m_Object->DeleteCouple(m_Sel);
    // With the last couple gone, selection, members and fields are emptied together, so no value
    // of the deleted couple stays visible. Otherwise the first couple is selected, whichever was
    // deleted.
    if (m_Object->GetCoupleCount() == 0) {
        m_Sel = -1;
        m_SrcX = m_SrcY = m_DstX = m_DstY = m_Residual = UNDEFINED_REAL;
        ClearFields();
        RefreshPointTable(0, 0);
        StatusBar[5]->setText(FormatLangString(730, 0, 0));
    } else {
        RefreshPointTable(0, 0);
        SelectCouple(0);
    }
    Recalculate(false);
    InvalidatePicture();
}

void TFormGeoreferenzia::PickDestination()
{
    IInOutManager* io = m_Params ? m_Params->InOut : nullptr;
    if (!m_Object || !io || m_Sel < 0 || m_Sel >= m_Object->GetCoupleCount())
        return;
    // Kept aside because the pick waits for the user and the selection could move meanwhile.
    const int sel = m_Sel;
    const bool wasVisible = isVisible();
    HideForPick(this);
    const QString prompt = FormatLangString(727, sel + 1);
    io->ShowMessage(reinterpret_cast<const char16_t*>(prompt.utf16()));
    uint32_t euid = 0;
    double x = 0, y = 0, z = 0;
    // A result other than 1 leaves the couple as it was; the window still comes back.
    if (io->GetPoint(&euid, &x, &y, &z) == 1) {
        SRotoTraslaCouple& c = m_Object->GetCouple(sel);
        c.dstX = x;
        c.dstY = y;
        CCadManager* m = m_Params->CadManager;
        // The link is stored just when the picked entity is a point. Picking on something else
        // gives coordinates with a link of 0.
        c.dstEUID = euid && m && dynamic_cast<CEntityPoint*>(m->FindEntityByEUID(euid)) ? euid : 0;
    }
    // Solved before the couple is selected again, because SelectCouple copies the residual from
    // it.
    Recalculate(false);
    SelectCouple(sel);
    if (wasVisible)
        show();
}

void TFormGeoreferenzia::LoadPointList(const QString& path)
{
    if (!m_Object)
        return;
    // A file that cannot be read says so and keeps the couples.
    if (!m_Object->LoadCoupleList(path))
        brvMsgBox(this, LoadLangString(211051).replace(QStringLiteral("%s"), path), windowTitle(),
                  MB_OK | MB_ICONWARNING);
    // Runs after a failed load as well and then simply selects the first of the couples still
    // there. The table is refreshed ahead of SelectCouple, which needs its rows.
    RefreshPointTable(0, 0);
    m_Sel = -1;
    if (m_Object->GetCoupleCount() > 0)
        SelectCouple(0);
    else
        ClearFields();
    Recalculate(true);
    InvalidatePicture();
}

void TFormGeoreferenzia::SavePointList(const QString& path)
{
    if (m_Object && !m_Object->SaveCoupleList(path))
        brvMsgBox(this, LoadLangString(211052).replace(QStringLiteral("%s"), path), windowTitle(),
                  MB_OK | MB_ICONWARNING);
}

void TFormGeoreferenzia::CopyPointList()
{
    // Tab-separated, the header first, as the other lists of the program copy.
    QStringList lines;
    QStringList header;
    for (int c = 0; c < kColumns; ++c)
        header << m_PointsModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    lines << header.join(QLatin1Char('\t'));
    // CellText reads the couple without a range test, so this relies on the table having been
    // refreshed after the last change of the list. With no couples, just the header is copied.
    for (int r = 0; r < m_PointsModel->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells << CellText(r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TFormGeoreferenzia::PrintPointList()
{
    if (!m_Object)
        return;
    // Solved anew so that the printed residuals belong to the method chosen at the moment. Without
    // a solution nothing is printed.
    if (!Recalculate(true)) {
        brvMsgBox(this, LoadLangString(52055), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // One entry per couple in the same order, left empty where no point is linked.
    QStringList codes;
    for (int i = 0; i < m_Object->GetCoupleCount(); ++i)
        codes << CodeOf(m_Object->GetCouple(i).dstEUID);
    TdmRprt_GeoRef report(this);
    report.Print(LoadLangString(52047), m_Object, &codes);
}

void TFormGeoreferenzia::TogglePointList()
{
    // The tree alone is hidden; its buttons stay, so the list can be opened again. The icon shows
    // what the next click will do.
    const bool open = vstPoints->isVisible();
    vstPoints->setVisible(!open);
    btnOpenClosePtList->setIcon(
        style()->standardIcon(open ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton));
}

// The solution remains in the caller's object, so the last solve must use the couples and the
// method as they stand now. If it fails, the window stays open.
void TFormGeoreferenzia::OnOk()
{
    if (Recalculate(true))
        done(ResultOk);
    else
        brvMsgBox(this, LoadLangString(52055), windowTitle(), MB_OK | MB_ICONERROR);
}

void TFormGeoreferenzia::UpdateControls()
{
    // The panel exists before the fields do, so a call during the construction of the window has
    // nothing to set yet.
    if (!OrigineX)
        return;
    const int count = m_Object ? m_Object->GetCoupleCount() : 0;
    const bool selected = m_Sel >= 0 && m_Sel < count;
    for (QWidget* w : std::initializer_list<QWidget*>{btnPik, OrigineX, OrigineY, DestX, DestY, DestCodice,
                                                      ErrorePunto, ErroreEst, ErroreNord, sbElimina})
        w->setEnabled(selected);
    btnPrev->setEnabled(m_Object && m_Sel > 0);
    // With no selection m_Sel is -1: given 2 couples the button is enabled and leads to the first,
    // while with none -1 < -1 is false.
    btnNext->setEnabled(m_Object && m_Sel < count - 1);
    // Waits until the object reports its couples complete, which holds OK back while a new point
    // lacks its destination.
    btnOK->setEnabled(m_Object && m_Object->AreCouplesComplete());
    StatusBar[5]->setText(FormatLangString(730, m_Sel + 1, count));
}
