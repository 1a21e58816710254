/*
 * Shows the options of a roto-translation and hands the answers back through the caller's
 * parameter block. The constructor builds the widgets, wires the buttons and fills the model list
 * from the document's CAD manager. Nothing reaches the block until Confirm runs: it writes the
 * check boxes as option bytes, gathers the ticked models, asks for consent if there are any, then
 * accepts. Cancel leaves through reject without running Confirm.
 */
#include "transform/rototransl/NewRTOptionsDialog.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The object name equals the member name, so a box can be found by name, apart from its translated
// caption.
QCheckBox* NewBox(QWidget* parent, int id, const char* name)
{
    auto* b = new QCheckBox(LoadLangString(id), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QPushButton* NewButton(QWidget* parent, int id, const char* name)
{
    auto* b = new QPushButton(LoadLangString(id), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// Params may be null, and so may its document: the manager is then null, the model list stays
// empty, and without params Confirm rejects. The dialog keeps the pointer, so the block must
// outlive it.
TNewRTOptionsDialog::TNewRTOptionsDialog(QWidget* owner, TNewRTOptionsDialogParams* params)
    : QDialog(owner), m_Params(params),
      m_Manager(params && params->document ? params->document->GetCadManager() : nullptr)
{
    setObjectName(QStringLiteral("NewRTOptionsDialog"));
    setWindowTitle(LoadLangString(212000));
    ckCopiaEntita = NewBox(this, 212001, "ckCopiaEntita");
    auto* note = new QLabel(LoadLangString(212002), this);
    note->setWordWrap(true);
    auto* adapt = new QLabel(LoadLangString(212003), this);
    cbAngTesto = NewBox(this, 212004, "cbAngTesto");
    cbDimTesto = NewBox(this, 212005, "cbDimTesto");
    cdDimSimPunto = NewBox(this, 212006, "cdDimSimPunto");
    cbDimSimFigure = NewBox(this, 212007, "cbDimSimFigure");
    cbDimSimRiempimento = NewBox(this, 212008, "cbDimSimRiempimento");
    cbSpessoreLinea = NewBox(this, 212009, "cbSpessoreLinea");
    cbSpessoreLineaSimRiem = NewBox(this, 212010, "cbSpessoreLineaSimRiem");
    auto* lblTINsToRT = new QLabel(LoadLangString(212011), this);
    lblTINsToRT->setObjectName(QStringLiteral("lblTINsToRT"));
    lbModels = new QListWidget(this);
    lbModels->setObjectName(QStringLiteral("lbModels"));
    btnSelAllTINs = NewButton(this, 212012, "btnSelAllTINs");
    btnSelNoneTINs = NewButton(this, 212013, "btnSelNoneTINs");
    btnInvSelTINs = NewButton(this, 212014, "btnInvSelTINs");
    btnOk = NewButton(this, 212015, "btnOk");
    btnCancel = NewButton(this, 212016, "btnCancel");
    // Makes Enter press OK.
    btnOk->setDefault(true);

    auto* main = new QVBoxLayout(this);
    main->addWidget(ckCopiaEntita);
    main->addWidget(note);
    main->addSpacing(6);
    main->addWidget(adapt);
    // Starts at 1 because box 0, the copy choice, already stands above the notes.
    for (int i = 1; i < 8; ++i)
        main->addWidget(Box(i));
    main->addSpacing(6);
    main->addWidget(lblTINsToRT);
    auto* models = new QHBoxLayout;
    models->addWidget(lbModels, 1);
    auto* modelButtons = new QVBoxLayout;
    modelButtons->addWidget(btnSelAllTINs);
    modelButtons->addWidget(btnSelNoneTINs);
    modelButtons->addWidget(btnInvSelTINs);
    modelButtons->addStretch(1);
    models->addLayout(modelButtons);
    main->addLayout(models, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // The three numbers are the modes of Check: 1 ticks the list, 0 clears it, 2 inverts it.
    connect(btnSelAllTINs, &QPushButton::clicked, this, [this] { Check(1); });
    connect(btnSelNoneTINs, &QPushButton::clicked, this, [this] { Check(0); });
    connect(btnInvSelTINs, &QPushButton::clicked, this, [this] { Check(2); });
    connect(btnOk, &QPushButton::clicked, this, &TNewRTOptionsDialog::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after lbModels exists, since filling starts by clearing it.
    FillModels();
}

// The place in this array is also the byte index Confirm writes in the options, so reordering it
// changes what the stored bytes mean. The index must lie in 0 to 7, as it is not checked.
QCheckBox* TNewRTOptionsDialog::Box(int i) const
{
    QCheckBox* const boxes[8] = {ckCopiaEntita, cbAngTesto, cbDimTesto, cdDimSimPunto,
                                 cbDimSimFigure, cbDimSimRiempimento, cbSpessoreLinea, cbSpessoreLineaSimRiem};
    return boxes[i];
}

// Lists the models that can be changed, each one unticked. Missing models and those locked against
// change are skipped, so they can't be chosen.
void TNewRTOptionsDialog::FillModels()
{
    lbModels->clear();
    if (!m_Manager)
        return;
    // Every model counts in the numbering, also one left out of the list.
    for (int32_t i = 0, n = m_Manager->I3DModelsList_GetCount(); i < n; ++i) {
        I3DModel* model = m_Manager->I3DModelsList_GetModelByIndex(i, nullptr);
        if (!model || model->I3DModel_IsLockedAgainstChange())
            continue;
        QString name = model->I3DModel_GetName().trimmed();
        // A name of blanks counts as empty after trimming. The substitute takes the manager's
        // index plus one: if model 0 is locked and model 1 has no name, the first entry shown
        // carries number 2.
        if (name.isEmpty())
            name = LoadLangString(212019).replace(QStringLiteral("%d"), QString::number(i + 1));
        // Passing the list as parent both appends the item and gives the list its ownership.
        auto* item = new QListWidgetItem(name, lbModels);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The item holds the bare address of the model and does not own it. Confirm must read it
        // back as the same quintptr type, and the model has to live as long as the dialog uses the
        // list.
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(model)));
    }
}

void TNewRTOptionsDialog::Check(int how)
{
    for (int i = 0; i < lbModels->count(); ++i) {
        QListWidgetItem* item = lbModels->item(i);
        // Each item's own state is read before it is set, so mode 2 turns a ticked item off and an
        // unticked one on.
        const bool on = how == 1 || (how == 2 && item->checkState() != Qt::Checked);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TNewRTOptionsDialog::Confirm()
{
    if (!m_Params)
        return reject();
    for (int i = 0; i < 8; ++i)
        m_Params->options.Byte(i) = Box(i)->isChecked() ? 1 : 0;
    // Collected apart from the params, so a refused question leaves the caller's model list as it
    // was.
    std::vector<I3DModel*> chosen;
    for (int i = 0; i < lbModels->count(); ++i)
        if (lbModels->item(i)->checkState() == Qt::Checked)
            chosen.push_back(reinterpret_cast<I3DModel*>(lbModels->item(i)->data(Qt::UserRole).value<quintptr>()));
    if (!chosen.empty()) {
        // Models change in place: the history goes before they do.
        const QString text = LoadLangString(212017) + QStringLiteral("\r\n") + LoadLangString(212018);
        // Anything but OK returns with the dialog still open, so the choice can be changed and
        // confirmed again.
        if (brvMsgBox(this, text, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        if (m_Params->document)
            m_Params->document->OnIrreversibleChangeAsk(false);
    }
    // Replaces the whole list: with nothing ticked the caller gets an empty one, and no question
    // was asked.
    m_Params->models = std::move(chosen);
    accept();
}
