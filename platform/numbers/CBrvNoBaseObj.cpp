/*
 * Moves values between a linked chain of fields and their edit boxes. Chain calls walk forward
 * from the field they are called on, so calling them on the head covers the whole chain. A derived
 * field supplies the conversion through ShowValue, ReadText and RestoreShown, and a box counts as
 * untouched only after its value has been shown.
 */
#include "platform/numbers/CBrvNoBaseObj.h"

#include <QLineEdit>
#include <QObject>

CBrvNoBaseObj::CBrvNoBaseObj() = default;

CBrvNoBaseObj::CBrvNoBaseObj(QLineEdit* control) : m_Control(control) {}

CBrvNoBaseObj::~CBrvNoBaseObj()
{
    // Disconnects while the links are intact; the connected handlers capture their field's
    // address.
    UnselectForm();
    // the chain is deleted iteratively: a long chain must not recurse once per field
    CBrvNoBaseObj* next = m_Next;
    m_Next = nullptr;
    while (next) {
        CBrvNoBaseObj* after = next->m_Next;
        // With its link cut, the deleted field's own destructor finds no successors to delete.
        next->m_Next = nullptr;
        delete next;
        next = after;
    }
}

CBrvNoBaseObj* CBrvNoBaseObj::Add(CBrvNoBaseObj* field)
{
    if (!field || field == this)
        return field;
    CBrvNoBaseObj* last = this;
    while (last->m_Next)
        last = last->m_Next;
    last->m_Next = field;
    if (m_Form) // a field added to a selected chain follows the chain
        field->Bind(m_Form);
    return field;
}

void CBrvNoBaseObj::Bind(QWidget* form)
{
    // Dropping the old connection first keeps a second SelectForm from calling the handler twice
    // per edit.
    Unbind();
    m_Form = form;
    if (m_Control && form)
        m_Connection = QObject::connect(m_Control, &QLineEdit::textEdited, form, [this](const QString&) {
            if (m_OnChange)
                m_OnChange(*this);
        });
}

void CBrvNoBaseObj::Unbind()
{
    // Only this field's own connection: the form's handlers on the same edit stay.
    QObject::disconnect(m_Connection);
    m_Connection = {};
    m_Form = nullptr;
}

bool CBrvNoBaseObj::SelectForm(QWidget* form)
{
    for (CBrvNoBaseObj* f = this; f; f = f->m_Next)
        f->Bind(form);
    return form != nullptr;
}

void CBrvNoBaseObj::UnselectForm()
{
    for (CBrvNoBaseObj* f = this; f; f = f->m_Next)
        f->Unbind();
}

bool CBrvNoBaseObj::Transfer(NumTransferDirection direction)
{
    bool all = true;
    CBrvNoBaseObj* first = nullptr;
    // A refusal does not stop the loop: later boxes are still read and their values stored, even
    // when the result is false.
    for (CBrvNoBaseObj* f = this; f; f = f->m_Next)
        if (!f->TransferField(direction)) {
            all = false;
            if (!first)
                first = f;
        }
    if (first && first->m_Control) {
        first->m_Control->setFocus();
        first->m_Control->selectAll();
    }
    return all;
}

bool CBrvNoBaseObj::TransferField(NumTransferDirection direction)
{
    m_Refused = false;
    if (!m_Control)
        return true;
    if (direction == NUMOBJ_TO_CONTROLS) {
        m_ShownText = ShowValue();
        m_Shown = true;
        m_Control->setText(m_ShownText);
        m_Control->setModified(false);
        return true;
    }
    const QString text = m_Control->text();
    // If 1.23456 was shown as 1.235 and the text still matches, 1.23456 comes back. Without
    // m_Shown, a blank box never loaded would match the empty m_ShownText.
    if (m_Shown && text == m_ShownText) {
        RestoreShown();
        return true;
    }
    if (!ReadText(text)) {
        m_Refused = true;
        return false;
    }
    return true;
}

CBrvNoBaseObj* CBrvNoBaseObj::FirstRefused() const
{
    for (const CBrvNoBaseObj* f = this; f; f = f->m_Next)
        if (f->m_Refused)
            return const_cast<CBrvNoBaseObj*>(f);
    return nullptr;
}
