#include "dialogs/NumericFieldCheck.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/ui/MessageBox.h"

#include <QLabel>
#include <QLineEdit>

QString FieldCaption(QWidget* dialog, QLineEdit* control)
{
    if (!dialog || !control)
        return QString();
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&')).trimmed();
    return control->objectName();
}

bool ReadNumericFieldsOrComplain(CBrvNoBaseObj& chain, QWidget* dialog)
{
    if (chain.Transfer(NUMOBJ_FROM_CONTROLS))
        return true;
    CBrvNoBaseObj* refused = chain.FirstRefused();
    const QString name = refused ? FieldCaption(dialog, refused->Control()) : QString();
    brvMsgBox(dialog, FormatLangString(3102, name), dialog ? dialog->windowTitle() : QString(),
              MB_OK | MB_ICONERROR);
    return false;
}
