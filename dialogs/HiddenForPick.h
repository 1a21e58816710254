#pragma once
// Hides a dialog for a pick in the drawing and shows it again afterwards, however the pick ends.

#include <QDialog>

class THiddenForPick {
public:
    explicit THiddenForPick(QDialog* dialog) : m_Dialog(dialog) { m_Dialog->hide(); }
    ~THiddenForPick() { m_Dialog->show(); }
    THiddenForPick(const THiddenForPick&) = delete;
    THiddenForPick& operator=(const THiddenForPick&) = delete;

private:
    QDialog* m_Dialog;
};
