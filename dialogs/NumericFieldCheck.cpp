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

// The caption of the label bound to the control among the widgets of `within`; empty for none.
QString CaptionWithin(QWidget* within, QLineEdit* control)
{
    for (QLabel* label : within->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&')).trimmed();
    // A form row made of a label widget and its field (alone or in a row layout) sets no buddy.
    for (QFormLayout* form : within->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            auto* text = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
            if (text && ItemHolds(form->itemAt(row, QFormLayout::FieldRole), control))
                return text->text().remove(QLatin1Char('&')).trimmed();
        }
    }
    return QString();
}
} // namespace

QString FieldCaption(QWidget* dialog, QLineEdit* control)
{
    if (!dialog || !control)
        return QString();
    QString caption = CaptionWithin(dialog, control);
    // A page lent to another dialog (the vertex list in the property dialog) shows its field and
    // label there.
    if (caption.isEmpty() && control->window() != dialog)
        caption = CaptionWithin(control->window(), control);
    return caption.isEmpty() ? control->objectName() : caption;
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
    // Over the window the field is seen in (a lent page's dialog is hidden).
    QWidget* shown = control && dialog && control->window() != dialog && !dialog->isVisible() ? control->window() : dialog;
    brvMsgBox(shown, FormatLangString(3102, FieldCaption(dialog, control)), shown ? shown->windowTitle() : QString(),
              MB_OK | MB_ICONERROR);
}
