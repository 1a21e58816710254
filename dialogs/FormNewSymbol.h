#pragma once
// "Nuovo simbolo": the name and kind of a symbol the document makes from the selection. OK is
// enabled only while the name keeps something once cleaned.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormNewSymbol : public QDialog {
    Q_OBJECT
public:
    explicit TFormNewSymbol(QWidget* owner = nullptr);

    // The name as the symbol gets it: letters, digits, "_" and ".", at most 99 characters.
    static QString CleanName(const QString& name);
    // The dialog with the name and the point kind preset; on OK the name typed and the kind
    // (0 point, 1 line, 2 fill).
    static bool Ask(QString& name, int& kind);
    // Puts the dialog behind the document's question.
    static void Install();

    QLineEdit* SymName = nullptr;
    QRadioButton *rbPoint = nullptr, *rbLine = nullptr, *rbBrush = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();
};
