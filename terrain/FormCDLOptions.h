#pragma once
// The modal contour-line options dialog: elevation range, the steps of the ordinary and index
// lines, whether earlier lines of the model are deleted, the smallest length and area kept, and
// whether gaps of a point cloud are filled. Bound to a document and its two contour-line styles
// (Setup); the styles' own frames come with the contour-line styles dialog.

#include "document/CDLOptionValues.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class CDocument;
struct SContourStyle;

class TFormCDLOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormCDLOptions(QWidget* owner);

    void Setup(CDocument* document, SContourStyle* normal, SContourStyle* index);
    // Values into the fields, and back (valid after an accepted dialog).
    void SetValues(const SCDLOptionValues& values);
    const SCDLOptionValues& GetValues() const { return m_Values; }

    // Shows the dialog for the document's styles; true on "Conferma", with the values taken back.
    static bool Ask(QWidget* owner, CDocument* document, SContourStyle* normal, SContourStyle* index,
                    SCDLOptionValues& values);

    QLineEdit* edMinElevation = nullptr;
    QLineEdit* edMaxElevation = nullptr;
    QLineEdit* edStep = nullptr;
    QLineEdit* edIndexStep = nullptr;
    QCheckBox* cbDeleteOld = nullptr;
    QLineEdit* edMinLength = nullptr;
    QLineEdit* edMinArea = nullptr;
    QCheckBox* cbAutoPtCloudFillGaps = nullptr;
    QPushButton* btnConferma = nullptr;
    QPushButton* btnAnnulla = nullptr;

public slots:
    void accept() override;

private:
    CDocument* m_Document = nullptr;
    SContourStyle* m_Normal = nullptr;
    SContourStyle* m_Index = nullptr;
    SCDLOptionValues m_Values;
};
