/*
 * Edits pairs of 3D points in two side-by-side grids, computes a transformation from them and
 * hands an accepted result to the caller's parameters. The couples live in the solver alone: both
 * grid models read them through CellText and write through EditCell, so a change to the couples
 * must be followed by Repaint, Appended or Rebuild. The row selection is mirrored, so a row means
 * the same couple on both sides. Compute checks the couples, solves and shows the results window.
 * Couples can also be loaded from and saved to a text file.
 */
#include "transform/rototransl3d/DlgRototraslazione3D.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl3d/GeoRef3DResultAccess.h"
#include "transform/rototransl3d/Grid3D.h"
#include "transform/rototransl3d/Rototraslazione3DResDlg.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

namespace {
const QString kHeader = QStringLiteral("Header");
const QString kSource = QStringLiteral("SourcePoints");
const QString kDestination = QStringLiteral("DestinationPoints");
const QString kFileType = QStringLiteral("BrvSWCAD3DRototranslationPoints");
const QString kVersion = QStringLiteral("1.00");

bool Defined(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// NAN is the file's word for an undefined coordinate, the same one LoadFromFile uses in its
// default line.
QString FileReal(double v)
{
    return Defined(v) ? QString::asprintf("%.9f", v) : QStringLiteral("NAN"); // '.' whatever the locale
}

// Text that does not parse, or a number beyond the dialog's limit, becomes undefined instead of
// failing the load.
double ScanFileReal(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok); // C locale: always '.'
    return ok && Defined(v) ? v : UNDEFINED_REAL;
}

// The backup's extension from the message file; an empty or unusable one is ".bak".
QString BackupName(const QString& path)
{
    QString ext = LoadLangString(209023).trimmed();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    // A lone dot is no extension, and a path separator would move the backup into another
    // directory.
    if (ext.size() < 2 || ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')))
        ext = QStringLiteral(".bak");
    const QFileInfo fi(path);
    // Only the part after the last dot is replaced: site.v2.txt with .bak becomes site.v2.bak.
    const QString base = fi.fileName().contains(QLatin1Char('.')) ? fi.completeBaseName() : fi.fileName();
    return fi.path() + QLatin1Char('/') + base + ext;
}

} // namespace

// One grid: the solver's couples by index, one side of each.
class TGeoRef3DGridModel : public QAbstractTableModel {
public:
    TGeoRef3DGridModel(TDlgRototraslazione3D* dialog, bool source) : m_Dialog(dialog), m_Source(source) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat, so a valid parent has no rows; without a solver the grid is empty.
        return parent.isValid() || !m_Dialog->Solver() ? 0 : m_Dialog->Solver()->GetCoupleCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Editor and display share one text, which lets EditCell recognise an edit that changed
        // nothing.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_Dialog->CellText(m_Source, index.row(), index.column());
        if (role == Qt::TextAlignmentRole && index.column() >= 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // EditCell announces the change itself through Repaint, so no dataChanged is emitted here.
        m_Dialog->EditCell(m_Source, index.row(), index.column(), value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Column 0 is the running number and cannot be edited.
        return index.column() >= 1 ? f | Qt::ItemIsEditable : f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return LoadLangString(209003 + section);
        return {};
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed(int row)
    {
        emit dataChanged(index(row, 0), index(row, 4));
    }
    // Call it after the couple is in the solver, because rowCount must already include it: going
    // from 3 couples to 4, n is 4 and row 3 is announced.
    void Appended()
    {
        const int n = rowCount();
        beginInsertRows({}, n - 1, n - 1);
        endInsertRows();
    }

private:
    TDlgRototraslazione3D* m_Dialog;
    bool m_Source;
};

// The order matters here: the solver comes before the grids that query it, the grids before the
// connections to their selection models, and UpdateButtons last, when all the widgets it reads
// exist.
TDlgRototraslazione3D::TDlgRototraslazione3D(QWidget* owner, TDlgRototraslazione3DParams* params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("DlgRototraslazione3D"));
    CDocument* doc = m_Params ? m_Params->Document : nullptr;
    m_Manager = doc ? doc->GetCadManager() : nullptr;
    // The document creates the in/out object and must get it back, which the destructor does.
    // Without a document there is no picking and no lookup of point codes.
    if (doc)
        doc->CreateInOutObject(&m_OwnInOut);
    m_InOut = m_OwnInOut;
    // If no solver comes back the dialog still opens, with empty grids; the methods that need one
    // test for it.
    refsysAllocGeoRef3D(m_Solver.Put());

    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    lblSrcCoordsTitle = new QLabel(this);
    lblSrcCoordsTitle->setObjectName(QStringLiteral("lblSrcCoordsTitle"));
    lblDstCoordsTitle = new QLabel(this);
    lblDstCoordsTitle->setObjectName(QStringLiteral("lblDstCoordsTitle"));
    m_SrcModel = new TGeoRef3DGridModel(this, true);
    m_DstModel = new TGeoRef3DGridModel(this, false);
    auto grid = [this](TGeoRef3DGridModel* model, const char* name) {
        auto* g = new QTableView(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setModel(model);
        // setModel does not take ownership, so the model is made a child of its view and goes with
        // it.
        model->setParent(g);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(Grid3DRowHeight(g));
        g->horizontalHeader()->setStretchLastSection(true);
        // Every column in view, with room for a vertical scroll bar.
        g->setMinimumWidth(g->horizontalHeader()->length() + 2 * g->frameWidth() +
                           g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g));
        return g;
    };
    grdSrc = grid(m_SrcModel, "grdSrc");
    grdDst = grid(m_DstModel, "grdDst");
    btnNewCouple = button("btnNewCouple");
    btnDelCouple = button("btnDelCouple");
    btnPickSrcPtFromCAD = button("btnPickSrcPtFromCAD");
    btnPickDstPtFromCAD = button("btnPickDstPtFromCAD");
    btnCalculate = button("btnCalculate");
    btnLoadFromFile = button("btnLoadFromFile");
    btnSaveToFile = button("btnSaveToFile");
    btnOk = button("btnOk");
    btnCancel = button("btnCancel");
    // Push buttons in a QDialog are auto-default, so Enter could press them; these two are
    // exempted because each starts a calculation.
    btnOk->setAutoDefault(false);
    btnCalculate->setAutoDefault(false);

    auto* grids = new QGridLayout;
    grids->addWidget(lblSrcCoordsTitle, 0, 0);
    grids->addWidget(lblDstCoordsTitle, 0, 1);
    grids->addWidget(grdSrc, 1, 0);
    grids->addWidget(grdDst, 1, 1);
    grids->addWidget(btnPickSrcPtFromCAD, 2, 0);
    grids->addWidget(btnPickDstPtFromCAD, 2, 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btnNewCouple, btnDelCouple, btnLoadFromFile, btnSaveToFile})
        row->addWidget(b);
    row->addStretch(1);
    for (QPushButton* b : {btnCalculate, btnOk, btnCancel})
        row->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids);
    layout->addLayout(row);
    SetTexts();

    // Each grid drives the other. The selection models exist only since setModel, and a later
    // setModel would replace them and lose these connections.
    for (const auto& pair : {std::pair{grdSrc, grdDst}, std::pair{grdDst, grdSrc}}) {
        auto* from = pair.first;
        auto* to = pair.second;
        connect(from->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, from, to] { Mirror(from, to); });
    }
    connect(btnNewCouple, &QPushButton::clicked, this, &TDlgRototraslazione3D::NewCouple);
    connect(btnDelCouple, &QPushButton::clicked, this, &TDlgRototraslazione3D::DeleteCouples);
    connect(btnPickSrcPtFromCAD, &QPushButton::clicked, this, [this] { PickPoint(true); });
    connect(btnPickDstPtFromCAD, &QPushButton::clicked, this, [this] { PickPoint(false); });
    // Calculate and OK run the same calculation; true only shows the results, false can also store
    // them and close the dialog.
    connect(btnCalculate, &QPushButton::clicked, this, [this] { Compute(true); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Compute(false); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The point file's open and save dialogs: the chosen name, empty when cancelled.
    auto askFile = [this](bool save) {
        TFileDialogParams p;
        p.Save = save;
        p.Title = LoadLangString(save ? 209022 : 209019);
        p.Filter = LoadLangString(209020);
        p.DefaultExt = LoadLangString(209021);
        const TFileDialogResult r = brvFileDialog(this, p);
        return r.Accepted ? r.FileName : QString();
    };
    // askFile is captured by value because the local lambda is gone once the constructor returns.
    connect(btnLoadFromFile, &QPushButton::clicked, this, [this, askFile] {
        const QString path = askFile(false);
        if (!path.isEmpty())
            LoadFromFile(path);
    });
    connect(btnSaveToFile, &QPushButton::clicked, this, [this, askFile] {
        const QString path = askFile(true);
        if (!path.isEmpty())
            SaveToFile(path);
    });
    UpdateButtons();
}

TDlgRototraslazione3D::~TDlgRototraslazione3D()
{
    m_Closing = true; // no selection mirroring while the grids go
    // The object goes back to the document that created it, so the document must outlive the
    // dialog.
    if (m_OwnInOut && m_Params && m_Params->Document)
        m_Params->Document->DeleteInOutObject(m_OwnInOut);
}

void TDlgRototraslazione3D::SetTexts()
{
    setWindowTitle(LoadLangString(209000));
    lblSrcCoordsTitle->setText(LoadLangString(209001));
    lblDstCoordsTitle->setText(LoadLangString(209002));
    btnLoadFromFile->setText(LoadLangString(209008));
    btnSaveToFile->setText(LoadLangString(209009));
    btnNewCouple->setText(LoadLangString(209010));
    btnDelCouple->setText(LoadLangString(209011));
    btnCalculate->setText(LoadLangString(209012));
    btnPickSrcPtFromCAD->setText(LoadLangString(209013));
    btnPickDstPtFromCAD->setText(LoadLangString(209014));
    btnOk->setText(LoadLangString(209015));
    btnCancel->setText(LoadLangString(209016));
}

// Couples store only the EUID. The code is looked up at each call, so the grid and a saved file
// carry the point's present code; an entity that is not a point gives an empty one.
QString TDlgRototraslazione3D::CodeOf(uint32_t euid) const
{
    if (!euid || !m_Manager)
        return {};
    auto* p = dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(euid));
    return p ? p->GetCode() : QString(); // a point deleted meanwhile shows none
}

QString TDlgRototraslazione3D::CellText(bool source, int row, int column) const
{
    SGeoRef3DCouple c;
    if (!m_Solver || !m_Solver->GetCouple(row, &c))
        return {};
    if (column == 0)
        return QString::asprintf("%d", row + 1);
    if (column == 1)
        return CodeOf(source ? c.srcEUID : c.dstEUID);
    if (column < 2 || column > 4)
        return {};
    // Columns 2 to 4 map to array elements 0 to 2, and the same index picks the number format of
    // the axis.
    const double* xyz = source ? c.src : c.dst;
    return FormatRealDecimalsEx(kGrid3DAxisKinds[column - 2], false, xyz[column - 2]);
}

void TDlgRototraslazione3D::EditCell(bool source, int row, int column, const QString& typed)
{
    SGeoRef3DCouple c;
    // Unchanged text must stop here: otherwise opening and closing a coordinate editor would
    // replace the stored value with its displayed, possibly rounded text and unbind the point.
    if (column < 1 || column > 4 || typed == CellText(source, row, column) || !m_Solver->GetCouple(row, &c))
        return;
    const QString text = typed.trimmed();
    uint32_t& euid = source ? c.srcEUID : c.dstEUID;
    double* xyz = source ? c.src : c.dst;
    // A known code binds this side to the point and copies its coordinates. An unknown or empty
    // code unbinds it and clears all three, so coordinates of the former point cannot remain under
    // no code.
    if (column == 1) {
        CEntityPoint* p = m_Manager && !text.isEmpty() ? m_Manager->FindPointByUniqueCode(text) : nullptr;
        euid = p ? p->GetEUID() : 0;
        if (p)
            p->GetXYZ(xyz[0], xyz[1], xyz[2]);
        else
            xyz[0] = xyz[1] = xyz[2] = UNDEFINED_REAL;
    } else {
        // A typed coordinate no longer has to agree with the point, so the binding is dropped; the
        // other two coordinates stay.
        euid = 0;
        xyz[column - 2] = text.isEmpty() ? UNDEFINED_REAL : _Str2DoubleW(text, kGrid3DAxisKinds[column - 2]);
    }
    // c is a copy, and the edits made through euid and xyz reach the solver only with this call.
    m_Solver->SetCouple(row, &c);
    Repaint();
}

// Refreshes cell contents and keeps the selection, so it fits only changes that leave the number
// of couples as it was; otherwise use Rebuild.
void TDlgRototraslazione3D::Repaint()
{
    grdSrc->viewport()->update();
    grdDst->viewport()->update();
    const int n = m_Solver ? m_Solver->GetCoupleCount() : 0;
    for (int i = 0; i < n; ++i) {
        m_SrcModel->Changed(i);
        m_DstModel->Changed(i);
    }
}

// For a changed number of couples. A model reset clears the selection without emitting
// selectionChanged, so Mirror does not run and the buttons must be updated here.
void TDlgRototraslazione3D::Rebuild()
{
    m_SrcModel->Reset();
    m_DstModel->Reset();
    UpdateButtons();
}

void TDlgRototraslazione3D::UpdateButtons()
{
    const int n = m_Solver ? m_Solver->GetCoupleCount() : 0;
    const int selected = int(SelectedRows().size());
    btnNewCouple->setEnabled(n < MaxCouples);
    btnDelCouple->setEnabled(selected >= 1);
    btnPickSrcPtFromCAD->setEnabled(selected == 1);
    // The destination button looks at its own grid. The two selections agree except while Mirror
    // is halfway through, and Mirror calls this again once they do.
    btnPickDstPtFromCAD->setEnabled(grdDst->selectionModel()->selectedRows().size() == 1);
}

QList<int> TDlgRototraslazione3D::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : grdSrc->selectionModel()->selectedRows())
        rows << i.row();
    // Qt promises no order for selected rows, while DeleteCouples needs them ascending and
    // PickPoint takes the first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TDlgRototraslazione3D::SelectRows(const QList<int>& rows)
{
    QItemSelection s;
    for (int r : rows)
        s.select(m_SrcModel->index(r, 0), m_SrcModel->index(r, 4));
    // Only the source grid is set; its selectionChanged signal carries the selection to the other
    // through Mirror.
    grdSrc->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDlgRototraslazione3D::Mirror(QTableView* from, QTableView* to)
{
    if (m_Closing)
        return;
    // Selecting in the other grid fires its own signal and enters Mirror again with the roles
    // swapped. The flag limits that inner call to UpdateButtons; without it the grids would keep
    // setting each other's selection.
    if (!m_Mirroring) {
        m_Mirroring = true;
        QItemSelection s;
        for (const QModelIndex& i : from->selectionModel()->selectedRows())
            s.select(to->model()->index(i.row(), 0), to->model()->index(i.row(), 4));
        to->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_Mirroring = false;
    }
    UpdateButtons();
}

void TDlgRototraslazione3D::NewCouple()
{
    if (!m_Solver || m_Solver->GetCoupleCount() >= MaxCouples)
        return;
    SGeoRef3DCouple c;
    // The coordinates start undefined rather than 0, so Compute refuses the couple until all six
    // are filled in.
    for (int k = 0; k < 3; ++k)
        c.src[k] = c.dst[k] = UNDEFINED_REAL;
    m_Solver->AddCouple(&c);
    m_SrcModel->Appended();
    m_DstModel->Appended();
    // The new couple is the last one, and selecting it makes it the target of the pick buttons.
    SelectRows({m_Solver->GetCoupleCount() - 1});
    UpdateButtons();
}

void TDlgRototraslazione3D::DeleteCouples()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Message 209018 serves as a printf format and receives the row count, so its translations
    // must keep exactly one int conversion.
    const QString text = LoadLangString(209017) + QLatin1Char('\n') +
                         QString::asprintf(LoadLangString(209018).toUtf8().constData(), int(rows.size()));
    if (brvMsgBox(this, text, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    int deleted = 0;
    // Each deletion moves the later couples up by one. For rows 1, 3 and 4 the calls are 1, 3 - 1
    // = 2 and 4 - 2 = 2. A refused deletion moves nothing and is not counted.
    for (int r : rows)
        if (m_Solver->DeleteCouple(r - deleted))
            ++deleted;
    Rebuild();
}

void TDlgRototraslazione3D::PickPoint(bool source)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !m_InOut)
        return;
    const int row = rows.first();
    // The dialog leaves the screen so that the drawing can be clicked; show() below comes before
    // the result is tested, so a cancelled pick brings it back too.
    HideForPick(this);
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    uint32_t euid = 0;
    // The leading :: reaches the free function; without it the name would find this method.
    const bool picked = ::PickPoint(m_InOut, LoadLangString(4100), x, y, z, euid);
    show();
    SGeoRef3DCouple c;
    // The couple is read after the pick, so the write-back starts from its present state and
    // leaves the other side untouched.
    if (!picked || !m_Solver->GetCouple(row, &c))
        return;
    CBaseEntity* e = euid && m_Manager ? m_Manager->FindEntityByEUID(euid) : nullptr;
    // A position picked on some other kind of entity keeps its coordinates but is not bound, since
    // CodeOf can name only points.
    const bool point = e && dynamic_cast<CEntityPoint*>(e);
    (source ? c.srcEUID : c.dstEUID) = point ? euid : 0;
    double* xyz = source ? c.src : c.dst;
    xyz[0] = x;
    xyz[1] = y;
    xyz[2] = z;
    m_Solver->SetCouple(row, &c);
    Repaint();
    UpdateButtons();
}

void TDlgRototraslazione3D::Fail(int message)
{
    brvMsgBox(this, LoadLangString(message), windowTitle(), MB_OK | MB_ICONWARNING);
}

// Both buttons come here. The checks run from cheap to costly, and each failure shows its message
// and leaves the dialog open for correction.
void TDlgRototraslazione3D::Compute(bool displayOnly)
{
    if (!m_Params || !m_Solver)
        return;
    // The caller's result is reset before any check; solved values are copied into it only after
    // the results window has been accepted.
    SGeoRef3DResult& result = m_Params->Result;
    result.kind = 0;
    result.error = 1;
    InitGeoRef3DResult(&result);
    m_Solver->SetMode(2);
    const int n = m_Solver->GetCoupleCount();
    // Two point pairs would leave the rotation about the line joining them free, so three is the
    // least that can fix a 3D position.
    if (n < 3) {
        brvMsgBox(this, LoadLangString(209024), windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Couples have no use flag here, so a single missing coordinate in any of them stops the
    // calculation instead of leaving that couple out.
    for (int i = 0; i < n; ++i) {
        SGeoRef3DCouple c;
        m_Solver->GetCouple(i, &c);
        for (int k = 0; k < 3; ++k)
            if (!Defined(c.src[k]) || !Defined(c.dst[k])) {
                brvMsgBox(this, LoadLangString(209025), windowTitle(), MB_OK | MB_ICONWARNING);
                return;
            }
    }
    const SGeoRef3DResult* solved = m_Solver->Solve();
    if (!solved || solved->error != 0) {
        brvMsgBox(this, LoadLangString(209026) + QLatin1Char('\n') + LoadLangString(209027), windowTitle(),
                  MB_OK | MB_ICONWARNING);
        return;
    }
    // The window reads solved and the solver directly, and solved is read again after it closes,
    // so both must stay valid until the copies below.
    TRototraslazione3DResDlg results(this, displayOnly, solved, m_Solver.Get());
    const int answer = RunRotoTraslaModal(results);
    // A run from Calculate ends here whatever the answer, with the dialog still open.
    if (displayOnly || answer != QDialog::Accepted)
        return;
    // Just these four members are carried over; any other keeps what InitGeoRef3DResult gave it.
    result.kind = solved->kind;
    result.error = solved->error;
    std::memcpy(result.matrix, solved->matrix, sizeof result.matrix);
    std::memcpy(result.values, solved->values, sizeof result.values);
    accept();
}

// Checks the header and parses all lines into a local list before touching the solver, so a
// refused file leaves the present couples in place.
bool TDlgRototraslazione3D::LoadFromFile(const QString& path)
{
    if (!m_Solver)
        return false;
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) {
        Fail(209030);
        return false;
    }
    const TIniFile ini(path);
    // The default -1 makes a missing count fail the check below. A count of 0 is accepted and
    // empties the list.
    const int count = ini.ReadInteger(kHeader, QStringLiteral("PtCount"), -1);
    if (ini.ReadString(kHeader, QStringLiteral("FileType")) != kFileType ||
        ini.ReadString(kHeader, QStringLiteral("Version")) != kVersion || count < 0 || count > MaxCouples) {
        Fail(209032);
        return false;
    }
    // Read whole before the couples are replaced.
    std::vector<SGeoRef3DCouple> couples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SGeoRef3DCouple& c = couples[static_cast<size_t>(i)];
        for (bool source : {true, false}) {
            // Keys run from P0 to P(count - 1) in both sections. A missing key yields an unbound
            // side with undefined coordinates, which the user can fill in later.
            const QString value = ini.ReadString(source ? kSource : kDestination, QStringLiteral("P%1").arg(i),
                                                 QStringLiteral("*,NAN,NAN,NAN"));
            const QStringList parts = value.split(QLatin1Char(','));
            uint32_t& euid = source ? c.srcEUID : c.dstEUID;
            double* xyz = source ? c.src : c.dst;
            euid = 0;
            xyz[0] = xyz[1] = xyz[2] = UNDEFINED_REAL;
            // A line without exactly four fields leaves this side undefined but does not fail the
            // load.
            if (parts.size() != 4)
                continue;
            const QString code = parts[0].trimmed();
            // The code only restores the binding; the coordinates come from the file even if the
            // point has moved since. A12,100.5,200.25,NAN gives x 100.5, y 200.25 and an undefined
            // z, bound to A12 if the drawing has that point.
            if (code != QLatin1String("*") && m_Manager)
                if (CEntityPoint* p = m_Manager->FindPointByUniqueCode(code))
                    euid = p->GetEUID();
            for (int k = 0; k < 3; ++k)
                xyz[k] = ScanFileReal(parts[k + 1]);
        }
    }
    // From here nothing can be refused; Rebuild must follow because the number of rows may differ.
    m_Solver->ClearCouples();
    for (const SGeoRef3DCouple& c : couples)
        m_Solver->AddCouple(&c);
    Rebuild();
    return true;
}

// Works in three steps: copy the old file to the backup, write a temporary file, rename it over
// the target. A failure in any step reports message 209031 and leaves the target as it was.
bool TDlgRototraslazione3D::SaveToFile(const QString& path)
{
    if (!m_Solver)
        return false;
    // The old file stays whole until the new one is written; the backup is a copy of it.
    if (QFileInfo::exists(path)) {
        const QString backup = BackupName(path);
        // When the target itself carries the backup extension both names are the same, and
        // removing the backup would delete the file to be kept; no backup is made then.
        if (QFileInfo(backup).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
            // QFile::copy does not overwrite, so an earlier backup has to go first.
            QFile::remove(backup);
            if (!QFile::copy(path, backup)) {
                Fail(209031);
                return false;
            }
        }
    }
    // Written whole beside the old file, then renamed over it.
    const QFileInfo target(path);
    // The temporary file lies in the target's own directory because a rename cannot cross file
    // systems.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        Fail(209031);
        return false;
    }
    // TIniFile works by name, so the handle is closed; the object still owns the file and deletes
    // it on an early return.
    tmp.close();
    TIniFile ini(tmp.fileName());
    ini.BeginUpdate();
    const int n = m_Solver->GetCoupleCount();
    bool ok = ini.WriteString(kHeader, QStringLiteral("FileType"), kFileType);
    // The call stands before && ok so that each write is still made after an earlier one failed,
    // while the failure is remembered.
    ok = ini.WriteString(kHeader, QStringLiteral("Version"), kVersion) && ok;
    ok = ini.WriteInteger(kHeader, QStringLiteral("PtCount"), n) && ok;
    for (int i = 0; i < n; ++i) {
        SGeoRef3DCouple c;
        m_Solver->GetCouple(i, &c);
        for (bool source : {true, false}) {
            const QString code = CodeOf(source ? c.srcEUID : c.dstEUID);
            const double* xyz = source ? c.src : c.dst;
            // The four-argument arg replaces all markers in one pass, so a point code that
            // contains %2 is not expanded again.
            const QString value = QStringLiteral("%1,%2,%3,%4")
                                      .arg(code.isEmpty() ? QStringLiteral("*") : code, FileReal(xyz[0]),
                                           FileReal(xyz[1]), FileReal(xyz[2]));
            ok = ini.WriteString(source ? kSource : kDestination, QStringLiteral("P%1").arg(i), value) && ok;
        }
    }
    // The result of EndUpdate counts too, and the call comes first so that the update is closed
    // even after a failed write.
    ok = ini.EndUpdate() && ok;
    // The replacement keeps the mode of the file it replaces; a new file is readable by all.
    ok = ok && QFile::setPermissions(tmp.fileName(),
                                     target.exists() ? QFile::permissions(path)
                                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // With an error_code the rename reports failure instead of throwing. Unlike QFile::rename, it
    // replaces an existing target.
    std::error_code ec;
    if (ok)
        std::filesystem::rename(QFile::encodeName(tmp.fileName()).toStdString(),
                                QFile::encodeName(path).toStdString(), ec);
    // On this path the temporary file is still set to remove itself, so nothing is left beside the
    // target.
    if (!ok || ec) {
        Fail(209031);
        return false;
    }
    tmp.setAutoRemove(false); // renamed: nothing left to remove
    return true;
}
