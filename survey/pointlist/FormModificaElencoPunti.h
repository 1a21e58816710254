#pragma once
// "Personalizza elenco punti": which of the point list's columns are shown and in which order.
// It works on the caller's header table directly: the list box is its state, each row standing
// for one entry; OK writes positions and visibility back, Cancel leaves the table alone.

#include <QDialog>

class QListWidget;
class QLabel;
class QPushButton;
class QToolButton;
struct SPtListHeader;

class TFormModificaElencoPunti : public QDialog {
    Q_OBJECT
public:
    TFormModificaElencoPunti(QWidget* owner, SPtListHeader* entries, int count);

    void MoveUp();
    void MoveDown();
    void UpdateButtons();
    void accept() override;

    QListWidget* ckLIST = nullptr;
    QToolButton* sbUP = nullptr;
    QToolButton* sbDOWN = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SPtListHeader* m_Entries;
    int m_Count;
};
