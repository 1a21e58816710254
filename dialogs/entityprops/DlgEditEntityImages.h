#pragma once
// The image files the selected entity refers to (attributes of class 1: a name and three texts,
// the third the folder): edited as the attributes are, and a referenced file shown on disk.

#include "dialogs/entityprops/DlgEditAttributesBase.h"

class TDlgEditEntityImages : public TDlgEditAttributesBase {
    Q_OBJECT
public:
    explicit TDlgEditEntityImages(QWidget* owner);

    void UpdateButtons() override;
    QString CellText(int row, int column) const override;
    // The file the first selected row refers to, as a path of this system.
    QString ImagePath(int row) const;
    // Shows the first selected row's file in the file manager, or says it is missing.
    void ShowImageOnDisk();

    QPushButton* btnShowOnDisk;
    enum EColumn { colRow = 0, colName, colReference };

protected:
    bool CanEdit(int row, int column) const override;
    void NewText(int row, int column, const QString& text) override;
    gcENTITYATTRIBUTE* AddNewRecord(const QString& name) override;
};
