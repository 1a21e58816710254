/*
 * Keeps a combo box in step with the 3D models of the active document. RefreshModelList rebuilds
 * the items from the document's list and selects the active one; a choice by the user goes back to
 * that list through TBXTrgSelectedChange. The items hold plain model pointers, so the combo must
 * be refreshed after models are added or removed.
 */
#include "mainwindow/ModelList.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "mainwindow/BaseMainForm.h"
#include "platform/cadengine/CadManager.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
CCadManager* ActiveCad(TBaseMainForm* f)
{
    CDocument* doc = f->GetActiveDocument();
    return doc ? doc->GetCadManager() : nullptr;
}
} // namespace

TModelList::TModelList(TBaseMainForm* mainForm, QComboBox* combo)
    : QObject(mainForm), m_MainForm(mainForm), m_combo(combo)
{
    setObjectName(QStringLiteral("ModelList"));
    combo->setEditable(false);
    combo->setFixedWidth(238);
    combo->view()->setMinimumWidth(260);
    combo->setMaxVisibleItems(20);
    connect(combo, &QComboBox::activated, this, [this] { TBXTrgSelectedChange(); });
}

TModelList* TModelList::Of(QObject* mainForm)
{
    return mainForm ? mainForm->findChild<TModelList*>(QStringLiteral("ModelList"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

void TModelList::RefreshModelList()
{
    m_filling = true;
    m_combo->clear();
    m_combo->addItem(LoadLangString(415));
    int selected = 0;
    if (CCadManager* cad = ActiveCad(m_MainForm)) {
        I3DModelsList* list = cad->IGet3DModelsList();
        for (int i = 0; i < list->I3DModelsList_GetCount(); ++i) {
            bool active = false;
            I3DModel* model = list->I3DModelsList_GetModelByIndex(i, &active);
            if (!model)
                continue;
            m_combo->addItem(model->I3DModel_GetName(), QVariant::fromValue(static_cast<void*>(model)));
            // Null models are skipped, so the position comes from the combo and not from i: with
            // A, null and an active B the items are empty, A, B, and count() - 1 gives 2 where i +
            // 1 would give 3.
            if (active)
                selected = m_combo->count() - 1;
        }
        // None of the listed models is active, so the list's active model is cleared to match the
        // empty choice.
        if (selected < 1)
            list->I3DModelsList_SetActiveModel(nullptr);
    }
    m_combo->setCurrentIndex(selected);
    m_filling = false;
}

void TModelList::TBXTrgSelectedChange()
{
    if (m_filling)
        return;
    // Item 0 carries no data, which converts to a null pointer and so clears the active model.
    if (CCadManager* cad = ActiveCad(m_MainForm))
        cad->IGet3DModelsList()->I3DModelsList_SetActiveModel(
            static_cast<I3DModel*>(m_combo->currentData().value<void*>()));
    if (QWidget* child = m_MainForm->GetActiveCommandChild(false))
        child->setFocus();
}
