#pragma once
// The modal contour-line options dialog: elevation range, the steps of the ordinary and index
// lines, whether earlier lines of the model are deleted, the look of each kind of line (smoothing,
// pen symbol, layer, colour, sizes), the smallest length and area kept, and whether gaps of a
// point cloud are filled. Bound to a document and its two contour-line styles (Setup); the
// styles are written back only on OK.

#include "document/CDLOptionValues.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CCadManager;
class CDocument;
class CLayer;
class TFrameSelColor;
class TFrameSelPenSymbol;
struct SContourStyle;

class TFormCDLOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormCDLOptions(QWidget* owner);

    void Setup(CDocument* document, SContourStyle* normal, SContourStyle* index);
    // Values into the fields, and back (valid after an accepted dialog).
    void SetValues(const SCDLOptionValues& values);
    const SCDLOptionValues& GetValues() const { return m_Values; }

    // Shows the dialog for the document's styles; true on OK, with the values and styles taken back.
    static bool Ask(QWidget* owner, CDocument* document, SContourStyle* normal, SContourStyle* index,
                    SCDLOptionValues& values);

    void btnLayersNormClick();
    void btnLayersDirClick();
    // Clears the list, fills it with every layer and chooses the layer of that EUID again (none
    // when it is gone).
    void RefillLayerCombo(QComboBox* combo, uint32_t layerEUID);

    QLineEdit* QUOTA_MIN = nullptr;
    QLineEdit* QUOTA_MAX = nullptr;
    QLineEdit* PASSO_N = nullptr;
    QLineEdit* PASSO_D = nullptr;
    QCheckBox* ckDelOldCDL = nullptr;
    QLineEdit* edMinLength = nullptr;
    QLineEdit* edMinArea = nullptr;
    QCheckBox* cbAutoPtCloudFillGaps = nullptr;
    // Ordinary (N) and index (D) lines.
    QComboBox* plSmoothTypeN = nullptr;
    QComboBox* plSmoothTypeD = nullptr;
    QLineEdit* plSmoothLevelN = nullptr;
    QLineEdit* plSmoothLevelD = nullptr;
    TFrameSelPenSymbol* SelPenSymbolN = nullptr;
    TFrameSelPenSymbol* SelPenSymbolD = nullptr;
    QComboBox* cbLayerN = nullptr;
    QComboBox* cbLayerD = nullptr;
    QPushButton* btnLayersNorm = nullptr;
    QPushButton* btnLayersDir = nullptr;
    TFrameSelColor* ColoreNormali = nullptr;
    TFrameSelColor* ColoreDirettrici = nullptr;
    QLineEdit* PenSymSizeN = nullptr;
    QLineEdit* PenSymSizeD = nullptr;
    QLineEdit* LineThickN = nullptr;
    QLineEdit* LineThickD = nullptr;
    QLineEdit* SymLineThickN = nullptr;
    QLineEdit* SymLineThickD = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void accept() override;

private:
    struct SGroup;
    void SetTexts();
    SGroup GroupN() const;
    SGroup GroupD() const;
    void ShowNumbers(const SGroup& g, const SContourStyle& style);
    void ShowStyle(const SGroup& g, const SContourStyle& style);
    void LayersClick(QComboBox* clicked, QComboBox* other);
    CLayer* LayerAt(const QComboBox* combo) const;

    CDocument* m_Document = nullptr;
    CCadManager* m_CadManager = nullptr;
    SContourStyle* m_Normal = nullptr;
    SContourStyle* m_Index = nullptr;
    SCDLOptionValues m_Values;
};
