/*
 * Lets the user set the scale, size, rotation and centre of a raster image and keeps the values in
 * the caller's record. Seven field objects tie line edits to numbers of that record; a change to a
 * scale or a size runs Couple, which recomputes its partner on the same axis. The picks hide the
 * dialog, take a value from the drawing, store it and refresh the field. The record therefore
 * changes while the dialog is open and cancelling does not restore it, so the caller must go by
 * the result code.
 */
#include "transform/images/FormImageFromFile.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/HiddenForPick.h"
#include "document/IInOutManager.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/numbers/RealValue.h"
#include "platform/raster/LImage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* Edit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* PickButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(28);
    // In a QDialog a focused auto-default button takes the Enter key from the default one;
    // switched off, Enter does not start a pick.
    b->setAutoDefault(false);
    return b;
}
} // namespace

// Builds the widgets first and binds them to the record afterwards, since the field objects need
// existing line edits. The record is written through pointers, so it must outlive the dialog.
TFormImageFromFile::TFormImageFromFile(QWidget* owner, TFormImageFromFileParams* params, IInOutManager* inOut)
    : QDialog(owner), m_Params(params), m_InOut(inOut)
{
    setObjectName(QStringLiteral("FormImageFromFile"));
    setWindowTitle(LoadLangString(61000));
    Width_M = Edit(this, "Width_M");
    Height_M = Edit(this, "Height_M");
    ScalaX = Edit(this, "ScalaX");
    ScalaY = Edit(this, "ScalaY");
    Rotazione = Edit(this, "Rotazione");
    CoordX = Edit(this, "CoordX");
    CoordY = Edit(this, "CoordY");
    Width_Pixel = Edit(this, "Width_Pixel", true);
    Height_Pixel = Edit(this, "Height_Pixel", true);
    DPI_X = Edit(this, "DPI_X", true);
    DPI_Y = Edit(this, "DPI_Y", true);
    BitXPixel = Edit(this, "BitXPixel", true);
    btnGetCoord = new QPushButton(LoadLangString(61017), this);
    btnGetCoord->setObjectName(QStringLiteral("btnGetCoord"));
    btnGetCoord->setAutoDefault(false);
    btnPickWidth = PickButton(this, "btnPickWidth");
    btnPickHeight = PickButton(this, "btnPickHeight");
    btnPickAngle = PickButton(this, "btnPickAngle");

    auto* place = new QGridLayout;
    int row = 0;
    auto addRow = [&](int label, QLineEdit* edit, QPushButton* pick) {
        place->addWidget(new QLabel(LoadLangString(label), this), row, 0);
        place->addWidget(edit, row, 1);
        if (pick)
            place->addWidget(pick, row, 2);
        ++row;
    };
    addRow(61015, ScalaX, nullptr);
    addRow(61016, ScalaY, nullptr);
    addRow(61014, Width_M, btnPickWidth);
    addRow(61001, Height_M, btnPickHeight);
    addRow(61002, Rotazione, btnPickAngle);
    place->addWidget(btnGetCoord, row++, 0, 1, 3);
    addRow(61018, CoordX, nullptr);
    addRow(61019, CoordY, nullptr);

    auto* data = new QGroupBox(LoadLangString(61020), this);
    data->setObjectName(QStringLiteral("panelImageData"));
    auto* dataGrid = new QGridLayout(data);
    // A unit of 0 means that the row gets no unit label, as for the bits per pixel.
    auto addData = [&](int r, int label, QLineEdit* edit, int unit) {
        dataGrid->addWidget(new QLabel(LoadLangString(label), data), r, 0);
        dataGrid->addWidget(edit, r, 1);
        if (unit)
            dataGrid->addWidget(new QLabel(LoadLangString(unit), data), r, 2);
    };
    addData(0, 61009, Width_Pixel, 61005);
    addData(1, 61010, Height_Pixel, 61006);
    addData(2, 61007, DPI_X, 61011);
    addData(3, 61008, DPI_Y, 61012);
    addData(4, 61013, BitXPixel, 0);

    btnOk = new QPushButton(LoadLangString(61003), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(61004), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnGeoRef = new QPushButton(LoadLangString(61021), this);
    btnGeoRef->setObjectName(QStringLiteral("btnGeoRef"));
    btnGeoRef->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnGeoRef);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(place, 1);
    columns->addWidget(data);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    // Ends at once: the record holds what the reactions and picks stored, not what is typed.
    connect(btnGeoRef, &QPushButton::clicked, this, [this] { done(ResultGeoRef); });
    connect(btnGetCoord, &QPushButton::clicked, this, [this] { PickCentre(); });
    connect(btnPickWidth, &QPushButton::clicked, this, [this] { PickSide(true); });
    connect(btnPickHeight, &QPushButton::clicked, this, [this] { PickSide(false); });
    connect(btnPickAngle, &QPushButton::clicked, this, [this] { PickAngle(); });
    for (QPushButton* b : {btnGetCoord, btnPickWidth, btnPickHeight, btnPickAngle})
        b->setEnabled(m_InOut != nullptr);

    // Without a record the dialog still shows, but m_Fields and the single field pointers stay
    // null; the methods that use them test for that first.
    if (!m_Params)
        return;
    TFormImageFromFileParams& p = *m_Params;
    m_Fields = new CBrvNoBaseObj();
    m_fWidth = m_Fields->Add(new CBrvDist(Width_M, &p.Width));
    m_fHeight = m_Fields->Add(new CBrvDist(Height_M, &p.Height));
    m_fScaleX = m_Fields->Add(new CBrvReal(ScalaX, &p.ScaleX));
    m_fScaleY = m_Fields->Add(new CBrvReal(ScalaY, &p.ScaleY));
    m_fRotation = m_Fields->Add(new CBrvAngle(Rotazione, &p.Rotation));
    m_fX = m_Fields->Add(new CBrvDist(CoordX, &p.CenterX, 5));
    m_fY = m_Fields->Add(new CBrvDist(CoordY, &p.CenterY, 6));
    m_Fields->SelectForm(this);
    // The fields are filled before the change reactions are attached, so this first transfer
    // cannot start a recalculation with half of the fields still empty.
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    m_fScaleX->SetOnChange([this](CBrvNoBaseObj&) { Couple(true, true); });
    m_fScaleY->SetOnChange([this](CBrvNoBaseObj&) { Couple(false, true); });
    m_fWidth->SetOnChange([this](CBrvNoBaseObj&) { Couple(true, false); });
    m_fHeight->SetOnChange([this](CBrvNoBaseObj&) { Couple(false, false); });
    // These texts are set once and have no field object, so nothing of them goes back to the
    // record.
    if (KImgMgr::ILImage* image = p.Image) {
        Width_Pixel->setText(QString::number(image->GetWidth()));
        Height_Pixel->setText(QString::number(image->GetHeight()));
        DPI_X->setText(QString::number(image->GetDpiX()));
        DPI_Y->setText(QString::number(image->GetDpiY()));
        BitXPixel->setText(QString::number(image->GetBitsPerPixel()));
    }
    // At the start the scales decide and the sizes follow.
    Couple(true, true);
    // With the default scale of 100 and an image 0.3 high on paper, Height becomes 30, replacing
    // the height the caller passed in.
    Couple(false, true);
}

// The line edits are children of the dialog and are destroyed only after this body, so the field
// objects are detached and deleted while their controls still exist.
TFormImageFromFile::~TFormImageFromFile()
{
    if (m_Fields) {
        m_Fields->UnselectForm();
        delete m_Fields;
    }
}

// Keeps size = scale * paper size on one axis; X and Y are independent, so the image may be
// stretched. The leading value is read from its control, not taken from the record, so a caller
// that changed the record must refresh the control first.
void TFormImageFromFile::Couple(bool alongX, bool fromScale)
{
    if (m_Coupling || !m_Params || !m_Params->Image)
        return;
    const double paper = alongX ? m_Params->Image->GetPhysicalWidth() : m_Params->Image->GetPhysicalHeight();
    // A picture with no size on paper cannot relate the two: the fields stay apart.
    if (!(paper > 0))
        return;
    // Writing the partner field can fire its own change reaction, which would call back here; the
    // flag ends that nested call at once, so the two fields do not keep rewriting each other.
    m_Coupling = true;
    double& scale = alongX ? m_Params->ScaleX : m_Params->ScaleY;
    double& size = alongX ? m_Params->Width : m_Params->Height;
    CBrvNoBaseObj* fScale = alongX ? m_fScaleX : m_fScaleY;
    CBrvNoBaseObj* fSize = alongX ? m_fWidth : m_fHeight;
    if (fromScale) {
        // The transfer stores the typed number in the record, which scale refers to, so it has to
        // come before the test and the product. Text that does not read, or an unusable value,
        // leaves the size as it was.
        if (fScale->TransferField(NUMOBJ_FROM_CONTROLS) && IsUsableReal(scale)) {
            size = scale * paper;
            fSize->TransferField(NUMOBJ_TO_CONTROLS);
        }
    } else if (fSize->TransferField(NUMOBJ_FROM_CONTROLS) && IsUsableReal(size)) {
        // The inverse of the branch above: a size of 50 on a paper size of 0.25 gives a scale of
        // 200. The paper size was checked to be above zero, so the division is defined.
        scale = size / paper;
        fScale->TransferField(NUMOBJ_TO_CONTROLS);
    }
    m_Coupling = false;
}

void TFormImageFromFile::Info(int messageId, int kind)
{
    if (m_Params && m_Params->CadWindow)
        m_Params->CadWindow->AddInfo(LoadLangString(messageId), kind);
}

// Takes the centre from a point of the drawing. Both coordinates must be usable before either is
// stored, so the centre never mixes a new X with an old Y.
void TFormImageFromFile::PickCentre()
{
    if (!m_InOut || !m_Params)
        return;
    uint32_t euid = 0;
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    {
        // Lives only in this inner block, so its destructor runs on the early return as well as
        // before the fields are refreshed.
        THiddenForPick hidden(this);
        Info(21100, 1);
        Info(21101, 0);
        if (m_InOut->GetPoint(&euid, &x, &y, &z) != 1 || !IsUsableReal(x) || !IsUsableReal(y))
            return; // a cancelled pick changes nothing
    }
    m_Params->CenterX = x;
    m_Params->CenterY = y;
    m_fX->TransferField(NUMOBJ_TO_CONTROLS);
    m_fY->TransferField(NUMOBJ_TO_CONTROLS);
}

// Takes the width or the height from a distance in the drawing and derives the scale of that axis;
// the other axis keeps its values.
void TFormImageFromFile::PickSide(bool alongX)
{
    if (!m_InOut || !m_Params)
        return;
    uint32_t euid = 0;
    double d = UNDEFINED_REAL;
    {
        THiddenForPick hidden(this);
        // The UTF-16 pointer belongs to a temporary string that lives until the end of this
        // statement, so it is valid only during the call.
        m_InOut->ShowMessage(reinterpret_cast<const char16_t*>(LoadLangString(alongX ? 21102 : 21103).utf16()));
        if (m_InOut->GetDistance(&euid, 0, &d) != 1 || !IsUsableReal(d))
            return;
    }
    (alongX ? m_Params->Width : m_Params->Height) = d;
    (alongX ? m_fWidth : m_fHeight)->TransferField(NUMOBJ_TO_CONTROLS);
    // Couple reads the size back from its control, so the control must already show the picked
    // distance; otherwise the old text would overwrite it.
    Couple(alongX, false); // the scale follows the picked size
}

// The picked angle goes into the record unconverted, so it has to be in radians like Rotation. No
// other field depends on it.
void TFormImageFromFile::PickAngle()
{
    if (!m_InOut || !m_Params)
        return;
    uint32_t euid = 0;
    double a = UNDEFINED_REAL;
    {
        THiddenForPick hidden(this);
        m_InOut->ShowMessage(reinterpret_cast<const char16_t*>(LoadLangString(21104).utf16()));
        if (m_InOut->GetAngle(&euid, &a) != 1 || !IsUsableReal(a))
            return;
    }
    m_Params->Rotation = a;
    m_fRotation->TransferField(NUMOBJ_TO_CONTROLS);
}

// Reads all the bound fields once more, so that text typed last is in the record before the dialog
// ends. Without a record there is nothing to read and the dialog closes with ResultOk.
void TFormImageFromFile::OnOk()
{
    if (m_Fields && !m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return; // the field that did not read keeps the focus
    done(ResultOk);
}
