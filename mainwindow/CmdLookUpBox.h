#pragma once
// The command look-up box of the quick access bar: the user types part of a command's caption,
// the drop-down list shows every matching command of the main window with its icon and
// shortcut, and Enter or "Avvia comando" runs the chosen one.

#include "CmdExecutors/CommandMainForm.h"

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QComboBox;
class QToolBar;

class TCmdLookUpBox : public QObject {
    Q_OBJECT
public:
    // Adds the box and its button to the bar.
    TCmdLookUpBox(TCommandMainForm* mainForm, QToolBar* bar);
    // The box of a main window; null when it has none.
    static TCmdLookUpBox* Of(QObject* mainForm);

    QComboBox* Combo() const { return cmdLookUpCombo; }
    QAction* ExecButton() const { return dxBarButtonExecCmd; }
    QString Placeholder() const;
    // The box has the keyboard focus (or its list is open) and is active.
    bool IsActiveWithFocus() const;

    void cmdLookUpComboEnter();
    void cmdLookUpComboExit();
    void cmdLookUpComboCurChange();
    void dxBarButtonExecCmdClick();
    // Escape: empties the box and closes its list.
    void ClearAndClose();
    // The language texts (caption, hint, placeholder).
    void ApplyLanguageTexts();
    // The entries in the order the list shows them for the typed text: a caption equal to it
    // first, then those that start with it, then the rest; alphabetical within each.
    static std::vector<TCommandMainForm::TCommandListEntry>
    RankedByMatch(std::vector<TCommandMainForm::TCommandListEntry> entries, const QString& typed);
    // What the list adds to a caption that two commands share: the command's hint when it says
    // more than the caption, else the title of the menu holding it; empty when neither does.
    static QString Qualifier(const QAction* action, const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(const QString& filter);

    TCommandMainForm* m_MainForm;
    QComboBox* cmdLookUpCombo;
    QAction* dxBarButtonExecCmd;
    bool m_filling = false;
};
