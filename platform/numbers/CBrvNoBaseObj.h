#pragma once
// Numeric fields bound to a dialog's edit boxes, kept in one chain:
//
//   m_Fields = new CBrvNoBaseObj();                 // the chain head holds no value
//   m_Fields->Add(new CBrvDist(edEst, &m_X, NUM_KIND_EAST));
//   m_Fields->Add(new CBrvAngle(edAngle, &m_Angle));
//   m_Fields->SelectForm(this);
//   m_Fields->Transfer(NUMOBJ_TO_CONTROLS);         // before the dialog is shown
//   ...
//   if (!m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))  // on OK: false when a box does not read
//       ...                                         // (the first such box has the focus)
//   m_Fields->UnselectForm();
//   delete m_Fields;                                // deletes every field of the chain
//
// A box whose text the user did not change gives back the value it was loaded with, bit for
// bit, whatever the text shows (rounded decimals, "---" for the undefined real). A blank box or
// "---" reads as the undefined real (integers refuse it). A box that does not read leaves its
// value unchanged.
//
// While the chain is selected, each user edit of a box calls the field's change handler (edits
// made by the program, such as Transfer, do not).

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

enum NumTransferDirection {
    NUMOBJ_TO_CONTROLS = 0,
    NUMOBJ_FROM_CONTROLS = 1,
};

class CBrvNoBaseObj {
public:
    CBrvNoBaseObj();
    virtual ~CBrvNoBaseObj();
    CBrvNoBaseObj(const CBrvNoBaseObj&) = delete;
    CBrvNoBaseObj& operator=(const CBrvNoBaseObj&) = delete;

    // Appends a field (owned from now on) at the end of the chain and returns it.
    CBrvNoBaseObj* Add(CBrvNoBaseObj* field);
    CBrvNoBaseObj* Next() const { return m_Next; }

    // Binds every field of the chain to the form: user edits call the change handlers.
    bool SelectForm(QWidget* form);
    void UnselectForm();
    QWidget* Form() const { return m_Form; }

    // Every field of the chain, in chain order. From the controls: false when a box did not
    // read; the first such box gets the focus with its text selected.
    bool Transfer(NumTransferDirection direction);
    // This field alone.
    bool TransferField(NumTransferDirection direction);
    // The first field of the chain whose box did not read at the last transfer from the controls.
    CBrvNoBaseObj* FirstRefused() const;

    QLineEdit* Control() const { return m_Control; }
    void SetOnChange(std::function<void(CBrvNoBaseObj&)> handler) { m_OnChange = std::move(handler); }

protected:
    explicit CBrvNoBaseObj(QLineEdit* control);

    // The text of the bound value; remembers what it shows so that an untouched box gives it back.
    virtual QString ShowValue() { return QString(); }
    // Reads a text the user changed into the bound value; false leaves the value unchanged.
    virtual bool ReadText(const QString& text) { return true; }
    // Gives back the value last shown.
    virtual void RestoreShown() {}

private:
    void Bind(QWidget* form);
    void Unbind();

    QPointer<QLineEdit> m_Control;
    CBrvNoBaseObj* m_Next = nullptr;
    QPointer<QWidget> m_Form;
    QMetaObject::Connection m_Connection;
    std::function<void(CBrvNoBaseObj&)> m_OnChange;
    QString m_ShownText;
    bool m_Shown = false;
    bool m_Refused = false;
};
