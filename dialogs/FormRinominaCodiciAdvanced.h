#pragma once
// "Rinomina codici": new codes for the selected entities in one undo step: renumbering from a
// first code, a prefix and a postfix, and duplicate numbers where a new code meets the code of an
// entity that keeps its own.

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CDocument;

struct SRinominaCodiciOptions {
    bool addPrefix = false;
    QString prefix;
    bool addPostfix = false;
    QString postfix;
    bool renumber = true;
    QString firstCode = QStringLiteral("100");
};

// The settings the dialog opens with; kept for the run of the program.
SRinominaCodiciOptions& RinominaCodiciOptions();

// The message id of the first rule the options break (texts trimmed), 0 when they are valid.
int ValidateRinominaCodici(const SRinominaCodiciOptions& options);

// Renames the selected entities of the document with validated options, as one undo step.
// Gives the (old, new) codes in table order; false (nothing changed) with the message id when no
// free code could be found or the user stopped it. From this many selected entities the work
// shows the document's progress, which can stop it before anything is changed.
constexpr int kRinominaProgressFrom = 10000;
struct SCodeRenaming {
    std::vector<std::pair<QString, QString>> renamed;
    int errorId = 0;
};
bool RinominaCodici(CDocument* document, const SRinominaCodiciOptions& options, SCodeRenaming& result);

class TFormRinominaCodiciAdvanced : public QDialog {
    Q_OBJECT
public:
    TFormRinominaCodiciAdvanced(QWidget* owner, CDocument* document);

    void btnOkClick();

    QCheckBox* cbAddPrefix = nullptr;
    QLineEdit* edPrefix = nullptr;
    QLabel* lblPrefix = nullptr;
    QCheckBox* cbAddPostfix = nullptr;
    QLineEdit* edPostfix = nullptr;
    QLabel* lblPostfix = nullptr;
    QCheckBox* cbRenumber = nullptr;
    QLineEdit* edFirstCode = nullptr;
    QLabel* lblFirstCode = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void UpdateEnabled();
    SRinominaCodiciOptions ReadControls() const;

    CDocument* m_Document;
    SRinominaCodiciOptions m_Options;
};
