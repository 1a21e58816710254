#pragma once
// What the attribute and image-reference dialogs share: a working copy of one attribute class
// common to the selected entities, edited in place (new names made unique, renames and deletions
// remembered by the names the entities know), and written back to every selected entity as one
// undo step.

#include "dialogs/entityprops/EntityListDlgBase.h"
#include "platform/cadengine/AttributesDB.h"

#include <QStringList>

#include <vector>

class CCadManager;
class CDocument;

class TDlgEditAttributesBase : public TEntityListDlgBase {
    Q_OBJECT
public:
    ~TDlgEditAttributesBase() override;

    // Takes the working copy of the selection; false when there is none.
    bool SetDocument(CDocument* document);
    // Writes the edits to every selected entity as one undo step (none without edits).
    void ApplyChanges();

    void btnNewClick();
    void btnDeleteClick();

    int RecordCount() const override;
    bool RecordSelected(int i) const override;
    void SetRecordSelected(int i, bool on) override;
    gcENTITYATTRIBUTE* Record(int i) const;
    CAttributesDB* WorkingCopy() const { return m_DB; }
    // Ends the editing of a cell as the grid does.
    void SetCellText(int row, int column, const QString& text) { NewText(row, column, text); }

    QPushButton* btnNew;
    QPushButton* btnDelete;

protected:
    TDlgEditAttributesBase(QWidget* owner, std::vector<SGridHeaderDef>& headers, const QString& layoutFile,
                           const QString& layoutSection, const char* name,
                           gcENTITYATTRIBUTECLASS cls, int newNameId, int undoNameId);

    // Renames a record as the name cell asks ("=" becomes "_", made unique).
    bool NewName(gcENTITYATTRIBUTE* a, const QString& text);
    // Stores three "|"-separated texts; false when they are not three or nothing differs.
    static bool NewReference(gcENTITYATTRIBUTE* a, const QString& text);
    // The flags after an edit of the name (valueCell false) or of the value.
    static void AfterEdit(gcENTITYATTRIBUTE* a, bool changed, bool valueCell);
    // The record made by the new button.
    virtual gcENTITYATTRIBUTE* AddNewRecord(const QString& name) = 0;

    CDocument* m_Document = nullptr;
    CCadManager* m_Manager = nullptr;
    CAttributesDB* m_DB = nullptr;
    gcENTITYATTRIBUTECLASS m_Class;
    int m_NewNameId;
    int m_UndoNameId;
    QStringList m_RenameNames; // the names before the first change
    std::vector<gcENTITYATTRIBUTE*> m_RenameRecords;
    QStringList m_Deleted;

private:
    // The name the entities know a record by.
    QString FormerName(const gcENTITYATTRIBUTE* a) const;
};
