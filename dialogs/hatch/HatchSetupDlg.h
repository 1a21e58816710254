#pragma once
// "Applicazione retino/tratteggio": the hatch pattern chooser. The registry's patterns by
// category, each drawn with a preview at a readable scale, and on a second page the fill mode.
// The choice is remembered while the program runs and the next opening starts from it.

#include "platform/cadengine/HatchRegistry.h"

#include <QDialog>
#include <QPolygonF>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

struct THatchSetupChoice {
    HHATCHPATTERN Pattern = nullptr;
    int FillMode = 0;
    bool Compact = false;
};

class THatchSetupDlg : public QDialog {
    Q_OBJECT
public:
    THatchSetupDlg(QWidget* owner, bool showFillModes);
    ~THatchSetupDlg() override;

    // The one remembered choice of the program.
    static THatchSetupChoice& Choice();

    // Refills the pattern list from the selected category (sorted, "SOLID" on top of category 1).
    void CategoryComboBoxClick();
    void CompactViewCBClick();
    // Stores the choice and closes; beeps and stays open without a pattern or a fill mode.
    void btnOkClick();
    void btnCancelClick();
    // Draws the selected pattern over three overlapping squares with the pressed fill mode.
    void btnPreviewClick();
    // The sample the preview fills, in preview pixels.
    static std::vector<QPolygonF> PreviewSample();
    // The pattern of a list item (null outside the list).
    HHATCHPATTERN ItemPattern(int row) const;

    QTabWidget* PageControl;
    QWidget* tsHatches;
    QWidget* tsFillModes;
    QComboBox* CategoryComboBox;
    QListWidget* HatchesListBox;
    QCheckBox* CompactViewCB;
    QToolButton* ModeButtons[6];
    QLabel* ModeLabels[12];
    QPushButton* btnPreview;
    QLabel* imgPreview;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    IHatchRegistry* Registry() const { return m_Registry.get(); }

private:
    void FormCreate();
    void ApplyCompact(bool compact);

    THatchRegistryRef m_Registry;
    bool m_CategorySuspended = false;
    class TPatternDelegate* m_Delegate = nullptr;
};
