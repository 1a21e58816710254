#pragma once
// The entity property dialog: the properties that all selected entities of one document share,
// on tabbed pages by entity kind, with the hatch dialog embedded as a page. Confirming writes only
// what differs from the loaded values, one property command per entity, and the whole
// confirmation (embedded pages included) is one undo step.

#include "dialogs/entityprops/PropertyDlgData.h"

#include <QDialog>

#include <forward_list>
#include <functional>
#include <memory>

class CAttributesDB;
class CBrvNoBaseObj;
class CCadEntity;
class CCadManager;
class CDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TCommandPerformerGroup;
class TFrameSelBrushSymbol;
class TFrameSelColor;
class TFrameSelPenSymbol;
class TFrameSelPointSymbol;
class THatchEntityEditDlg;
class TFormEditPLineVertex;
class TDlgEditEntityAttributes;
class TDlgEditEntityImages;
struct gcENTITYATTRIBUTE;

struct TFormPropertyParams {
    CDocument* Document = nullptr;
    CCadManager* Manager = nullptr;
};

// Opens the dialog on the document's selection, modally; nothing without a document or CAD
// manager. Always 0.
int ShowEntityProperties(QWidget* owner, CDocument* document);

class TFormProperty : public QDialog {
    Q_OBJECT
public:
    TFormProperty(QWidget* owner, const TFormPropertyParams& params);
    ~TFormProperty() override;

    // Tells the host how the dialog ran (tests and the bench replace it). Default: exec.
    using TRunner = std::function<void(TFormProperty&)>;
    static TRunner& Runner();

    void LoadFromSelection();
    void ApplyTexts();
    using TOkCheck = bool (*)(void*);
    void AddOkCheck(TOkCheck check, void* data);
    void AddInfoLine(const QString& title, const QString& value);
    bool ConfirmOk();
    bool CancelEdit();
    void EndEdit(bool apply);
    void SelBrushSymbolcbSelBrushSymbolChange();

    void plHoleClick();
    void plPerimeterClick();
    void plConstraintClick();
    void prePuntoIsolatoAttivaClick();
    void prePuntoUtenteAttivaClick();
    void ttBtnWizardClick();

    const SPropertyDlgData& Data() const { return m_Data; }
    int InfoLineCount() const { return m_InfoCount; }
    THatchEntityEditDlg* HatchPage() const { return m_Hatch.get(); }
    TFormEditPLineVertex* VertexPage() const { return m_Vertex.get(); }
    TDlgEditEntityAttributes* AttributesPage() const { return m_Attributes.get(); }
    TDlgEditEntityImages* ImagesPage() const { return m_Images.get(); }

    // Pages.
    QTabWidget* PageControlProperty;
    QWidget *TSGlobal, *TSPoint, *TSTopografia, *TSPLine, *TSPlineVertices, *TSArc, *TSText, *TSImmagine,
        *TSReference, *TSHatch, *TSInfo, *TSAttributes, *TSEntityImages;
    QPushButton *btnOk, *btnCancel, *BrvButton3;
    QLabel *ecGlobal, *ecPoint, *ecTopografiche, *ecPLine, *ecArc, *ecText, *ecImage, *ecRef, *ecAttributes;

    // Global page.
    QLineEdit *prCode, *prName;
    QComboBox* cbLayer;
    QPushButton* btnLayers;
    TFrameSelColor* FrameSelColor;
    QCheckBox *ckFrozen, *ckVisible;
    TFrameSelPenSymbol* SelPenSymbol;
    QLineEdit* prPenSymSize;
    QComboBox* prPenThick;
    TFrameSelBrushSymbol* SelBrushSymbol;
    QLineEdit *prBrushSymSize, *prBrushSymRot, *prBrushSymScaling;
    QComboBox* prBrushThick;

    // Point page.
    QLineEdit *ptEST, *ptNORD, *ptQUOTA, *ptSymSize, *ptSymAng, *libTipologia;
    TFrameSelPointSymbol* ptSelPointSymbol;
    QCheckBox* ptTRGEnable;
    QLineEdit* edAnnotation[4];

    // Survey-book page.
    QComboBox* libQualita;
    QLabel* libQualitaInfo;
    QCheckBox *preFidicialiPlnAttiva, *preFidicialiAltAttiva, *prePuntoIsolatoAttiva, *prePuntoUtenteAttiva;
    QLineEdit *preFidicialiPlnNord, *preFidicialiPlnEst, *preFidicialiAltQuota, *preCommentoR8;
    QComboBox *preFidicialiPlnAttendibilita, *preFidicialiAltAttendibilita;
    QRadioButton *prePuntoIsolatoVertice, *prePuntoIsolatoDirezione;
    QRadioButton *prePuntoUtenteTipoSenzaMisure, *prePuntoUtenteModestaEntita, *prePuntoUtenteAusiliario;

    // Polyline page.
    QComboBox *plSmoothType, *plTipoEstrusione;
    QLineEdit *plSmoothLevel, *plQuotaEstrusione, *plSymSize;
    QCheckBox *plClosed, *plConstraint, *plTrgEnable, *plHole, *plPerimeter, *plCDL;
    QComboBox *plSymFirst, *plSymMiddle, *plSymLast, *plSymOther;

    // Arc page.
    QCheckBox *arcCircle, *arcInvert;

    // Text page.
    QLineEdit *ttCoordX, *ttCoordY, *ttCoordZ, *ttFontSize, *ttEscapement;
    QPlainTextEdit* ttTEXT;
    QPushButton *ttBtnWizard, *btnFontDLG;
    QCheckBox *ttSingleLine, *ttTRGEnable, *cbAutoLblPos, *cbOpaqueText;
    QComboBox *ttFontOBJ, *ttAlignOriz, *ttAlignVert, *ttJiustify;

    // Image page.
    QLineEdit *imOriginX, *imOriginY, *imScalaX, *imScalaY, *imAngle;
    QLabel* imFileName;
    QRadioButton *imDQNormal, *imDQBordi;
    QCheckBox *imDQForceDrawBorders, *imClipping;

    // Reference page.
    QLineEdit *refX, *refY, *refZ, *refScalaX, *refScalaY, *refRotazione;

    // Info page.
    QLabel* lblInfoTitle[16];
    QLabel* lblInfoValue[16];

private:
    void BuildForm();
    void FormCreate();
    void ResetLoad();
    void CountSelection();
    void FilterHatches();
    void ReadGlobal();
    void ReadPoint();
    void ReadPLine();
    void ReadText();
    void ReadArc();
    void ReadImage();
    void ReadReference();
    void ReadSurveyBook();
    void CountSurveyPoints();
    void CreatePages();
    void ShowValues();
    void BuildFields();
    void ShowPages();
    void LoadInfo();
    void LoadSurveyControls();

    // Annotations.
    void LoadAnnotations(CAttributesDB* db);
    void AnnotationFocus(int i, bool entering);
    void ApplyAnnotations(TCommandPerformerGroup* group);

    // The property commands of one entity into the group.
    void ApplyGlobal(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyPoint(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplySurveyBook(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyPLine(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyText(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyArc(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyImage(CCadEntity* e, TCommandPerformerGroup* g);
    void ApplyReference(CCadEntity* e, TCommandPerformerGroup* g);
    // The non-field controls, read once before the walk.
    void ReadControls();
    // Own OK check: the thicknesses, every numeric box, the image placement.
    static bool CheckValues(void* self);
    // A thickness box: false when its text does not read or reads negative; micrometres.
    bool ThicknessOf(const QComboBox* box, float& micrometres) const;
    void FillThicknessList(QComboBox* box, float loaded);

    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The dialog as wide as its widest page's controls.
    void FitToPages();

    TFormPropertyParams m_Params;
    SPropertyDlgData m_Data;
    std::unique_ptr<CBrvNoBaseObj> m_Fields;
    struct SOkCheck {
        TOkCheck Check;
        void* Data;
    };
    std::forward_list<SOkCheck> m_OkChecks;
    CAttributesDB* m_Annotations = nullptr;
    gcENTITYATTRIBUTE* m_AnnotationRec[4] = {};
    std::unique_ptr<THatchEntityEditDlg> m_Hatch;
    std::unique_ptr<TFormEditPLineVertex> m_Vertex;
    std::unique_ptr<TDlgEditEntityAttributes> m_Attributes;
    std::unique_ptr<TDlgEditEntityImages> m_Images;
    // Drops the embedded pages with what they put on our pages.
    void DropPages();
    int m_InfoCount = 0;
    bool m_Released = true;
    bool m_Shown = false;

    // Read from the controls on apply.
    struct SNew {
        float PenThick = 0, BrushThick = 0;
        CPenSymbol* PenSymbol = nullptr;
        CBrushSymbolBrevant* BrushSymbol = nullptr;
        CPointSymbol* PointSymbol = nullptr;
        CLayer* Layer = nullptr;
        CFont* Font = nullptr;
        QString Name, Code, Typology, Text, Comment;
        tagCOLORSTRUCT Color;
        int32_t Smooth = 0, EndSymbols = 0, Align = 0, TextFlags = 0, ImageFlags = 0, ExtrusionType = 0;
        int32_t Quality = 0, BookFlags = 0, PlaniRel = 0, AltiRel = 0;
        bool CodeWarned = false;
        bool PlacementChanged = false;
    } m_New;
    std::unique_ptr<gcIMAGEPARAMS2> m_NewPlacement;
};
