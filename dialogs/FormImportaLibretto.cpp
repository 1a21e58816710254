/*
 * Asks how to treat imported points whose codes already exist, through a modal dialog or a
 * replaceable hook. Execute tries the hook first; with none set, the constructor lists the pairs
 * held by the CAD manager and offers exclusive choices, and Confirm copies the choice into the
 * caller's params before accepting. The dialog keeps only a pointer to those params, so they must
 * outlive it.
 */
#include "dialogs/FormImportaLibretto.h"

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A function-local static is built on first use, so a hook can be set from another file's static
// initializer without depending on initialization order.
TImportaLibrettoHook& Hook()
{
    static TImportaLibrettoHook hook;
    return hook;
}
QString Text(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}
} // namespace

TImportaLibrettoHook SetImportaLibrettoHook(TImportaLibrettoHook hook)
{
    // The old hook goes back to the caller, who can restore it later. A moved-from std::function
    // has unspecified content, so the assignment below has to follow.
    TImportaLibrettoHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

TFormImportaLibretto::TFormImportaLibretto(QWidget* owner, TFormImportaLibrettoParams* params)
    : QDialog(owner), m_params(params)
{
    setObjectName(QStringLiteral("FormImportaLibretto"));
    setWindowTitle(Text(57000, "Punti duplicati"));
    auto* v = new QVBoxLayout(this);
    lblInfo = new QLabel(params->Info, this);
    lblInfo->setWordWrap(true);
    v->addWidget(lblInfo);
    v->addWidget(new QLabel(Text(57005, "Punti con lo stesso codice"), this));
    lbLista = new QListWidget(this);
    lbLista->setObjectName(QStringLiteral("lbLista"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    lbLista->setFont(mono);
    v->addWidget(lbLista, 1);
    auto* group = new QGroupBox(Text(57004, "Azione"), this);
    auto* g = new QVBoxLayout(group);
    // The buttons share group as their parent, which makes Qt keep them mutually exclusive.
    auto radio = [&](const char* name, int id, const char* fallback) {
        auto* r = new QRadioButton(Text(id, fallback), group);
        r->setObjectName(QString::fromLatin1(name));
        g->addWidget(r);
        return r;
    };
    rbEliminaNuovi = radio("rbEliminaNuovi", 57007, "Non caricare i punti duplicati");
    rbAggiornaEsistenti = radio("rbAggiornaEsistenti", 57006, "Aggiorna i punti esistenti");
    rbRinominaEsistenti = radio("rbRinominaEsistenti", 57009, "Rinomina i punti esistenti");
    rbRinominaNuovi = radio("rbRinominaNuovi", 57010, "Rinomina i nuovi punti");
    rbRototraslazione =
        radio("rbRototraslazione", 57012, "Utilizza i punti per unire i rilievi (Imposta tutti i punti a noto)");
    rbRototraslaNoti =
        radio("rbRototraslaNoti", 57011, "Utilizza i punti per unire i rilievi (Rototrasla solo i noti)");
    rbNessunaAzione = radio("rbNessunaAzione", 57008, "Nessuna azione");
    v->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(Text(57001, "Conferma"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(Text(57003, "Annulla"), QDialogButtonBox::RejectRole);
    v->addWidget(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    // Cancelling bypasses Confirm, so the flags keep the values the caller passed in.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a CAD manager the list stays empty and the choices still work.
    if (CCadManager* cad = params->CadManager)
        for (int i = 0; i < cad->PDupList_GetCount(); ++i) {
            CEntityPoint* e = cad->PDupList_GetExistPoint(i);
            CEntityPoint* d = cad->PDupList_GetDupPoint(i);
            if (!e || !d)
                continue; // the numbers of the following lines skip it
            // Padded piece by piece: a code holding "%2" stays as it is.
            lbLista->addItem(PadRightAndAppendChar(QString::number(i + 1), 4, u'|') +
                             PadRightAndAppendChar(e->GetCode(), 22, u'|') +
                             PadRightAndAppendChar(d->GetCode(), 22, u'|'));
        }
    rbRototraslazione->setChecked(true);
    resize(560, 480);
}

void TFormImportaLibretto::Confirm()
{
    // At most one flag ends up true; rbNessunaAzione has no flag and leaves all six false. Each
    // flag is written, so values from an earlier run don't linger.
    m_params->SkipDuplicates = rbEliminaNuovi->isChecked();
    m_params->UpdateExisting = rbAggiornaEsistenti->isChecked();
    m_params->RenameExisting = rbRinominaEsistenti->isChecked();
    m_params->RenameNew = rbRinominaNuovi->isChecked();
    m_params->JoinAllKnown = rbRototraslazione->isChecked();
    m_params->JoinOnlyKnown = rbRototraslaNoti->isChecked();
    accept();
}

bool TFormImportaLibretto::Execute(QWidget* owner, TFormImportaLibrettoParams& params)
{
    // The copy keeps the callable alive even if the hook calls SetImportaLibrettoHook while it
    // runs. The hook has to set the flags itself, since Confirm is not involved.
    if (const TImportaLibrettoHook hook = Hook())
        return hook(params);
    TFormImportaLibretto dialog(owner, &params);
    return dialog.exec() == QDialog::Accepted;
}
