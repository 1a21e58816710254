#pragma once
// The open-file dialog of the import: it gives back the chosen file and the chosen filter, which
// tells the caller which document driver the user picked.

#include <QString>

class QWidget;

class TMCOpenDialog {
public:
    explicit TMCOpenDialog(QWidget* owner) : m_owner(owner) {}
    // True when a file was chosen; FileName and FilterIndex then say which.
    bool Execute();

    QString Title;       // empty: the system's title
    QString Filter;      // "text|patterns|..."
    int FilterIndex = 0; // 1-based; 0 opens on the first filter
    QString InitialDir;
    QString DefaultExt; // without the dot
    QString FileName;   // the initial name, then the chosen file

private:
    QWidget* m_owner;
};
