#pragma once
// The keyboard map dialog: the user picks a command from the filtered command list and gives it
// one of a fixed list of shortcuts; OK saves the map and applies it at once.

#include "mainwindow/KeyMap.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TCommandMainForm;

class TKeyMapDialog : public QDialog {
    Q_OBJECT
public:
    // The map comes from the file, or from the commands' shortcuts when there is none.
    TKeyMapDialog(TCommandMainForm* mainForm, const QString& path);

    // The 134 shortcut choices (0 first: none).
    static const std::vector<TShortCut>& ShortcutChoices();
    const TKeyMap& Map() const { return m_map; }
    // The commands now listed that have a shortcut, as the print lists them.
    QStringList PrintLines() const;

    QLineEdit* edFilter = nullptr;
    QListWidget* lbCmds = nullptr;
    QLabel* lblShortCut = nullptr;
    QComboBox* cbShortCuts = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnPrint = nullptr;

private:
    void FillCommands();
    void UpdateEnabling();
    void lbCmdsClick();
    void cbShortCutsChange();
    void btnOkClick();
    void btnPrintClick();
    QString SelectedName() const;

    TCommandMainForm* m_MainForm;
    QString m_path;
    TKeyMap m_map;
    bool m_filling = false;
};
