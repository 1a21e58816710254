/*
 * Projects a list of points onto a polyline, sorts them by chainage and shows the results in a
 * grid, with values outside the limits in red. Recompute runs the chain of projection, sorting,
 * partial chainages, deflections and grid refresh on the caller's own rows, reached through
 * m_Params. The grid model holds no values: a cell is worked out from its row and the current text
 * of the edits when the view asks, so a new limit or manual offset needs only a repaint. Selecting
 * a row draws its projection line in the CAD window.
 */
#include "survey/sortbyprj/DlgSortPointsByProjection.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/numbers/NumConvert.h"

#include "platform/ui/VTEditors.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

// Feeds the grid from the dialog: the columns come through a pointer to the dialog's m_Columns,
// the cell texts and colours from GetCellText and PaintCellText. The row count is a copy that
// changes only in Reset, so the view is told whenever it changes.
class TSortPtsGridModel : public QAbstractTableModel {
public:
    TSortPtsGridModel(TDlgSortPointsByProjection* dlg, const std::vector<SOutputFieldDef>* columns)
        : QAbstractTableModel(dlg), m_Dlg(dlg), m_Columns(columns)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_Rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_Columns->size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The column check covers an index that outlived a change to a shorter m_Columns.
        if (!index.isValid() || index.column() >= int(m_Columns->size()))
            return {};
        const int field = (*m_Columns)[size_t(index.column())].FieldId;
        if (role == Qt::DisplayRole)
            return m_Dlg->GetCellText(index.row(), field);
        if (role == Qt::ForegroundRole) {
            const QColor c = m_Dlg->PaintCellText(index.row(), field);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_Columns->size()))
            return (*m_Columns)[size_t(section)].Name;
        return {};
    }
    void Reset(int rows)
    {
        // m_Rows has to change between the begin and end calls; the view drops its selection and
        // current row at this point.
        beginResetModel();
        m_Rows = rows;
        endResetModel();
    }
    // The values changed, the rows did not.
    void Refresh()
    {
        // With no rows or no columns the last index would be built from -1, so nothing is emitted.
        if (m_Rows > 0 && !m_Columns->empty())
            emit dataChanged(index(0, 0), index(m_Rows - 1, int(m_Columns->size()) - 1));
    }

private:
    TDlgSortPointsByProjection* m_Dlg;
    const std::vector<SOutputFieldDef>* m_Columns;
    int m_Rows = 0;
};

namespace {
QString Framed(int id)
{
    return QLatin1Char(' ') + LoadLangString(id) + QLatin1Char(' ');
}
} // namespace

TDlgSortPointsByProjection::TDlgSortPointsByProjection(QWidget* owner, TDlgSortPointsByProjectionParams* params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("DlgSortPointsByProjection"));
    setWindowTitle(QStringLiteral("Ordina punti per progressiva da proiezione su polilinea"));
    m_CadWindow = params ? params->pCadWindow : nullptr;
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    gbInfo = new QGroupBox(this);
    named(gbInfo, "gbInfo");
    lblPlineLen1 = new QLabel(gbInfo);
    lblPlineLen2 = new QLabel(gbInfo);
    named(lblPlineLen2, "lblPlineLen2");
    lblNumPoints1 = new QLabel(gbInfo);
    lblNumPoints2 = new QLabel(gbInfo);
    named(lblNumPoints2, "lblNumPoints2");
    lblSortResults = new QLabel(this);
    grdPoints = new QTableView(this);
    named(grdPoints, "grdPoints");
    // The model keeps the address of m_Columns, so a later change to that vector has to be
    // followed by Reset.
    m_Model = new TSortPtsGridModel(this, &m_Columns);
    grdPoints->setModel(m_Model);
    grdPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPoints->verticalHeader()->setVisible(false);
    grdPoints->horizontalHeader()->setMinimumSectionSize(20);
    grdPoints->verticalHeader()->setDefaultSectionSize(grdPoints->fontMetrics().height() + 4);
    grdPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);

    gbOptions = new QGroupBox(this);
    cbInvertZOfsSign = new QCheckBox(gbOptions);
    named(cbInvertZOfsSign, "cbInvertZOfsSign");
    cbInvertZOfsSign->setChecked(true);
    lblManualZOfs = new QLabel(gbOptions);
    edManualZOfs = new QLineEdit(QStringLiteral("0.000"), gbOptions);
    named(edManualZOfs, "edManualZOfs");
    lblPartialChainageMax = new QLabel(gbOptions);
    edPartialChainageMax = new QLineEdit(QStringLiteral("18.000"), gbOptions);
    named(edPartialChainageMax, "edPartialChainageMax");
    lblDeflectionMax = new QLabel(gbOptions);
    edDeflectionMax = new QLineEdit(QStringLiteral("0.500"), gbOptions);
    named(edDeflectionMax, "edDeflectionMax");
    lblStartChainage = new QLabel(gbOptions);
    edStartChainage = new QLineEdit(QStringLiteral("0.000"), gbOptions);
    named(edStartChainage, "edStartChainage");
    cbSelectBadPointsOnExit = new QCheckBox(this);
    named(cbSelectBadPointsOnExit, "cbSelectBadPointsOnExit");
    gbZOfsOrigin = new QGroupBox(this);
    lblZOfsOrigin = new QLabel(gbZOfsOrigin);
    cbZOfsOrigin = new QComboBox(gbZOfsOrigin);
    named(cbZOfsOrigin, "cbZOfsOrigin");
    cbZOfsOrigin->addItems({QString(), QString(), QString()});
    btnActions = new QPushButton(this);
    named(btnActions, "btnActions");
    btnClose = new QPushButton(this);
    named(btnClose, "btnClose");
    btnClose->setDefault(true);

    pmActions = new QMenu(this);
    pmActions->setObjectName(QStringLiteral("pmActions"));
    auto item = [](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    miExportAsCSV = item(pmActions, "miExportAsCSV", QStringLiteral("Esporta come CSV..."));
    miActionCADSubMenu = pmActions->addMenu(QStringLiteral("CAD"));
    miActionCADSubMenu->setObjectName(QStringLiteral("miActionCADSubMenu"));
    miActionCADSortPtsByChainage =
        item(miActionCADSubMenu, "miActionCADSortPtsByChainage", QStringLiteral("Ordina i punti per progressiva"));
    miCADActionCleanCodeKeepHDeltas = item(miActionCADSubMenu, "miCADActionCleanCodeKeepHDeltas", QString());
    miCADActionReplaceCommentsWithZDiff = item(miActionCADSubMenu, "miCADActionReplaceCommentsWithZDiff", QString());
    pmActions->addSeparator();
    miCADUnselectAll = item(pmActions, "miCADUnselectAll", QStringLiteral("CAD: deseleziona tutto"));
    miCADZoomIn = item(pmActions, "miCADZoomIn", QStringLiteral("CAD: zoom in"));
    miCADZoomOut = item(pmActions, "miCADZoomOut", QStringLiteral("CAD: zoom out"));
    pmActions->addSeparator();
    miEditCopy = item(pmActions, "miEditCopy", QStringLiteral("Copia"));
    miEditCopy->setShortcut(QKeySequence::Copy);
    miEditCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the dialog as well as to the menu, with the context set above, lets the
    // copy shortcut work while the focus is on the dialog or one of its children.
    addAction(miEditCopy);
    miOptColumns = item(pmActions, "miOptColumns", QStringLiteral("Colonne..."));

    auto* info = new QGridLayout(gbInfo);
    info->addWidget(lblPlineLen1, 0, 0);
    info->addWidget(lblPlineLen2, 0, 1);
    info->addWidget(lblNumPoints1, 1, 0);
    info->addWidget(lblNumPoints2, 1, 1);
    info->setColumnStretch(1, 1);
    auto* opts = new QGridLayout(gbOptions);
    opts->addWidget(cbInvertZOfsSign, 0, 0, 1, 2);
    opts->addWidget(lblManualZOfs, 1, 0);
    opts->addWidget(edManualZOfs, 1, 1);
    opts->addWidget(lblPartialChainageMax, 2, 0);
    opts->addWidget(edPartialChainageMax, 2, 1);
    opts->addWidget(lblDeflectionMax, 3, 0);
    opts->addWidget(edDeflectionMax, 3, 1);
    opts->addWidget(lblStartChainage, 4, 0);
    opts->addWidget(edStartChainage, 4, 1);
    auto* origin = new QVBoxLayout(gbZOfsOrigin);
    origin->addWidget(lblZOfsOrigin);
    origin->addWidget(cbZOfsOrigin);
    origin->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(gbInfo, 1);
    top->addWidget(gbOptions, 1);
    top->addWidget(gbZOfsOrigin, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbSelectBadPointsOnExit);
    bottom->addStretch();
    bottom->addWidget(btnActions);
    bottom->addWidget(btnClose);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(lblSortResults);
    all->addWidget(grdPoints, 1);
    all->addLayout(bottom);
    resize(980, 560);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnActions, &QPushButton::clicked, this,
            [this] { pmActions->popup(btnActions->mapToGlobal(btnActions->rect().topRight())); });
    connect(miExportAsCSV, &QAction::triggered, this, &TDlgSortPointsByProjection::ExportCsv);
    connect(miActionCADSortPtsByChainage, &QAction::triggered, this, &TDlgSortPointsByProjection::SortPointsInCad);
    connect(miCADActionCleanCodeKeepHDeltas, &QAction::triggered, this,
            &TDlgSortPointsByProjection::CleanCommentsKeepZDeltas);
    connect(miCADActionReplaceCommentsWithZDiff, &QAction::triggered, this,
            &TDlgSortPointsByProjection::ReplaceCommentsWithZDiff);
    connect(miCADUnselectAll, &QAction::triggered, this, &TDlgSortPointsByProjection::miCADUnselectAllClick);
    connect(miCADZoomIn, &QAction::triggered, this, [this] { CadZoom(1.1); });
    connect(miCADZoomOut, &QAction::triggered, this, [this] { CadZoom(0.9); });
    connect(miEditCopy, &QAction::triggered, this, &TDlgSortPointsByProjection::miEditCopyClick);
    connect(miOptColumns, &QAction::triggered, this, &TDlgSortPointsByProjection::miOptColumnsClick);
    // activated and clicked come from the user's action, not from setCurrentIndex or setChecked,
    // so setting these controls in code does not start a recalculation.
    connect(cbZOfsOrigin, &QComboBox::activated, this, [this] { Recompute(); });
    connect(cbInvertZOfsSign, &QCheckBox::clicked, this, [this] { Recompute(); });
    // While the user types, the edit has the focus and the work waits for editingFinished; text
    // set from code without the focus is taken up at once.
    connect(edStartChainage, &QLineEdit::textChanged, this, [this] {
        if (!edStartChainage->hasFocus())
            Recompute();
    });
    connect(edStartChainage, &QLineEdit::editingFinished, this, [this] {
        // After Enter the focus remains, so a textChanged raised by this call is ignored above and
        // the comparison below catches the new value. Once the focus has left, a reformatted text
        // has already been recomputed through textChanged and its value stored, so the comparison
        // finds no difference and the work is not done twice.
        NormaliseEdit(edStartChainage, NUM_KIND_EAST, false);
        // typed already in its normal form the text did not change: the chainages still must
        if (StartChainage() != m_LastStartChainage)
            Recompute();
    });
    connect(edManualZOfs, &QLineEdit::editingFinished, this,
            [this] { NormaliseEdit(edManualZOfs, NUM_KIND_ELEVATION, true); });
    for (QLineEdit* e : {edPartialChainageMax, edDeflectionMax})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { NormaliseEdit(e, NUM_KIND_EAST, false); });
    // These three affect how cells are shown, not the projection or the order, so filling the grid
    // is enough. The flag holds this back while showEvent rewrites several edits in a row.
    for (QLineEdit* e : {edManualZOfs, edPartialChainageMax, edDeflectionMax})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_Updating)
                FillGrid();
        });
    // setModel gives the view a new selection model, so this connection has to come after it. A
    // model reset leaves no current row, hence the validity test.
    connect(grdPoints->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ShowRowInCad(current.row());
            });

    // the form previews the keys of its controls
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    SetTexts();
    BuildGridColumns();
}

TDlgSortPointsByProjection::~TDlgSortPointsByProjection()
{
    // The widths are read from the grid's columns, so they have to be saved while the model is
    // still attached.
    SaveGridColumnWidths();
    if (m_Ghost) {
        // The CAD window was given a bare pointer, so it has to let go of the ghost before the
        // ghost is destroyed.
        if (m_CadWindow) {
            m_CadWindow->SetMainPanelGhost(nullptr);
            m_CadWindow->update();
        }
        m_Ghost.reset();
    }
    // the grid must not ask for columns that are gone
    grdPoints->setModel(nullptr);
    // The model is a child of the dialog and would otherwise be deleted by the QObject destructor,
    // after m_Columns has gone. Deleting it here also takes it off the child list, so it is not
    // deleted twice.
    delete m_Model;
    m_Model = nullptr;
}

void TDlgSortPointsByProjection::SetTexts()
{
    setWindowTitle(LoadLangString(206500));
    gbInfo->setTitle(Framed(206501));
    gbOptions->setTitle(Framed(206515));
    gbZOfsOrigin->setTitle(Framed(206517));
    lblPlineLen1->setText(LoadLangString(206502));
    lblNumPoints1->setText(LoadLangString(206503));
    lblSortResults->setText(LoadLangString(206504));
    cbInvertZOfsSign->setText(LoadLangString(206516));
    lblZOfsOrigin->setText(LoadLangString(206518));
    // The three origin texts have consecutive ids: 206519, 206520 and 206521.
    for (int i = 0; i < 3; ++i)
        cbZOfsOrigin->setItemText(i, LoadLangString(206519 + i));
    lblManualZOfs->setText(LoadLangString(206522));
    lblPartialChainageMax->setText(LoadLangString(206532));
    lblDeflectionMax->setText(LoadLangString(206533));
    cbSelectBadPointsOnExit->setText(LoadLangString(206534));
    lblStartChainage->setText(LoadLangString(206563));
    btnActions->setText(LoadLangString(206535));
    btnClose->setText(LoadLangString(206524));
    miExportAsCSV->setText(LoadLangString(206523));
    miActionCADSubMenu->setTitle(LoadLangString(206536));
    miActionCADSortPtsByChainage->setText(LoadLangString(206537));
    miCADActionCleanCodeKeepHDeltas->setText(LoadLangString(206538));
    miCADActionReplaceCommentsWithZDiff->setText(LoadLangString(206541));
    miCADUnselectAll->setText(LoadLangString(206561));
    miEditCopy->setText(LoadLangString(206514));
    miOptColumns->setText(LoadLangString(206559));
}

void TDlgSortPointsByProjection::BuildGridColumns()
{
    const TOutputFieldDefs defs = LoadSortPtsFieldsOrDefault(SortPtsByPrjGrdIniPath(), true);
    m_Columns.clear();
    for (const SOutputFieldDef& f : defs.Fields)
        if (f.Shown)
            m_Columns.push_back(f);
    // The reset has to come before the widths: it gives the header its sections, and a width set
    // for a section that does not exist has no effect.
    m_Model->Reset(int(Rows().size()));
    for (int c = 0; c < int(m_Columns.size()); ++c)
        grdPoints->setColumnWidth(c, std::max(m_Columns[size_t(c)].Width, 20));
}

int TDlgSortPointsByProjection::FindColumnByField(int field) const
{
    for (int c = 0; c < int(m_Columns.size()); ++c)
        if (m_Columns[size_t(c)].FieldId == field)
            return c;
    return -1;
}

void TDlgSortPointsByProjection::SaveGridColumnWidths()
{
    // The full table is loaded again because m_Columns lacks the hidden fields. Those keep their
    // stored width, and only fields found in the grid take a new one, at least 20.
    TOutputFieldDefs defs = LoadSortPtsFieldsOrDefault(SortPtsByPrjGrdIniPath(), true);
    for (SOutputFieldDef& f : defs.Fields) {
        const int c = FindColumnByField(f.FieldId);
        if (c >= 0)
            f.Width = std::max(grdPoints->columnWidth(c), 20);
    }
    SaveOutputFieldTable(SortPtsByPrjGrdIniPath(), defs, true);
}

// Reads the text as a number and writes it back in the program's format for that kind. With
// undefinedAsZero, as for the manual offset, unusable input becomes a formatted zero.
void TDlgSortPointsByProjection::NormaliseEdit(QLineEdit* edit, int kind, bool undefinedAsZero)
{
    double v = _Str2DoubleW(edit->text(), kind);
    if (!IsUsableReal(v, USABLE_LIMIT_DIALOG)) {
        if (!undefinedAsZero)
            return; // an unreadable text stays as typed
        v = 0;
    }
    const QString text = _Double2StrW(v, kind);
    if (text != edit->text())
        edit->setText(text);
}

void TDlgSortPointsByProjection::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Qt sends this event whenever the dialog is shown again; the defaults and the first
    // calculation belong to the first time only.
    if (m_Shown)
        return;
    m_Shown = true;
    // While the flag is set, textChanged does not refill the grid and Recompute returns at once,
    // so it has to be cleared before the call at the end.
    m_Updating = true;
    NormaliseEdit(edManualZOfs, NUM_KIND_ELEVATION, true);
    NormaliseEdit(edPartialChainageMax, NUM_KIND_EAST, false);
    NormaliseEdit(edDeflectionMax, NUM_KIND_EAST, false);
    cbZOfsOrigin->setCurrentIndex(0);
    m_Updating = false;
    Recompute();
}

bool TDlgSortPointsByProjection::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The numeric pad adds KeypadModifier, which is masked out so that its plus and minus work
        // too. Any other extra modifier, Shift included, fails the comparison and the key is
        // passed on.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Plus || k->key() == Qt::Key_Minus)) {
            // Qt sends ShortcutOverride ahead of the key press; accepting it claims the key as
            // ordinary input instead of a shortcut. The zoom happens on KeyPress only, so one
            // press does not zoom twice.
            if (e->type() == QEvent::KeyPress)
                CadZoom(k->key() == Qt::Key_Plus ? 1.1 : 0.9);
            e->accept();
            return e->type() == QEvent::KeyPress;
        }
    }
    return QDialog::eventFilter(watched, e);
}

const std::vector<SSortPtsByPrjRow*>& TDlgSortPointsByProjection::Rows() const
{
    // The method returns a reference and needs an object to refer to, so m_NoRows stands in when
    // there is no list.
    return m_Params && m_Params->pPoints ? *m_Params->pPoints : m_NoRows;
}

double TDlgSortPointsByProjection::StartChainage() const
{
    const double v = _Str2DoubleW(edStartChainage->text(), NUM_KIND_EAST);
    // Unusable text counts as 0 in the calculation, while the edit keeps what was typed.
    return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : 0.0;
}

double TDlgSortPointsByProjection::ManualZOfs() const
{
    const double v = _Str2DoubleW(edManualZOfs->text(), NUM_KIND_ELEVATION);
    return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : 0.0;
}

double TDlgSortPointsByProjection::Sign() const
{
    return cbInvertZOfsSign->isChecked() ? -1.0 : 1.0;
}

bool TDlgSortPointsByProjection::SelectBadPointsOnExit() const
{
    return cbSelectBadPointsOnExit->isChecked();
}

SSortPtsValueContext TDlgSortPointsByProjection::ValueContext() const
{
    // Built anew for each cell text, so a cell shows the offset and sign that hold at the moment
    // it is drawn.
    return {ManualZOfs(), Sign(), LoadLangString(206525)};
}

SRowLimitCheck TDlgSortPointsByProjection::CheckRowLimits(const SSortPtsByPrjRow& row) const
{
    return ::CheckRowLimits(row, _Str2DoubleW(edPartialChainageMax->text(), NUM_KIND_EAST),
                            _Str2DoubleW(edDeflectionMax->text(), NUM_KIND_EAST));
}

void TDlgSortPointsByProjection::Recompute()
{
    if (m_Updating)
        return;
    // The order matters: sorting needs the chainages, and partial chainages and deflections are
    // worked out on the sorted list.
    ComputeProjections();
    SortRowsByChainage();
    ComputePartialChainages();
    ComputeDeflections();
    FillGrid();
}

void TDlgSortPointsByProjection::ComputeProjections()
{
    if (!m_Params || !m_Params->pPoints)
        return;
    // Recorded even when there is no polyline, so that leaving the start chainage edit with the
    // same value does not recompute.
    m_LastStartChainage = StartChainage();
    if (!m_Params->pPLine) {
        // Without a polyline these four values are marked undefined, so none of them keeps a
        // number from an earlier run; the rows themselves stay in the list.
        for (SSortPtsByPrjRow* r : *m_Params->pPoints)
            r->Chainage = r->Offset = r->LineZ = r->FootZ = UNDEFINED_REAL;
        return;
    }
    ::ComputeProjections(*m_Params->pPoints, *m_Params->pPLine, m_LastStartChainage, cbZOfsOrigin->currentIndex());
}

void TDlgSortPointsByProjection::SortRowsByChainage()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    if (m_Params && m_Params->pPoints)
        ::SortRowsByChainage(*m_Params->pPoints);
}

void TDlgSortPointsByProjection::ComputePartialChainages()
{
    if (m_Params && m_Params->pPoints)
        ::ComputePartialChainages(*m_Params->pPoints);
}

void TDlgSortPointsByProjection::ComputeDeflections()
{
    if (m_Params && m_Params->pPoints)
        ::ComputeDeflections(*m_Params->pPoints);
}

void TDlgSortPointsByProjection::FillGrid()
{
    const double len = m_Params && m_Params->pPLine ? m_Params->pPLine->GetPerimetro() : UNDEFINED_REAL;
    lblPlineLen2->setText(_Double2StrW(len, NUM_KIND_EAST));
    lblNumPoints2->setText(QString::number(Rows().size()));
    // With an unchanged count the view keeps its selection and scroll position. The selection
    // holds a row number, not a point, so after a new sort another point may sit in the selected
    // row. A changed count, say 12 to 15, needs the reset.
    if (m_Model->rowCount() == int(Rows().size()))
        m_Model->Refresh();
    else
        m_Model->Reset(int(Rows().size()));
}

QString TDlgSortPointsByProjection::GetCellText(int row, int field) const
{
    const auto& rows = Rows();
    if (row < 0 || row >= int(rows.size()))
        return QString();
    return GridCellText(*rows[size_t(row)], row, field, ValueContext());
}

QColor TDlgSortPointsByProjection::PaintCellText(int row, int field) const
{
    const auto& rows = Rows();
    // Fields 2, 4 and 5 can turn red: 4 for the partial chainage limit, 5 for the deflection
    // limit, and 2 when Ok() is false. If only PartialOk fails, 4 is red and 5 keeps its usual
    // colour.
    if (row < 0 || row >= int(rows.size()) || (field != 2 && field != 4 && field != 5))
        return {};
    const SRowLimitCheck c = CheckRowLimits(*rows[size_t(row)]);
    const bool red = field == 2 ? !c.Ok() : field == 4 ? !c.PartialOk : !c.DeflectionOk;
    return red ? QColor(Qt::red) : QColor();
}

void TDlgSortPointsByProjection::ShowRowInCad(int row)
{
    const auto& rows = Rows();
    if (!m_CadWindow || row < 0 || row >= int(rows.size()))
        return;
    TGCADPanel* panel = m_CadWindow->GetMainCADPanel();
    if (!panel)
        return;
    // Created on first use, since it needs the panel's view, and reused for later rows; Clear then
    // removes the previous line before the point and its foot are added.
    if (!m_Ghost)
        m_Ghost = std::make_unique<CGhostPLine>(panel->GetView(), 128, 128);
    const SSortPtsByPrjRow& r = *rows[size_t(row)];
    m_Ghost->Clear();
    m_Ghost->AddVertex(r.X, r.Y, r.Z);
    m_Ghost->AddVertex(r.FootX, r.FootY, r.FootZ);
    m_CadWindow->SetMainPanelGhost(m_Ghost.get());
    m_CadWindow->ShowPointMarker(0, false, r.X, r.Y);
    m_CadWindow->update();
}

void TDlgSortPointsByProjection::miCADUnselectAllClick()
{
    if (m_Params && m_Params->pDoc)
        m_Params->pDoc->UnselectAll();
}

void TDlgSortPointsByProjection::CadZoom(double factor)
{
    if (!m_CadWindow || !m_CadWindow->GetMainCADPanel())
        return;
    CGCadView* view = m_CadWindow->GetMainCADPanel()->GetView();
    if (!view)
        return;
    // The zoom starts from the middle of the view, 400, 300 for one of 800 by 600. The three calls
    // belong together, and EndDynamicZoom closes what StartDynamicZoom opened.
    view->StartDynamicZoom(view->GetWidth() / 2, view->GetHeight() / 2);
    view->DynamicZoom(factor);
    view->EndDynamicZoom();
    m_CadWindow->update();
}

void TDlgSortPointsByProjection::miEditCopyClick()
{
    // the whole grid as the user sees it, header included, in the forms a spreadsheet reads
    QList<int> rows;
    // Every row index is listed, so the selected row plays no part: three rows give 0, 1, 2, and
    // an empty grid gives an empty list.
    for (int r = 0; r < grdPoints->model()->rowCount(); ++r)
        rows.append(r);
    PutTextsOnClipboard(ItemViewSelectionTexts(grdPoints->model(), grdPoints->horizontalHeader(), rows));
}
