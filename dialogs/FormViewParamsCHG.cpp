/*
 * Shows a view's frame and the drawing's reference scale in one modal dialog and writes both back
 * on OK. Execute copies the current settings into a local value struct, BindValues ties each edit
 * box to one member of it, and accept reads the boxes back into it. The view and the manager are
 * changed only after an accepted run, so cancelling leaves both as they were. BindValues has to
 * come before exec, since otherwise the boxes stay empty and OK reads nothing.
 */
#include "dialogs/FormViewParamsCHG.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/numbers/NumUnits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QLineEdit* NamedEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFormViewParamsCHG::TFormViewParamsCHG(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormViewParamsCHG"));
    setWindowTitle(LoadLangString(90000));
    CenterX = NamedEdit(this, "CenterX");
    CenterY = NamedEdit(this, "CenterY");
    Width = NamedEdit(this, "Width");
    Height = NamedEdit(this, "Height");
    Scale = NamedEdit(this, "Scale");
    Rotation = NamedEdit(this, "Rotation");
    auto* frame = new QFormLayout;
    frame->addRow(LoadLangString(90008), CenterX);
    frame->addRow(LoadLangString(90009), CenterY);
    frame->addRow(LoadLangString(90004), Width);
    frame->addRow(LoadLangString(90005), Height);
    frame->addRow(LoadLangString(90006), Scale);
    frame->addRow(LoadLangString(90007), Rotation);

    ReferenceGroup = new QGroupBox(LoadLangString(90011), this);
    ReferenceGroup->setObjectName(QStringLiteral("ReferenceGroup"));
    ReferenceScale = NamedEdit(ReferenceGroup, "ReferenceScale");
    Note = new QLabel(LoadLangString(90010), ReferenceGroup);
    Note->setObjectName(QStringLiteral("Note"));
    Note->setWordWrap(true);
    auto* ref = new QFormLayout(ReferenceGroup);
    ref->addRow(LoadLangString(90003), ReferenceScale);
    ref->addRow(Note);

    auto* buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(LoadLangString(90001), QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = buttons->addButton(LoadLangString(90002), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frame);
    layout->addWidget(ReferenceGroup);
    layout->addWidget(buttons);
}

TFormViewParamsCHG::~TFormViewParamsCHG()
{
    // This runs before QWidget destroys the child edit boxes, so the bindings go while the boxes
    // they refer to still exist.
    delete m_Fields;
}

void TFormViewParamsCHG::BindValues(SViewParamsValues* values)
{
    // A repeated call drops the earlier bindings first; on the first call the pointer is null and
    // delete does nothing.
    delete m_Fields;
    m_Fields = new CBrvNoBaseObj();
    m_Fields->Add(new CBrvDist(CenterX, &values->CenterX, NUM_KIND_EAST));
    m_Fields->Add(new CBrvDist(CenterY, &values->CenterY, NUM_KIND_NORTH));
    m_Fields->Add(new CBrvDist(Width, &values->Width, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(Height, &values->Height, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvReal(Scale, &values->Scale));
    m_Fields->Add(new CBrvAngle(Rotation, &values->Rotation));
    m_Fields->Add(new CBrvReal(ReferenceScale, &values->ReferenceScale));
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

void TFormViewParamsCHG::accept()
{
    // Without bound values the test is skipped and the dialog closes as accepted. A failed
    // transfer returns before QDialog::accept, so exec goes on running.
    if (m_Fields && !m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return;
    QDialog::accept();
}

double TFormViewParamsCHG::InvertScale(double value)
{
    // Zero would divide to infinity, so it passes through, as do NaN and infinity. For ordinary
    // values a second call undoes the first: 0.002 is shown as 500, and 500 is stored as 0.002.
    if (value == 0 || !std::isfinite(value) || std::fabs(value) > 1e38)
        return value;
    return 1.0 / value;
}

bool TFormViewParamsCHG::Execute(QWidget* owner, CGCadView* view, CCadManager* manager)
{
    if (!view || !manager)
        return false;
    // The whole struct is kept and handed back later, so members the dialog does not show return
    // as the view gave them.
    SFrameParams frame = view->GetFrameParams();
    SViewParamsValues v;
    v.CenterX = frame.Center_X;
    v.CenterY = frame.Center_Y;
    v.Width = frame.Extents_X;
    v.Height = frame.Extents_Y;
    // Only the X scale is shown, but OK writes it to both axes: a frame with scales 2 and 3 shows
    // 2 and ends with 2 and 2.
    v.Scale = frame.Scale_X;
    v.Rotation = frame.RotationAngle;
    // The pen thickness scale speaks for all six size scales that OK overwrites below.
    v.ReferenceScale = InvertScale(manager->GetPenThickScale());
    // The values are declared before the dialog and so are destroyed after it, which the bindings
    // to their addresses need.
    TFormViewParamsCHG dlg(owner);
    dlg.BindValues(&v);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    frame.Center_X = v.CenterX;
    frame.Center_Y = v.CenterY;
    frame.Extents_X = v.Width;
    frame.Extents_Y = v.Height;
    frame.Scale_X = frame.Scale_Y = v.Scale;
    frame.RotationAngle = v.Rotation;
    view->SetFrameParams(frame);
    const double size = InvertScale(v.ReferenceScale);
    manager->SetPenSymbolSizeScale(size);
    manager->SetPenThickScale(size);
    manager->SetBrushSymbolSizeScale(size);
    manager->SetBrushThickScale(size);
    manager->SetFontSizeScale(size);
    manager->SetPointSymbolSizeScale(size);
    // The redraw comes last, once the frame and all six scales are set, so that it works from the
    // new values.
    manager->InvalidateAllView();
    manager->DoRemakeDispList();
    return true;
}
