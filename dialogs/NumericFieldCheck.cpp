#include "dialogs/NumericFieldCheck.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/ui/MessageBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Whether the item is the widget or a layout holding it at any depth.
bool ItemHolds(QLayoutItem* item, QWidget* w)
{
    if (!item)
        return false;
    if (item->widget() == w)
        return true;
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (ItemHolds(layout->itemAt(i), w))
                return true;
    return false;
}
} // namespace

QString FieldCaption(QWidget* dialog, QLineEdit* control)
{
    if (!dialog || !control)
        return QString();
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&')).trimmed();
    // A form row made of a label widget and its field (alone or in a row layout) sets no buddy.
    for (QFormLayout* form : dialog->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            auto* text = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (text && ItemHolds(form->itemAt(row, QFormLayout::FieldRole), control))
                return text->text().remove(QLatin1Char('&')).trimmed();
        }
    }
    return control->objectName();
}

bool ReadNumericFieldsOrComplain(CBrvNoBaseObj& chain, QWidget* dialog, const std::function<void(QLineEdit*)>& reveal)
{
    if (chain.Transfer(NUMOBJ_FROM_CONTROLS))
        return true;
    CBrvNoBaseObj* refused = chain.FirstRefused();
    if (refused && refused->Control() && reveal)
        reveal(refused->Control());
    RefuseField(dialog, refused ? refused->Control() : nullptr);
    return false;
}

void RefuseField(QWidget* dialog, QLineEdit* control)
{
    if (control) {
        control->setFocus();
        control->selectAll();
    }
    brvMsgBox(dialog, FormatLangString(3102, FieldCaption(dialog, control)), dialog ? dialog->windowTitle() : QString(),
              MB_OK | MB_ICONERROR);
}
