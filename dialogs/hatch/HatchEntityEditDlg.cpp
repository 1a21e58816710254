/*
 * Lets the user build or edit a hatch from a list of boundary entities and a set of brush, layer,
 * colour and thickness fields, standing alone or with its panel moved into a host page. Each list
 * row stores a boundary's unique id as text, and the delegate turns that id into a readable line
 * at paint time. FormCreate fills the page from the edited hatch or from defaults and the
 * selection; ReadValues checks the page for both the preview and Apply. Apply replaces an edited
 * hatch by a delete and a create command in one group, so whatever the page does not show has to
 * be copied over.
 */
#include "dialogs/hatch/HatchEntityEditDlg.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/HiddenForPick.h"
#include "document/CmdEntity/CUCmd_Hatch_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
// ReadValues compares this with the parsed thickness before scaling it, so the largest stored
// value is 0.05 * 1000000 = 50000.
constexpr double kMaxThickness = 0.05; // metres
// These are plain texts: a chosen preset goes through the same parsing and limit as a typed
// thickness.
const char* const kThicknessPresets[] = {"0.10mm", "0.20mm", "0.40mm", "0.50mm", "0.60mm",
                                         "0.70mm", "0.80mm", "1.00mm", "2.00mm"};

// Refuses NaN and infinities through isfinite, and also finite numbers beyond 1e38, so 1e39 fails
// here.
bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e38;
}

// Writes the id as 16 upper-case hex digits padded with zeros, so 255 becomes 00000000000000FF.
// The fixed form lets AddEntity find duplicates by comparing texts, and EntryId relies on the
// length of 16.
QString UidText(gcUNIQUEID uid)
{
    return QStringLiteral("%1").arg(qulonglong(uid), 16, 16, QLatin1Char('0')).toUpper();
}

// A boundary entry: its entity as text, in the list's colours, cut with an ellipsis.
class TBoundaryDelegate : public QStyledItemDelegate {
public:
    explicit TBoundaryDelegate(THatchEntityEditDlg* dlg) : QStyledItemDelegate(dlg), m_Dlg(dlg) {}
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex&) const override
    {
        // The sample holds tall, accented and descending characters, so the row height depends on
        // the font alone and not on the entry. The list's uniform item sizes need exactly that.
        return QSize(100, opt.fontMetrics.boundingRect(QStringLiteral("|g^é")).height() + 4);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        p->save();
        p->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
        p->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
        const QRect r = opt.rect.adjusted(3, 2, -3, -2);
        // The row's own text is only the id, so the words come from EntryText at every paint and
        // follow the entity's present state.
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    opt.fontMetrics.elidedText(m_Dlg->EntryText(index.row()), Qt::ElideRight, r.width()));
        p->restore();
    }

private:
    THatchEntityEditDlg* m_Dlg;
};
} // namespace

// Builds the widgets, then calls FormCreate to fill them. All list and property widgets live under
// pnlBottom so that EmbedInto can move them in one piece; OK and Cancel belong to the dialog's own
// layout and stay behind, so an embedded page is saved by calling Apply directly.
THatchEntityEditDlg::THatchEntityEditDlg(QWidget* owner, bool embedded, CDocument* document)
    : QDialog(owner), m_Document(document), m_Manager(document ? document->GetCadManager() : nullptr)
{
    setObjectName(QStringLiteral("HatchEntityEditDlg"));
    m_OwnInOut = std::make_unique<CInOutIntObject>(this, document);
    // The methods work through this plain pointer, while m_OwnInOut keeps the object alive for as
    // long as the dialog exists.
    m_InOut = m_OwnInOut.get();
    // The id has to be set before FormCreate runs at the end, because FormCreate decides between
    // editing and creating by GetEditedHatch. Without embedding no hatch is taken from the
    // selection here.
    if (embedded && m_Manager)
        if (CCadEntity* h = m_Manager->FirstSelectEntityObjByType(EWalkClass::Hatch))
            m_Hatch = h->GetEUID();

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* listLabel = new QLabel(LoadLangString(205001), pnlBottom);
    lbBoundaryEntities = new QListWidget(pnlBottom);
    lbBoundaryEntities->setObjectName(QStringLiteral("lbBoundaryEntities"));
    // A view does not own its delegate; the dialog does, as the delegate's parent. The dialog must
    // therefore outlive the list even after the panel has moved to another page.
    lbBoundaryEntities->setItemDelegate(new TBoundaryDelegate(this));
    lbBoundaryEntities->setUniformItemSizes(true);
    auto makeButton = [this](int id, const char* name) {
        auto* b = new QPushButton(LoadLangString(id), pnlBottom);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnAdd = makeButton(205002, "btnAdd");
    btnDel = makeButton(205003, "btnDel");
    btnClear = makeButton(205004, "btnClear");
    btnMoveUp = makeButton(205005, "btnMoveUp");
    btnMoveDown = makeButton(205006, "btnMoveDown");
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnDel, btnClear, btnMoveUp, btnMoveDown})
        listButtons->addWidget(b);
    listButtons->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbBoundaryEntities, 1);
    listRow->addLayout(listButtons);

    gbProperties = new QGroupBox(u' ' + LoadLangString(205007) + u' ', pnlBottom);
    gbProperties->setObjectName(QStringLiteral("gbProperties"));
    lblHatch = new QLabel(LoadLangString(205008), gbProperties);
    lblScaleFactor = new QLabel(LoadLangString(205009), gbProperties);
    lblRotation = new QLabel(LoadLangString(205010), gbProperties);
    frmSelBrushSymbol = new TFrameSelBrushSymbol(gbProperties);
    frmSelBrushSymbol->setObjectName(QStringLiteral("frmSelBrushSymbol"));
    edScalingFactor = new QLineEdit(gbProperties);
    edScalingFactor->setObjectName(QStringLiteral("edScalingFactor"));
    edRotation = new QLineEdit(gbProperties);
    edRotation->setObjectName(QStringLiteral("edRotation"));
    cbLayer = new QComboBox(gbProperties);
    cbLayer->setObjectName(QStringLiteral("cbLayer"));
    btnLayers = new QPushButton(QStringLiteral("..."), gbProperties);
    btnLayers->setObjectName(QStringLiteral("btnLayers"));
    btnLayers->setFixedWidth(28);
    frmSelColor = new TFrameSelColor(gbProperties);
    frmSelColor->setObjectName(QStringLiteral("frmSelColor"));
    cbThickness = new QComboBox(gbProperties);
    cbThickness->setObjectName(QStringLiteral("cbThickness"));
    cbThickness->setEditable(true);
    auto* grid = new QGridLayout(gbProperties);
    grid->addWidget(lblHatch, 0, 0);
    grid->addWidget(frmSelBrushSymbol, 0, 1, 1, 3);
    grid->addWidget(lblScaleFactor, 1, 0);
    grid->addWidget(edScalingFactor, 1, 1);
    grid->addWidget(lblRotation, 1, 2);
    grid->addWidget(edRotation, 1, 3);
    grid->addWidget(new QLabel(LoadLangString(205011), gbProperties), 2, 0);
    auto* layerRow = new QHBoxLayout;
    layerRow->addWidget(cbLayer, 1);
    layerRow->addWidget(btnLayers);
    grid->addLayout(layerRow, 2, 1, 1, 3);
    grid->addWidget(new QLabel(LoadLangString(205012), gbProperties), 3, 0);
    grid->addWidget(frmSelColor, 3, 1, 1, 3);
    grid->addWidget(new QLabel(LoadLangString(205013), gbProperties), 4, 0);
    grid->addWidget(cbThickness, 4, 1);
    btnPreview = new QPushButton(LoadLangString(205015), gbProperties);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    grid->addWidget(btnPreview, 4, 2, 1, 2);
    imgPreview = new QLabel(gbProperties);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(240, 120);
    imgPreview->setFrameShape(QFrame::StyledPanel);
    imgPreview->setAlignment(Qt::AlignCenter);
    grid->addWidget(imgPreview, 5, 0, 1, 4, Qt::AlignHCenter);

    auto* bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(listLabel);
    bottom->addLayout(listRow, 1);
    bottom->addWidget(gbProperties);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlBottom, 1);
    layout->addLayout(MakeOkCancelRow(this, 205016, 205017, btnOk, btnCancel, false));
    resize(520, 520);

    // Embedded only the list shows, down to where the properties ended.
    if (embedded)
        gbProperties->hide();

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { btnMoveUpClick(); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { btnMoveDownClick(); });
    connect(btnLayers, &QPushButton::clicked, this, [this] { btnLayersClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    // A refused Apply has already shown its message, and the dialog stays open with the input
    // untouched.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    FormCreate();
}

// Defined here, where CInOutIntObject is a complete type, as deleting m_OwnInOut requires.
THatchEntityEditDlg::~THatchEntityEditDlg() = default;

// Looks the hatch up by id on each call instead of keeping a pointer, so a hatch that has gone or
// an id that now names another type gives null. Callers take null to mean a new hatch.
CEntityHatch* THatchEntityEditDlg::GetEditedHatch() const
{
    if (!m_Manager || !m_Hatch)
        return nullptr;
    CBaseEntity* e = m_Manager->FindEntityByEUID(m_Hatch);
    return e && e->GetObjectID() == ECadObjType::Hatch ? static_cast<CEntityHatch*>(e) : nullptr;
}

// Fills every field from the edited hatch, or from the manager's current choices when there is
// none. The fields must all be set before m_LoadedState is recorded, since Apply takes any later
// difference for a change by the user.
void THatchEntityEditDlg::FormCreate()
{
    setWindowTitle(LoadLangString(205000));
    CEntityHatch* hatch = GetEditedHatch();
    if (!m_Manager)
        return;

    frmSelBrushSymbol->HatchPatternsOnly = true;
    frmSelBrushSymbol->SetCadManager(m_Manager);
    frmSelBrushSymbol->OnSymbolCreated = [this](CBrushSymbolBrevant*) {
        if (m_Document)
            m_Document->SetModifiedFlag();
    };
    CBrushSymbolBrevant* brush = hatch ? hatch->GetBrushSymbol() : m_Manager->GetBrushSymbolSelected();
    // Only a new hatch falls back to the building brush. An edited hatch without a symbol shows
    // none, and ReadValues then asks for one.
    if (!brush && !hatch) {
        CBaseEntity* o = m_Manager->FindEntityByEUID(gcEUID_BRUSH_BUILDING);
        brush = o && o->GetObjectID() == ECadObjType::BrushSymbol ? static_cast<CBrushSymbolBrevant*>(o) : nullptr;
    }
    frmSelBrushSymbol->SetSymbol(brush);

    const CLayer* layer = hatch ? hatch->GetLayer() : m_Manager->GetLayerSelected();
    const int layers = m_Manager->GetObjectCount(EObjectList::Layers);
    int chosen = -1;
    for (int i = 0; i < layers; ++i) {
        CBaseEntity* o = m_Manager->GetObjectPtr(EObjectList::Layers, i);
        if (!o)
            continue;
        // Null slots are skipped, so combo positions can differ from the manager's indexes: with
        // slots A, null, B, layer B is item 1. That is why the id travels as item data and the
        // chosen index is taken from the combo's count.
        cbLayer->addItem(o->GetName(), QVariant::fromValue(o->GetEUID()));
        if (o == layer)
            chosen = cbLayer->count() - 1;
    }
    cbLayer->setCurrentIndex(chosen >= 0 ? chosen : (cbLayer->count() ? 0 : -1));

    frmSelColor->Init(m_Manager, true, false);
    frmSelColor->SetColor(hatch ? hatch->GetColor() : m_Manager->GetDefaultColor());

    // The by-layer entry has to be item 0, because ReadValues recognises it by that index and its
    // text. It corresponds to a stored thickness of 0.
    cbThickness->addItem(LoadLangString(205014));
    for (const char* preset : kThicknessPresets)
        cbThickness->addItem(QString::fromLatin1(preset));
    const double thick = hatch ? double(hatch->GetBrushThick()) : double(m_Manager->Defaults.HatchThick);
    if (thick == 0) {
        cbThickness->setCurrentIndex(0);
    } else {
        // Clearing the index first keeps the value from counting as the by-layer item. A stored
        // 200 becomes 200 * 0.000001 = 0.0002 before it is formatted.
        cbThickness->setCurrentIndex(-1);
        cbThickness->setEditText(_Double2StrW(thick * 0.000001, NUM_KIND_THICK));
    }
    edScalingFactor->setText(_Double2StrW(hatch ? hatch->GetACADBrushSymbolScaling() : 1.0, -100));
    edRotation->setText(AngleToText(true, hatch ? hatch->GetBrushSymbolRotation() : 0.0));

    if (hatch) {
        // The stored ids are listed without AddEntity's checks, so a boundary that no longer
        // exists still gets a row, which EntryText marks with its own text.
        for (int i = 0; i < hatch->GetPathCount(); ++i)
            lbBoundaryEntities->addItem(UidText(hatch->GetPathID(i)));
        m_LoadedState = PageState();
    } else {
        // For a new hatch the selection goes through AddEntity, and entities that cannot be a
        // boundary are left out without a message.
        for (CCadEntity* e = m_Manager->FirstSelectEntityObj(); e; e = m_Manager->NextSelectEntityObj(e))
            AddEntity(e);
    }
}

// Moves the panel into the host page, creating a layout there if it has none. From then on the
// page owns the panel and its widgets, so the methods that touch them may be called only while the
// page exists. The host form is remembered even without a page, as the window to hide during
// picking.
void THatchEntityEditDlg::EmbedInto(QWidget* hostForm, QWidget* hostPage)
{
    hide();
    m_HostForm = hostForm;
    if (!hostPage)
        return;
    pnlBottom->setParent(hostPage);
    if (!hostPage->layout())
        new QVBoxLayout(hostPage);
    hostPage->layout()->addWidget(pnlBottom);
    // Changing a widget's parent hides it, so it has to be shown again.
    pnlBottom->show();
}

// The reverse of UidText. Anything that is not exactly 16 characters of valid hex is refused, and
// uid may be used only when the result is true.
bool THatchEntityEditDlg::EntryId(const QString& text, gcUNIQUEID& uid)
{
    if (text.size() != 16)
        return false;
    bool ok = false;
    uid = text.toULongLong(&ok, 16);
    return ok;
}

// Appends the entity's id if it can bound a hatch, and otherwise returns the reason for
// AddResultText. The tests run in a fixed order: a full list is reported before anything about the
// entity, and a duplicate before its shape is looked at. Accepted are closed polylines of at least
// three valid vertices and full circles.
int THatchEntityEditDlg::AddEntity(CCadEntity* e)
{
    if (lbBoundaryEntities->count() > kMaxBoundaries - 1)
        return kListFull;
    if (!e)
        return kNotPLineOrArc;
    const QString id = UidText(e->GetGCADUniqueID());
    for (int i = 0; i < lbBoundaryEntities->count(); ++i)
        if (lbBoundaryEntities->item(i)->text() == id)
            return kAlreadyListed;
    if (e->GetObjectID() == ECadObjType::PLine) {
        const auto* pl = static_cast<const CEntityPLine*>(e);
        if (!pl->IsClosed() || pl->GetVertexCount() < 3)
            return kPLineOpen;
        if (!pl->CheckAllVerticesAreValid(true, false))
            return kPLineInvalid;
    } else if (e->GetObjectID() == ECadObjType::Arc) {
        const auto* arc = static_cast<const CEntityArc*>(e);
        // Written as a negated >= so that a NaN radius is refused too; fabs lets a negative radius
        // pass by its size.
        if (!arc->IsCircle() || !(std::fabs(arc->GetRay()) >= 0.0001))
            return kArcNotCircle;
    } else {
        return kNotPLineOrArc;
    }
    lbBoundaryEntities->addItem(id);
    lbBoundaryEntities->setCurrentRow(lbBoundaryEntities->count() - 1);
    return kAdded;
}

// Puts the message together from two language strings. A polyline that is open and one with fewer
// than three vertices share a text, as do a wrong entity type and an arc that is not a usable
// circle.
QString THatchEntityEditDlg::AddResultText(int result)
{
    auto two = [](int a, int b) { return LoadLangString(a) + u' ' + LoadLangString(b); };
    switch (result) {
    case kAdded:
        return two(205022, 205023);
    case kListFull:
        return LoadLangString(205024);
    case kAlreadyListed:
        return two(205025, 205023);
    case kPLineOpen:
        return two(205029, 205023);
    case kPLineInvalid:
        return two(205026, 205023);
    case kNotPLineOrArc:
    case kArcNotCircle:
        return two(205027, 205028);
    default:
        return QString();
    }
}

void THatchEntityEditDlg::ShowInfo(const QString& text)
{
    if (m_InOut)
        m_InOut->ShowMessage(reinterpret_cast<const char16_t*>(text.utf16()));
}

void THatchEntityEditDlg::btnAddClick()
{
    if (!m_Manager || !m_InOut)
        return;
    {
    // Hides the host form when embedded, otherwise this dialog, for the length of the inner block.
    // The block ends before the list is repainted.
    THiddenForPick hidden(m_HostForm ? m_HostForm : this);
    // Picking goes on after each entity, including refused ones, whose reason is shown. It ends
    // when the pick returns anything but 1, gives a zero id, or hits an object that is not a
    // CCadEntity.
    for (;;) {
        uint32_t euid = 0;
        const HRESULT hr = m_InOut->GetEntity(&euid);
        if (hr != 1 || euid == 0)
            break;
        CBaseEntity* o = m_Manager->FindEntityByEUID(euid);
        auto* e = dynamic_cast<CCadEntity*>(o);
        if (!e)
            break;
        ShowInfo(AddResultText(AddEntity(e)));
    }
    }
    lbBoundaryEntities->viewport()->update();
}

void THatchEntityEditDlg::btnDelClick()
{
    const int row = lbBoundaryEntities->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership to the caller, so the item has to be deleted here.
    delete lbBoundaryEntities->takeItem(row);
    const int n = lbBoundaryEntities->count();
    // Keeps the selection at the same place, or on the new last row: after removing row 2 of
    // three, n is 2 and row 1 is selected.
    if (n)
        lbBoundaryEntities->setCurrentRow(row < n ? row : n - 1);
}

void THatchEntityEditDlg::btnClearClick()
{
    lbBoundaryEntities->clear();
}

void THatchEntityEditDlg::btnMoveUpClick()
{
    const int row = lbBoundaryEntities->currentRow();
    if (row <= 0)
        return;
    // The item is taken out before insertItem runs, and rows above it do not shift, so row - 1 is
    // still the right place. The list order matters: it becomes the order of the hatch's paths,
    // and PageState counts a move as a change.
    lbBoundaryEntities->insertItem(row - 1, lbBoundaryEntities->takeItem(row));
    lbBoundaryEntities->setCurrentRow(row - 1);
}

void THatchEntityEditDlg::btnMoveDownClick()
{
    const int row = lbBoundaryEntities->currentRow();
    if (row < 0 || row >= lbBoundaryEntities->count() - 1)
        return;
    // Removing the row first shifts the following ones up, so row + 1 lands just behind the old
    // neighbour: A B C with row 0 becomes B C, then B A C.
    lbBoundaryEntities->insertItem(row + 1, lbBoundaryEntities->takeItem(row));
    lbBoundaryEntities->setCurrentRow(row + 1);
}

void THatchEntityEditDlg::btnLayersClick()
{
    if (m_Document)
        m_Document->ShowLayersDialog(cbLayer, true);
}

// Gives the words the delegate paints for a row. A row with an unreadable id gives an empty text;
// an id whose entity is gone, or for which the lookup returns a different one, gives the text for
// a missing entity.
QString THatchEntityEditDlg::EntryText(int row) const
{
    QListWidgetItem* item = lbBoundaryEntities->item(row);
    gcUNIQUEID uid = 0;
    if (!item || !m_Manager || !EntryId(item->text(), uid))
        return QString();
    const CCadEntity* e = m_Manager->FindEntityByUniqueID(uid);
    if (!e || e->GetGCADUniqueID() != uid)
        return LoadLangString(205021);
    if (e->GetObjectID() == ECadObjType::PLine)
        return FormatLangString(205018, e->GetCode(), static_cast<const CEntityPLine*>(e)->GetVertexCount());
    if (e->GetObjectID() == ECadObjType::Arc)
        return FormatLangString(205019, e->GetCode());
    return LoadLangString(205020);
}

// Checks the page and fills v; on false, error holds the message and v may be only partly filled.
// The field checks run only while there is no error, so the first bad field is the one reported,
// except that a missing brush replaces the message about an empty list.
bool THatchEntityEditDlg::ReadValues(SValues& v, QString& error) const
{
    const QString emptyList = LoadLangString(205030) + u'\n' + LoadLangString(205031);
    error.clear();
    if (lbBoundaryEntities->count() == 0)
        error = emptyList;
    CBrushSymbolBrevant* brush = frmSelBrushSymbol->GetSymbol();
    if (!brush)
        error = LoadLangString(205032);
    if (error.isEmpty()) {
        v.Scale = _Str2DoubleW(edScalingFactor->text().trimmed(), -100);
        const bool valid = Usable(v.Scale);
        if (!valid || v.Scale <= 0) {
            error = LoadLangString(205033);
            // The second line, about the allowed range, is added only for a real number that is
            // zero or negative.
            if (valid)
                error += u'\n' + LoadLangString(205034);
        }
    }
    if (error.isEmpty()) {
        const double r = _Str2AngleW(edRotation->text().trimmed());
        if (!Usable(r))
            error = LoadLangString(205035);
        else
            v.Rotation = std::fmod(r, kTwoPi);
    }
    if (error.isEmpty()) {
        // A text typed over the by-layer item is a thickness of its own.
        const bool byLayer = cbThickness->currentIndex() == 0 && cbThickness->currentText() == cbThickness->itemText(0);
        v.Thick = 0;
        if (!byLayer) {
            const double t = _Str2DoubleW(cbThickness->currentText().trimmed(), NUM_KIND_THICK);
            const bool valid = Usable(t);
            if (!valid || t < 0 || t > kMaxThickness) {
                error = LoadLangString(205036);
                if (valid)
                    error += u'\n' + FormatLangString(205037, _Double2StrW(kMaxThickness, NUM_KIND_THICK));
            } else {
                // The parsed value is scaled up for storing, the reverse of FormCreate: 0.0002
                // becomes 200.
                v.Thick = float(t * 1000000.0);
            }
        }
    }
    if (!error.isEmpty())
        return false;
    // Only the entries whose entity is still there make the boundary.
    v.Paths.clear();
    for (int i = 0; i < lbBoundaryEntities->count(); ++i) {
        gcUNIQUEID uid = 0;
        if (!EntryId(lbBoundaryEntities->item(i)->text(), uid))
            continue;
        const CCadEntity* e = m_Manager ? m_Manager->FindEntityByUniqueID(uid) : nullptr;
        if (e && e->GetGCADUniqueID() == uid)
            v.Paths.push_back(uid);
    }
    // Rows can be present while none of their entities exist any more; this gets the same message
    // as an empty list. Without a manager no entity is found, so a true result also tells
    // btnPreviewClick that m_Manager is set.
    if (v.Paths.empty()) {
        error = emptyList;
        return false;
    }
    v.Brush = brush->GetEUID();
    // Without a chosen layer the id is 0.
    v.Layer = cbLayer->currentIndex() >= 0 ? cbLayer->currentData().toUInt() : 0;
    frmSelColor->GetColor(v.Color);
    return true;
}

void THatchEntityEditDlg::btnPreviewClick()
{
    SValues v;
    QString error;
    if (!ReadValues(v, error)) {
        // Removes the earlier picture so that it does not stand beside values that were refused.
        imgPreview->clear();
        brvMsgBox(nullptr, error, windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // The boundaries' outlines, arcs as chords within a thousandth of their extent.
    std::vector<QPolygonF> rings;
    std::vector<gcHATCHPATHVERTEX> path;
    std::vector<T_POINT2D> points;
    // The preview draws the entities as they are now, whereas Apply keeps the outline an edited
    // hatch already holds for a boundary it had.
    for (gcUNIQUEID uid : v.Paths) {
        const CCadEntity* e = m_Manager->FindEntityByUniqueID(uid);
        if (!e || !HatchPathFromEntity(e, path))
            continue;
        double x0, y0, x1, y1;
        // An entity 50 by 20 in size gets a tolerance of 50 / 1000 = 0.05; without extents it is
        // 0.
        const double tolerance = e->GetExtents(x0, y0, x1, y1) ? std::max(x1 - x0, y1 - y0) / 1000 : 0;
        HatchRingPoints(path.data(), int(path.size()), tolerance, points);
        QPolygonF ring;
        for (const T_POINT2D& q : points)
            ring.append(QPointF(q.X, q.Y));
        if (ring.size() > 2)
            rings.push_back(std::move(ring));
    }
    const CBrushSymbolBrevant* brush = frmSelBrushSymbol->GetSymbol();
    HHATCHPATTERN pattern = nullptr;
    // For other brushes the pattern stays null, and the brush style passed along tells the painter
    // what to fill with.
    if (brush && brush->IsHatchPattern())
        pattern = THatchRegistryRef()->FindPattern(brush->GetHatchPatternName(), nullptr);
    // By layer shows black: the layer's colour may be the preview's white.
    QColor colour = Qt::black;
    if (v.Color.kind == gcCOLOR_PALETTE || v.Color.kind == gcCOLOR_RGB) {
        const int ref = frmSelColor->GetScreenColor(v.Color);
        // The screen colour holds red in its lowest byte, then green, then blue, so 0x0000FF is
        // pure red.
        colour = QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
    }
    QPixmap picture(imgPreview->size());
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is handed to the label, as a pixmap
        // must not be in use by a painter then.
        QPainter p(&picture);
        CPickerPainter::DrawHatchPreview(p, picture.rect(), rings, pattern, CCadPainter::BrushStyleOf(brush), v.Scale,
                                         v.Rotation, 0, colour);
    }
    imgPreview->setPixmap(picture);
}

// Records the page as texts for Apply to compare with m_LoadedState. Fields are compared as
// written, not by value, so 1.0 typed over 1 counts as a change. The thickness needs both index
// and text, because typing into the combo can leave the index where it was.
QStringList THatchEntityEditDlg::PageState() const
{
    QStringList state;
    for (int i = 0; i < lbBoundaryEntities->count(); ++i)
        state << lbBoundaryEntities->item(i)->text();
    tagCOLORSTRUCT colour;
    frmSelColor->GetColor(colour);
    const CBrushSymbolBrevant* brush = frmSelBrushSymbol->GetSymbol();
    state << QString::number(brush ? brush->GetEUID() : 0) << edScalingFactor->text() << edRotation->text()
          << cbLayer->currentData().toString() << QString::number(colour.Packed())
          << QString::number(cbThickness->currentIndex()) << cbThickness->currentText();
    return state;
}

// Saves the page as one command group and returns false when nothing could be saved. An unchanged
// page returns true without adding a command, so it leaves no undo step.
bool THatchEntityEditDlg::Apply()
{
    if (!m_Manager || !m_Document)
        return false;
    // An edited hatch the user did not change stays as it is, whatever its values.
    CEntityHatch* old = GetEditedHatch();
    if (old && PageState() == m_LoadedState)
        return true;
    SValues v;
    QString error;
    if (!ReadValues(v, error)) {
        brvMsgBox(nullptr, error, windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }

    m_Manager->LockUpdate();
    m_Document->UnselectAll();
    // Deletion and creation go into the same group, so replacing a hatch is added to the document
    // as a single command.
    auto* group = new TCommandPerformerGroup(0x33, m_Document->GetUndoName(old ? 205038 : 205039));
    CUCmd_Hatch_CreateEntity_Params p;
    p.CadManager = m_Manager;
    p.Name = m_Document->GetCreationName();
    if (old) {
        // The replacement is the same hatch to the user: its code, name, drawing and attributes.
        p.Code = old->GetCode();
        p.Name = old->GetName();
        p.Drawing = old->GetDrawing() ? old->GetDrawing()->GetEUID() : 0;
        if (CAttributesDB* db = old->GetAttributesDB(false)) {
            for (const gcENTITYATTRIBUTE* a : db->All())
                p.Attributes.push_back(*a);
            // Gives back the reference taken by GetAttributesDB once the attributes have been
            // copied by value.
            db->__Release();
        }
        // The deletion is queued ahead of the creation, while the code below still reads from old.
        // All of that reading has to be finished before AddCommand receives the group.
        group->Add(new CUCmd_Hatch_DeleteEntity(old));
    } else {
        // A new hatch starts from the last hatch code, which is put into p.Code before the call
        // that moves it on.
        m_Manager->MakeNextIncrementalCode(p.Code = m_Manager->GetLastCode(ECodeKind::Hatch), ECodeKind::Hatch);
    }
    p.PathIDs = v.Paths;
    if (old) {
        // What the page does not show stays as the hatch had it: pen values, fill mode, whether
        // it follows its boundaries, each kept boundary's flags and outline, and its user value,
        // flags, group and place (taken from it by the command).
        p.PenThick = old->GetPenThick();
        p.PenSymbolSize = old->GetPenSymbolSize();
        p.PenSymbol = EuidOrZero(old->GetPenSymbol());
        p.BrushSymbolSize = old->GetBrushSymbolSize();
        p.FillMode = uint32_t(old->GetHatchFillMode());
        p.Associative = old->IsAssociative();
        p.InPlaceOf = old;
        // Flags and outlines run parallel to PathIDs: each pass must push exactly one of both, in
        // the order of v.Paths, or a boundary would get another one's data.
        for (gcUNIQUEID uid : v.Paths) {
            int kept = -1;
            // Matches by id, not by position, since rows may have been moved or removed. The first
            // match that has vertices wins; one without an outline is treated like an added
            // boundary.
            for (int i = 0; i < old->GetPathCount() && kept < 0; ++i)
                if (old->GetPathID(i) == uid && old->GetPathVertexCount(i) > 0)
                    kept = i;
            std::vector<gcHATCHPATHVERTEX> outline;
            if (kept >= 0) {
                const gcHATCHPATHVERTEX* first = old->GetPathVertex(kept);
                outline.assign(first, first + old->GetPathVertexCount(kept));
                p.PathFlags.push_back(old->GetPathFlags(kept));
            } else {
                // A boundary added on the page: its outline as it is now, following the entity
                // when the hatch does.
                HatchPathFromEntity(m_Manager->FindEntityByUniqueID(uid), outline);
                p.PathFlags.push_back(p.Associative ? 1u : 0u);
            }
            p.PathVertices.push_back(std::move(outline));
        }
    } else {
        // A new hatch passes only the ids, leaving flags and outlines empty, and does not follow
        // its boundaries.
        p.Associative = false;
    }
    // From here on the values come from the page for new and edited hatches alike.
    p.BrushThick = v.Thick;
    p.PatternScaling = v.Scale;
    p.PatternRotation = v.Rotation;
    p.Color = v.Color;
    p.Layer = v.Layer;
    p.BrushSymbol = v.Brush;
    p.Select = true;
    group->Add(new CUCmd_Hatch_CreateEntity(p));
    m_Document->AddCommand(group);
    m_Manager->UnlockUpdate();
    m_Document->UnlockDrawingZero();
    return true;
}
