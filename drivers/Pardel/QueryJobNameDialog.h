#pragma once
// The job name dialog of the Pardel upload: the name of the job to create on the instrument and,
// for the instruments with two memories, the memory (A or B) to create it in.
//
// The memory text is the protocol's "A:\" or "B:\" whatever the radio buttons' captions say, so
// a translation never changes the command. A name holding '/' or a control character would split
// or end the command that carries it: OK stays disabled for it.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TQueryJobNameDialog : public QDialog {
    Q_OBJECT
public:
    // memory: null when no memory is to be chosen.
    TQueryJobNameDialog(QWidget* owner, const QString* memory, const QString& jobName);

    // OK: the name trimmed and, when a memory was given, "A:\" or "B:\".
    QString JobName() const { return m_jobName; }
    QString Memory() const { return m_memory; }

    // Whether a trimmed name can go into a command.
    static bool IsUsableName(const QString& name);

    // The whole question: the host's answer (kind "TQueryJobNameDialog"; "NAME" or "NAME|B"
    // for memory B; "<cancel>" cancels) when it has one, else the dialog shown; with neither a
    // display nor an answer it counts as cancelled. name and memory change only on OK.
    static bool Ask(QWidget* owner, QString& jobName, QString* memory);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOkButton();
    void btnOKClick();

    bool m_hasMemory;
    QString m_memoryIn;
    QString m_jobName;
    QString m_memory;
    QWidget* pnlMemory;
    QLabel* lblJobName;
    QLabel* lblMemory;
    QLineEdit* edJobName;
    QRadioButton* rbMemA;
    QRadioButton* rbMemB;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
