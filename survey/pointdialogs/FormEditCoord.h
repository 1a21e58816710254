#pragma once
// The small tool windows in which the user types a point's coordinates, or a distance with an
// elevation, while drawing: the document binds the values to the boxes and reads them back.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormEditCoord : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditCoord(QWidget* owner = nullptr);

    QLineEdit* CoordX = nullptr;
    QLineEdit* CoordY = nullptr;
    QLineEdit* CoordZ = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

class TFormDistance : public QDialog {
    Q_OBJECT
public:
    explicit TFormDistance(QWidget* owner = nullptr);

    QLineEdit* Distance = nullptr;
    QLineEdit* CoordZ = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

// Fills the document's question hooks (DocumentAsk.h) with the program's dialogs.
void InstallDocumentAskDialogs();
