#pragma once
// The document fonts dialog: lists the fonts, edits each one's typeface, style and reference
// scale on its item, and adds fonts by name. It changes nothing in the document itself; the
// document's fonts operation fills it and applies the items after OK.

#include "document/FontDlgItem.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormEditFont : public QDialog {
public:
    explicit TFormEditFont(QWidget* owner = nullptr);
    ~TFormEditFont() override;

    QListWidget* lbFonts;
    QComboBox* cbCharTypeList;
    QLineEdit* FontName;
    QPushButton* btnAdd;
    QCheckBox* ckItalic;
    QCheckBox* ckBold;
    QCheckBox* ckUnderline;
    QLineEdit* PromoCharType;
    QLineEdit* ScalaRef;
    QPushButton* Button1;
    QPushButton* Button2;

    // The item's row, or null.
    static SFontDlgItem* ItemOf(QListWidget* list, int row);
    // Adds a row named `name` carrying `item` (owned by the caller) to the sorted list.
    int AddItem(const QString& name, SFontDlgItem* item);
    // The items the dialog made for added fonts are the caller's to free, as the others.

    // The name typed for a new font, as it would be added.
    static QString CleanName(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LoadSelected();
    void CheckName();
    void AddFont();
    void UpdateSample();
    SFontDlgItem* Selected() const;

    bool m_Busy = false;
};

// Gives the document its fonts dialog and the combo-box refill it needs (once; later calls
// change nothing).
void InstallFontsDialogHooks();
