/*
 * Edits the attributes that the selected entities have in common and applies the result as
 * undoable commands. SetDocument comes first and fetches the records into m_DB; until then the
 * record count is 0 and the buttons do nothing. Edits change only these records and mark them with
 * runtime flags, while m_Deleted and the rename lists remember the names the entities still carry.
 * ApplyChanges reads those marks and replays deletions, changes and additions, in that order, on
 * the selected entities.
 */
#include "dialogs/entityprops/DlgEditAttributesBase.h"

#include "app/core/LangSupport.h"
#include "document/CmdEntity/CUCmd_EntAttribute_AddDelete.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/ui/VirtualTreeView.h"

#include <QHBoxLayout>
#include <QPushButton>

TDlgEditAttributesBase::TDlgEditAttributesBase(QWidget* owner, std::vector<SGridHeaderDef>& headers,
                                               const QString& layoutFile, const QString& layoutSection,
                                               const char* name, gcENTITYATTRIBUTECLASS cls, int newNameId,
                                               int undoNameId)
    : TEntityListDlgBase(owner, headers, layoutFile, layoutSection, name), m_Class(cls), m_NewNameId(newNameId),
      m_UndoNameId(undoNameId)
{
    btnNew = new QPushButton(QStringLiteral("+"), BottomPanel);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnDelete = new QPushButton(QStringLiteral("\u2212"), BottomPanel);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
}

TDlgEditAttributesBase::~TDlgEditAttributesBase()
{
    if (m_DB)
        m_DB->__Release();
}

// Drops the reference to the previous set before taking a new one. m_Manager is null for a null
// document, so the document is not dereferenced then. False means there is nothing to edit.
bool TDlgEditAttributesBase::SetDocument(CDocument* document)
{
    m_Document = document;
    m_Manager = document ? document->GetCadManager() : nullptr;
    if (m_DB)
        m_DB->__Release();
    m_DB = m_Manager ? document->GetSelCommonAttributes(m_Class) : nullptr;
    return m_DB != nullptr;
}

int TDlgEditAttributesBase::RecordCount() const
{
    return m_DB ? m_DB->GetCount(m_Class) : 0;
}

gcENTITYATTRIBUTE* TDlgEditAttributesBase::Record(int i) const
{
    return m_DB ? m_DB->GetAt(m_Class, i) : nullptr;
}

bool TDlgEditAttributesBase::RecordSelected(int i) const
{
    const gcENTITYATTRIBUTE* a = Record(i);
    return a && (a->runtimeFlags & gcENTATTRRUNTIMEFLG_SELECTED);
}

void TDlgEditAttributesBase::SetRecordSelected(int i, bool on)
{
    if (gcENTITYATTRIBUTE* a = Record(i)) {
        if (on)
            a->runtimeFlags |= gcENTATTRRUNTIMEFLG_SELECTED;
        else
            a->runtimeFlags &= ~gcENTATTRRUNTIMEFLG_SELECTED;
    }
}

// Finds the name under which the entities still hold the record. m_RenameRecords and m_RenameNames
// run in parallel, so entries must be added and removed in both together.
QString TDlgEditAttributesBase::FormerName(const gcENTITYATTRIBUTE* a) const
{
    for (size_t i = 0; i < m_RenameRecords.size(); ++i)
        if (m_RenameRecords[i] == a)
            return m_RenameNames[int(i)];
    return a->Name;
}

// "A=B" is stored as "A_B". A change of case alone is taken as typed, and another name goes
// through ForceNameToBeUnique, which needs m_DB to be set.
bool TDlgEditAttributesBase::NewName(gcENTITYATTRIBUTE* a, const QString& text)
{
    QString wanted = text;
    wanted.replace(QLatin1Char('='), QLatin1Char('_'));
    const QString unique = a->Name.compare(wanted, Qt::CaseInsensitive) == 0
                               ? wanted
                               : m_DB->ForceNameToBeUnique(m_Class, wanted, LoadLangString(m_NewNameId));
    if (unique == a->Name)
        return false;
    // Only the first rename is recorded: after "A" to "B" to "C" the list still holds "A", the
    // name to look for in the entities. A new record is in no entity and needs no entry.
    if (!(a->runtimeFlags & (gcENTATTRRUNTIMEFLG_NEW | gcENTATTRRUNTIMEFLG_RENAMED))) {
        a->runtimeFlags |= gcENTATTRRUNTIMEFLG_RENAMED;
        m_RenameNames << a->Name;
        m_RenameRecords.push_back(a);
    }
    a->Name = unique;
    return true;
}

// The text must have exactly three parts: "a|b|c" fills Text, Text2 and Text3, while "a|b" is
// refused before anything changes.
bool TDlgEditAttributesBase::NewReference(gcENTITYATTRIBUTE* a, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return false;
    bool changed = false;
    QString* texts[3] = {&a->Text, &a->Text2, &a->Text3};
    for (int i = 0; i < 3; ++i) {
        if (*texts[i] != parts[i]) {
            *texts[i] = parts[i];
            changed = true;
        }
    }
    return changed;
}

void TDlgEditAttributesBase::AfterEdit(gcENTITYATTRIBUTE* a, bool changed, bool valueCell)
{
    // Typing a value over differing values gives it to all, even the text shown.
    if (!changed && valueCell && (a->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS))
        changed = true;
    if (!changed)
        return;
    // After a mere rename the mark stays, and ApplyChanges then keeps each entity's own value.
    if (valueCell)
        a->runtimeFlags &= ~gcENTATTRRUNTIMEFLG_DIFFERS;
    // A new record is added whole by ApplyChanges; marking it modified too would send it through
    // the replacing loop as well.
    if (!(a->runtimeFlags & gcENTATTRRUNTIMEFLG_NEW))
        a->runtimeFlags |= gcENTATTRRUNTIMEFLG_MODIFIED;
}

void TDlgEditAttributesBase::btnNewClick()
{
    if (!m_DB)
        return;
    for (int i = 0; i < RecordCount(); ++i)
        SetRecordSelected(i, false);
    const QString name = m_DB->ForceNameToBeUnique(m_Class, QString(), LoadLangString(m_NewNameId));
    if (gcENTITYATTRIBUTE* a = AddNewRecord(name))
        a->runtimeFlags = gcENTATTRRUNTIMEFLG_NEW | gcENTATTRRUNTIMEFLG_SELECTED;
    FillRows();
    UpdateButtons();
}

void TDlgEditAttributesBase::btnDeleteClick()
{
    if (!m_DB)
        return;
    // Pointers are collected first because the indexes may shift once deleting starts.
    std::vector<gcENTITYATTRIBUTE*> gone;
    for (int i : SelectedRecords())
        gone.push_back(Record(i));
    if (gone.empty())
        return;
    for (gcENTITYATTRIBUTE* a : gone) {
        // Entities know the record by its former name, so that name is queued. The rename entry
        // goes too, as it would point to a deleted record. A new record is just dropped.
        if (!(a->runtimeFlags & gcENTATTRRUNTIMEFLG_NEW)) {
            QString name = a->Name;
            for (size_t i = 0; i < m_RenameRecords.size(); ++i) {
                if (m_RenameRecords[i] == a) {
                    name = m_RenameNames[int(i)];
                    m_RenameNames.removeAt(int(i));
                    m_RenameRecords.erase(m_RenameRecords.begin() + long(i));
                    break;
                }
            }
            m_Deleted << name;
        }
        m_DB->DeleteThisAttribute(a);
    }
    FillRows();
    const std::vector<int> still = SelectedRecords();
    if (!still.empty()) {
        Grid->scrollTo(Grid->model()->index(still.front(), 0));
        Grid->setFocus();
    }
    UpdateButtons();
}

void TDlgEditAttributesBase::ApplyChanges()
{
    SaveGridLayout();
    if (!m_Document || !m_Manager || !m_DB)
        return;
    // Each command runs as it is added: a position is read after the deletions before it.
    auto group = std::make_unique<TCommandPerformerGroup>(0x133, m_Document->GetUndoName(m_UndoNameId));
    CCadManager* m = m_Manager;
    // Visits each selected entity with its attribute set, which may be null, and releases the set
    // after the callback. Callbacks must check for null and must not keep the pointer.
    auto eachSelected = [m](auto&& each) {
        for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
            CAttributesDB* db = e->GetAttributesDB(false);
            each(e, db);
            if (db)
                db->__Release();
        }
    };
    for (const QString& name : std::as_const(m_Deleted))
        eachSelected([&](CCadEntity* e, CAttributesDB* db) {
            if (const gcENTITYATTRIBUTE* a = db ? db->Find(m_Class, name) : nullptr)
                group->Add(new CUCmd_EntAttribute_AddDelete(false, m, e, a, -1));
        });
    for (int i = 0; i < RecordCount(); ++i) {
        gcENTITYATTRIBUTE* w = Record(i);
        if (!(w->runtimeFlags & gcENTATTRRUNTIMEFLG_MODIFIED))
            continue;
        const QString name = FormerName(w);
        eachSelected([&](CCadEntity* e, CAttributesDB* db) {
            const gcENTITYATTRIBUTE* own = db ? db->Find(m_Class, name) : nullptr;
            if (!own)
                return;
            // The position and a copy of the data are taken before the delete command, after which
            // own may no longer be valid. The replacement goes back to the same place: one found
            // at 2 returns to 2.
            const int pos = db->GetAttributePosition(own, gcEAC_ANY);
            gcENTITYATTRIBUTE put = *w;
            if (w->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS) {
                put = *own; // each entity keeps its own value under the new name
                put.Name = w->Name;
            }
            // The flags are editing state of this dialog and are not meant for the entities.
            put.runtimeFlags = 0;
            group->Add(new CUCmd_EntAttribute_AddDelete(false, m, e, own, -1));
            group->Add(new CUCmd_EntAttribute_AddDelete(true, m, e, &put, pos));
        });
    }
    for (int i = 0; i < RecordCount(); ++i) {
        gcENTITYATTRIBUTE put = *Record(i);
        if (!(put.runtimeFlags & gcENTATTRRUNTIMEFLG_NEW))
            continue;
        put.runtimeFlags = 0;
        eachSelected([&](CCadEntity* e, CAttributesDB*) {
            group->Add(new CUCmd_EntAttribute_AddDelete(true, m, e, &put, -1));
        });
    }
    // The document is handed the group; an empty one is destroyed here and adds no undo step.
    if (group->GetCount() > 0)
        m_Document->AddCommand(group.release());
}
