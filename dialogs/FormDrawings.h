#pragma once
// The drawings dialog: hidden, locked and not printable, for each drawing of a document. The
// flags are collected in records (one per drawing, by EUID) and written to the drawings when the
// user confirms, outside the undo history.

#include <QDialog>
#include <QString>

#include <vector>

class CDocument;
class QCheckBox;
class QListWidget;
class QPushButton;

class TFormDrawings : public QDialog {
    Q_OBJECT
public:
    struct SRecord {
        uint32_t DrawingEuid = 0;
        bool Hidden = false;
        bool Locked = false;
        bool DontPrint = false;
    };

    explicit TFormDrawings(QWidget* owner);

    void AddDrawing(const QString& name, const SRecord& record);
    const std::vector<SRecord>& Records() const { return m_Records; }
    void ChooseItem(int index);

    QListWidget* lbLista = nullptr;
    QCheckBox* ckHidden = nullptr;
    QCheckBox* ckLocked = nullptr;
    QCheckBox* ckDontPrint = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowRecord();
    void WriteRecord();

    std::vector<SRecord> m_Records;
    static bool s_Busy;
};

// The command: the dialog for the document's drawings; on OK the flags are written in one
// locked update and every view is redrawn. True when confirmed.
bool EditDrawings(CDocument* document, QWidget* owner);
