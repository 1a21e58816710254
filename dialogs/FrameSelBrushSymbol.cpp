/*
 * Lists a drawing's brush symbols and lets the "..." button add one from a hatch pattern. The base
 * class does the listing and lookup; this class adds the pattern filter, the chooser and the
 * host's callbacks. The button presets the chooser's shared choice, runs the chooser, creates the
 * symbol if its name is missing and refills the list with that name selected.
 */
#include "dialogs/FrameSelBrushSymbol.h"

#include "dialogs/hatch/HatchSetupDlg.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/ui/BrvComboBox.h"

#include <QHBoxLayout>
#include <QPushButton>

TFrameSelBrushSymbol::TChooser& TFrameSelBrushSymbol::Chooser()
{
    // One static chooser serves all frames, and the returned reference lets a caller replace it
    // for all of them.
    static TChooser chooser = [](QWidget* owner, bool showFillModes) {
        THatchSetupDlg dlg(owner, showFillModes);
        return dlg.exec() == QDialog::Accepted;
    };
    return chooser;
}

TFrameSelBrushSymbol::TFrameSelBrushSymbol(QWidget* parent)
    : TFrameSelSymbolBase(parent, EObjectList::BrushSymbols, ECadObjType::BrushSymbol,
                          QStringLiteral("FrameSelBrushSymbol"), QStringLiteral("cbSelBrushSymbol"))
{
    cbSelBrushSymbol = m_Combo;
    m_FitPatterns = true;
    btnOpenHatchesDlg = new QPushButton(QStringLiteral("..."), this);
    btnOpenHatchesDlg->setObjectName(QStringLiteral("btnOpenHatchesDlg"));
    btnOpenHatchesDlg->setFixedWidth(28);
    static_cast<QHBoxLayout*>(layout())->addWidget(btnOpenHatchesDlg);
    connect(btnOpenHatchesDlg, &QPushButton::clicked, this, [this] { btnOpenHatchesDlgClick(); });
    // Qt emits activated only for a choice by the user, which is why FillList calls OnChange
    // itself and SetSymbol stays silent.
    connect(cbSelBrushSymbol, qOverload<int>(&QComboBox::activated), this, [this] {
        if (OnChange)
            OnChange();
    });
}

void TFrameSelBrushSymbol::SetCadManager(CCadManager* manager)
{
    m_Manager = manager;
    FillList();
}

void TFrameSelBrushSymbol::FillList(const QString& name)
{
    const bool patternsOnly = HatchPatternsOnly;
    Fill(
        [patternsOnly](const CCadSymbol* s) {
            // The cast relies on Fill checking the object type before it calls this filter.
            return !patternsOnly || static_cast<const CBrushSymbolBrevant*>(s)->IsHatchPattern();
        },
        name);
    if (OnChange)
        OnChange();
}

void TFrameSelBrushSymbol::SetSymbol(CBrushSymbolBrevant* symbol)
{
    SelectSymbol(symbol);
}

CBrushSymbolBrevant* TFrameSelBrushSymbol::GetSymbol() const
{
    return static_cast<CBrushSymbolBrevant*>(SelectedSymbol());
}

void TFrameSelBrushSymbol::btnOpenHatchesDlgClick()
{
    THatchRegistryRef registry;
    const CBrushSymbolBrevant* current = GetSymbol();
    // The choice is set on every opening, to null when the current symbol is no hatch pattern, so
    // an earlier choice does not linger.
    THatchSetupDlg::Choice().Pattern =
        current && current->IsHatchPattern() ? registry->FindPattern(current->GetHatchPatternName(), nullptr) : nullptr;
    if (!Chooser()(window(), ShowFillModes))
        return;
    SHatchPatternInfo info;
    if (!m_Manager || !registry->GetPatternInfo(THatchSetupDlg::Choice().Pattern, info))
        return;
    // A symbol that already has the pattern's name is reused, and OnSymbolCreated is then not
    // called.
    if (!m_Manager->GetBrushSymbolByName(info.Name)) {
        CBrushSymbolBrevant* made = m_Manager->ICreateACADBrushSymbol(info.Name);
        if (OnSymbolCreated)
            OnSymbolCreated(made);
    }
    FillList(info.Name);
}
