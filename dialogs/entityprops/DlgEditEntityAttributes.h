#pragma once
// The attributes (class 0) the selected entities share: name, type and value, edited on a working
// copy; several entities show only the names all of them have, and differing values are marked.

#include "dialogs/entityprops/DlgEditAttributesBase.h"

class QLabel;

class TDlgEditEntityAttributes : public TDlgEditAttributesBase {
    Q_OBJECT
public:
    explicit TDlgEditEntityAttributes(QWidget* owner);

    void UpdateButtons() override;
    QString CellText(int row, int column) const override;
    // The name of a value type; "?" for another.
    static QString TypeName(int type);
    // Picks a type in the type cell's list.
    void SetCellType(int row, int type)
    {
        if (gcENTITYATTRIBUTE* a = Record(row))
            NewType(a, type);
    }

    enum EColumn { colRow = 0, colName, colType, colValue };

protected:
    bool CanEdit(int row, int column) const override;
    void NewText(int row, int column, const QString& text) override;
    IVTEditLink* CreateEditor(int row, int column) override;
    gcENTITYATTRIBUTE* AddNewRecord(const QString& name) override;

private:
    bool NewValue(gcENTITYATTRIBUTE* a, const QString& text);
    void NewType(gcENTITYATTRIBUTE* a, int type);
};
