#pragma once
// The find dialog: words looked for in the codes, comments and text contents of a drawing's
// entities, one match at a time. The entity found last is kept by its EUID, so one deleted
// between two searches is never reached.

#include <QDialog>
#include <QString>
#include <QStringList>

class CCadManager;
class CCadEntity;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormFindEntity : public QDialog {
    Q_OBJECT
public:
    explicit TFormFindEntity(QWidget* owner);

    void SetCadManager(CCadManager* manager);
    // The entity found last; null before a search, after one that failed, or when it is gone.
    CCadEntity* Found() const;
    QString ResultText() const;

    // The words of a text: blanks part them, double quotes hold a phrase together.
    static QStringList SplitWords(const QString& text);
    // Whether a text matches the words (rules of the options).
    static bool Matches(const QString& text, const QStringList& words, bool caseInsensitive, bool wholeWords,
                        bool allWords);

    void FindFirst(); // "Trova"
    void FindNext();  // "Successivo"
    void SelectFound();
    void ShowFound();

    QLineEdit* TextToFind = nullptr;
    QListWidget* lbScope = nullptr;
    QListWidget* lbField = nullptr;
    QCheckBox* cbCaseInsensitive = nullptr;
    QCheckBox* cbWWOnly = nullptr;
    QCheckBox* cbWAnd = nullptr;
    QLineEdit* ResultTextEdit = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnSel = nullptr;
    QPushButton* btnShow = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Finds from an entity (null: from the start of the scope); true when something matched.
    bool Find(CCadEntity* from, CCadEntity*& found, QString& text) const;
    CCadEntity* First(int scope) const;
    CCadEntity* Next(int scope, const CCadEntity* e) const;
    void UpdateButtons();
    void UpdateDefault(bool inText);

    CCadManager* m_Manager = nullptr;
    uint32_t m_FoundEuid = 0;
};

// The command: the dialog for the document's CAD manager, modal.
class CDocument;
void ShowFindDialog(CDocument* document, QWidget* owner);
