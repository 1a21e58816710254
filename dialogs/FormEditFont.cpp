/*
 * Edits the fonts of a document through item pointers kept on the rows of a sorted list.
 * LoadSelected fills the controls from the current row's item, and each control's handler writes
 * its value straight back, so an edit is in the item at once and Cancel does not take it out
 * again. The m_Busy flag is shared by those handlers and by the code that fills the controls, so
 * that a value set by code is not taken for a user's edit. The hooks at the end hand rows in, run
 * the dialog and hand the rows back with its result.
 */
#include "dialogs/FormEditFont.h"

#include "app/core/LangSupport.h"
#include "document/DocumentHooks.h"
#include "platform/numbers/NumConvert.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// An empty string from the language table gives way to the built-in text, so no label or button is
// left blank.
QString Lang(int id, const char16_t* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf16(fallback) : t;
}

// Marks a handler as running so the others it triggers do nothing.
struct TBusy {
    // The old value is read before the flag is raised. A guard that ends inside another one
    // therefore puts back true, and the outer one stays in force.
    explicit TBusy(bool& flag) : m_Flag(flag), m_Was(flag) { flag = true; }
    ~TBusy() { m_Flag = m_Was; }
    bool& m_Flag;
    bool m_Was;
};
} // namespace

TFormEditFont::TFormEditFont(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormEditFont"));
    setWindowTitle(Lang(51000, u"Font"));
    lbFonts = new QListWidget(this);
    lbFonts->setObjectName(QStringLiteral("lbFonts"));
    // Rows are placed by name, so a row number taken before an insertion may point to another font
    // after it.
    lbFonts->setSortingEnabled(true);
    FontName = new QLineEdit(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    // The same limit as in CleanName, so a typed name is not cut there.
    FontName->setMaxLength(99);
    btnAdd = new QPushButton(Lang(51001, u"Aggiungi"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setEnabled(false);
    cbCharTypeList = new QComboBox(this);
    cbCharTypeList->setObjectName(QStringLiteral("cbCharTypeList"));
    cbCharTypeList->setEditable(true);
    ckBold = new QCheckBox(Lang(51004, u"Grassetto"), this);
    ckBold->setObjectName(QStringLiteral("ckBold"));
    ckItalic = new QCheckBox(Lang(51005, u"Corsivo"), this);
    ckItalic->setObjectName(QStringLiteral("ckItalic"));
    ckUnderline = new QCheckBox(Lang(51006, u"Sottolineato"), this);
    ckUnderline->setObjectName(QStringLiteral("ckUnderline"));
    PromoCharType = new QLineEdit(Lang(51012, u"AaBbCc 0123"), this);
    PromoCharType->setObjectName(QStringLiteral("PromoCharType"));
    ScalaRef = new QLineEdit(this);
    ScalaRef->setObjectName(QStringLiteral("ScalaRef"));
    Button1 = new QPushButton(Lang(51002, u"OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Lang(51003, u"Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* addRow = new QHBoxLayout;
    addRow->addWidget(new QLabel(Lang(51007, u"Nome"), this));
    addRow->addWidget(FontName, 1);
    addRow->addWidget(btnAdd);
    auto* params = new QGroupBox(Lang(51011, u"Parametri del font"), this);
    auto* form = new QFormLayout(params);
    form->addRow(Lang(51008, u"Tipo carattere"), cbCharTypeList);
    auto* styles = new QHBoxLayout;
    styles->addWidget(ckBold);
    styles->addWidget(ckItalic);
    styles->addWidget(ckUnderline);
    form->addRow(styles);
    form->addRow(Lang(51009, u"Esempio"), PromoCharType);
    form->addRow(Lang(51010, u"Scala di riferimento"), ScalaRef);
    auto* middle = new QHBoxLayout;
    middle->addWidget(lbFonts, 1);
    middle->addWidget(params, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(addRow);
    main->addLayout(middle, 1);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Code that moves the current row under m_Busy has to call LoadSelected itself afterwards, as
    // showEvent and AddFont do.
    connect(lbFonts, &QListWidget::currentRowChanged, this, [this] {
        if (!m_Busy)
            LoadSelected();
    });
    // textChanged also fires when LoadSelected sets the field, and CheckName runs even while
    // m_Busy is set. Selecting a font thus disables the Add button, since its name is already
    // listed.
    connect(FontName, &QLineEdit::textChanged, this, [this] { CheckName(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (!m_Busy)
            AddFont();
    });
    // The box is editable, so this runs for typed text as well as for a chosen family, and the
    // item's face follows every keystroke.
    connect(cbCharTypeList, &QComboBox::currentTextChanged, this, [this](const QString& face) {
        if (m_Busy)
            return;
        TBusy busy(m_Busy);
        UpdateSample();
        if (SFontDlgItem* it = Selected())
            it->Face = face;
    });
    // clicked comes from the user and not from setChecked, so loading a font does not get here.
    // All three flags are written, whichever box was clicked.
    for (QCheckBox* box : {ckBold, ckItalic, ckUnderline})
        connect(box, &QCheckBox::clicked, this, [this] {
            if (m_Busy)
                return;
            TBusy busy(m_Busy);
            UpdateSample();
            if (SFontDlgItem* it = Selected()) {
                it->Bold = ckBold->isChecked();
                it->Italic = ckItalic->isChecked();
                it->Underline = ckUnderline->isChecked();
            }
        });
    connect(ScalaRef, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_Busy)
            return;
        TBusy busy(m_Busy);
        if (SFontDlgItem* it = Selected()) {
            bool ok = false;
            const double v = text.trimmed().toDouble(&ok);
            // Text that does not read as a number, such as an empty field or a lone minus sign,
            // stores 0.
            it->Scale = ok ? v : 0.0;
        }
    });
}

TFormEditFont::~TFormEditFont() = default;

SFontDlgItem* TFormEditFont::ItemOf(QListWidget* list, int row)
{
    // currentRow is -1 when nothing is selected; item(-1) is null, and so is the result. Callers
    // of Selected must test for it.
    QListWidgetItem* it = list ? list->item(row) : nullptr;
    return it ? static_cast<SFontDlgItem*>(it->data(Qt::UserRole).value<void*>()) : nullptr;
}

int TFormEditFont::AddItem(const QString& name, SFontDlgItem* item)
{
    auto* it = new QListWidgetItem(name);
    // The row carries a bare pointer and does not own the item. It is stored as void* and has to
    // be read back as void*, as ItemOf does, or the variant yields null.
    it->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(item)));
    const bool was = m_Busy;
    m_Busy = true;
    lbFonts->addItem(it);
    m_Busy = was;
    // The row is asked for after the insertion because sorting decides it: "Arial" added to
    // "Courier" and "Times" lands in row 0.
    return lbFonts->row(it);
}

QString TFormEditFont::CleanName(const QString& text)
{
    // Letters, digits, spaces and "_." are kept; the rest goes.
    QString out;
    // "My-Font (2)" becomes "MyFont 2": the hyphen and the brackets are dropped, the inner space
    // stays.
    for (QChar c : text) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'_' || c == u'.')
            out += c;
    }
    // Trimming comes after the filter, because a dropped character can leave a space at the edge:
    // "- Arial" gives " Arial", then "Arial".
    return out.trimmed().left(99);
}

SFontDlgItem* TFormEditFont::Selected() const
{
    return ItemOf(lbFonts, lbFonts->currentRow());
}

void TFormEditFont::showEvent(QShowEvent* e)
{
    // A row chosen before the dialog is shown is kept; the first row is taken only when there is
    // none.
    if (lbFonts->currentRow() < 0 && lbFonts->count() > 0) {
        const bool was = m_Busy;
        m_Busy = true;
        lbFonts->setCurrentRow(0);
        m_Busy = was;
    }
    LoadSelected();
    CheckName();
    QDialog::showEvent(e);
}

// The sample is built from the controls and not from the item, so it also works with no font
// selected.
void TFormEditFont::UpdateSample()
{
    QFont f(cbCharTypeList->currentText());
    f.setBold(ckBold->isChecked());
    f.setItalic(ckItalic->isChecked());
    f.setUnderline(ckUnderline->isChecked());
    PromoCharType->setFont(f);
}

void TFormEditFont::LoadSelected()
{
    // Setting the typeface box emits currentTextChanged; without the guard its handler would write
    // to the item while the other controls still show the previous font.
    TBusy busy(m_Busy);
    SFontDlgItem* it = Selected();
    // With no row selected the font's controls are emptied, but the name field is left alone so
    // that a name being typed survives.
    if (!it) {
        cbCharTypeList->setCurrentText(QString());
        ScalaRef->clear();
        ckBold->setChecked(false);
        ckItalic->setChecked(false);
        ckUnderline->setChecked(false);
        return;
    }
    cbCharTypeList->setCurrentText(it->Face);
    ckItalic->setChecked(it->Italic);
    ckBold->setChecked(it->Bold);
    ckUnderline->setChecked(it->Underline);
    char buf[64];
    ScalaRef->setText(QString::fromLatin1(_Double2Str(it->Scale, buf, int(sizeof buf), -100)));
    FontName->setText(lbFonts->currentItem()->text());
    UpdateSample();
}

void TFormEditFont::CheckName()
{
    const QString name = CleanName(FontName->text());
    bool free = !name.isEmpty();
    // The loop ends at the first name that matches without regard to case: with "Arial" listed,
    // "arial" is not free.
    for (int i = 0; free && i < lbFonts->count(); ++i)
        free = lbFonts->item(i)->text().compare(name, Qt::CaseInsensitive) != 0;
    btnAdd->setEnabled(free);
}

void TFormEditFont::AddFont()
{
    const QString name = CleanName(FontName->text());
    if (name.isEmpty())
        return;
    // The new font starts with the values on screen, so it is in effect a copy of the selected
    // one. The dialog does not delete it; whoever receives the rows has to.
    auto* item = new SFontDlgItem;
    item->Face = cbCharTypeList->currentText();
    item->Italic = ckItalic->isChecked();
    item->Bold = ckBold->isChecked();
    item->Underline = ckUnderline->isChecked();
    const std::u16string scale = ScalaRef->text().toStdU16String();
    item->Scale = _Str2DoubleW(scale.c_str(), -100);
    const int row = AddItem(name, item);
    {
        // The guard ends before LoadSelected, which is then called once by hand for the new row.
        TBusy busy(m_Busy);
        lbFonts->setCurrentRow(row);
    }
    LoadSelected();
    CheckName(); // the name field may have kept its text
}

// Each hook is set only while empty, so one already installed by other code stays.
void InstallFontsDialogHooks()
{
    TDocumentHooks& hooks = DocumentHooks();
    if (!hooks.RunFontsDialog)
        hooks.RunFontsDialog = [](std::vector<std::pair<QString, SFontDlgItem*>>& rows, int& index) {
            TFormEditFont dlg(QApplication::activeWindow());
            dlg.cbCharTypeList->addItems(QFontDatabase::families());
            for (const auto& [name, item] : rows)
                dlg.AddItem(name, item);
            // The index counts in the sorted list, so it can be applied only after all the rows
            // are in.
            dlg.lbFonts->setCurrentRow(index);
            const bool ok = dlg.exec() == QDialog::Accepted;
            // The rows are rebuilt even after Cancel: fonts added in the dialog exist only as
            // pointers on its rows, and the caller needs them to free them. They come back in the
            // list's order, which is what index refers to.
            rows.clear();
            for (int i = 0; i < dlg.lbFonts->count(); ++i)
                rows.emplace_back(dlg.lbFonts->item(i)->text(), TFormEditFont::ItemOf(dlg.lbFonts, i));
            if (ok)
                index = dlg.lbFonts->currentRow();
            return ok;
        };
    if (!hooks.ComboItemIndex)
        hooks.ComboItemIndex = [](QObject* combo) {
            auto* box = qobject_cast<QComboBox*>(combo);
            return box ? box->currentIndex() : 0;
        };
    if (!hooks.RefillCombo)
        hooks.RefillCombo = [](QObject* combo, const std::vector<std::pair<QString, void*>>& items, int index) {
            auto* box = qobject_cast<QComboBox*>(combo);
            if (!box)
                return;
            auto sorted = items;
            // The order of the dialog's sorted list.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Clearing and filling would otherwise emit index changes, and the box's handlers
            // would take them for a choice.
            const QSignalBlocker block(box);
            box->clear();
            for (const auto& [name, object] : sorted)
                box->addItem(name, QVariant::fromValue(object));
            // The index counts in the sorted order. With three items an index of 3 is past the end
            // and leaves nothing selected.
            box->setCurrentIndex(index < box->count() ? index : -1);
        };
}
