#pragma once
// "Georeferenziazione": a raster image georeferenced by point couples. Each couple joins a point
// clicked on the image (pixels, origin at the image's bottom-left corner, Y up) and a point of
// the drawing (typed, picked in the drawing or taken from a point by its code). The couples live
// in the caller's roto-translation object; the window re-solves it with the chosen method after
// every edit and closes with OK only on a solution. The drawing is not changed here: the caller
// applies the solution.
//
// The image panel has its own zoom and pan, draws the couples' source points and construction
// figures (segments, horizontal and vertical lines, circles through three points) that new
// couples snap to. The picture with its markers and figures is drawn once into a cache; the
// cross-hair and the rubber figure are drawn over it from their stored state.

#include "platform/geometry/GeoTypes.h"

#include <QDialog>

#include <array>

class CCadManager;
class CDocument;
class CStandardRotoTraslaObj;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TGeoRefImagePanel;
class TGeoRefPointsModel;
class TVirtualTreeView;
struct IInOutManager;
namespace KImgMgr {
struct ILImage;
}

struct TFormGeoreferenziaParams {
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
    KImgMgr::ILImage* Image = nullptr;
    CStandardRotoTraslaObj* RotoTrasla = nullptr;
    // The picks in the drawing; none: the pick button does nothing.
    IInOutManager* InOut = nullptr;
};

// A construction figure on the image (image coordinates).
struct SGeoRefFigure {
    enum : int32_t { Segment = 1, Horizontal = 2, Vertical = 3, Circle = 4 };
    int32_t Kind = 0;
    std::array<T_POINT2D, 3> Pt{};
};

class TFormGeoreferenzia : public QDialog {
    Q_OBJECT
public:
    enum { ResultOk = 1, ResultCancel = 2 };
    enum EMode { ModeAdd = 1, ModeMove, ModeZoom, ModePan, ModeSegment, ModeHorizontal, ModeVertical, ModeCircle };
    static constexpr int kMaxFigures = 128;
    // The solver kinds of the five methods, in the order of the list.
    static constexpr int kMethodKinds[5] = {15, 16, 8, 20, 17};

    TFormGeoreferenzia(QWidget* owner, TFormGeoreferenziaParams* params);
    ~TFormGeoreferenzia() override;

    // ---- the image panel ----
    T_POINT2D ScreenToImage(double x, double y) const;
    T_POINT2D ImageToScreen(double x, double y) const;
    void FitImage();
    // The scale multiplied by factor about a panel point, the image point under it kept there.
    void ZoomAt(int x, int y, double factor);
    double Scale() const { return m_Scale; }
    void SetMode(int mode);
    int Mode() const { return m_Mode; }
    void ResetToMoveMode();
    // The panel's mouse, as the panel hands it on (panel pixels).
    void PanelMouseDown(Qt::MouseButton button, const QPoint& pos, Qt::KeyboardModifiers mods, bool doubleClick);
    void PanelMouseMove(const QPoint& pos);
    void PanelMouseUp(Qt::MouseButton button, const QPoint& pos);
    void PanelWheel(const QPoint& pos, int delta);
    // The clicked image point moved to the nearest snap within 50 panel pixels.
    T_POINT2D SnapImagePoint(const T_POINT2D& p) const;
    // False when the figures are full (the figure is refused).
    bool AddFigure(const SGeoRefFigure& figure);
    void DeleteLastFigure();
    void DeleteAllFigures();
    int FigureCount() const { return m_FigureCount; }
    const SGeoRefFigure& Figure(int i) const { return m_Figures[size_t(i)]; }
    int FindCoupleAt(const T_POINT2D& p) const;
    // The picture with markers and figures (what the cache holds), for checks.
    QImage PanelPicture() const;
    // Cross-hair and rubber figure as last drawn (panel pixels); the rubber is drawn only while a
    // figure is being captured.
    QPoint CrossHair() const { return m_CrossPos; }
    bool RubberShown() const { return m_RubberDrawn; }
    int PictureRenders() const { return m_Renders; }

    // ---- couples ----
    void SelectCouple(int index);
    int SelectedCouple() const { return m_Sel; }
    bool Recalculate(bool writeFields);
    void UpdateControls();
    // Mode 2 keeps the focused row; the others focus index.
    void RefreshPointTable(int mode, int index);
    void DeleteSelectedCouple();
    void PickDestination();
    void LoadPointList(const QString& path);
    void SavePointList(const QString& path);
    void CopyPointList();
    void PrintPointList();
    void TogglePointList();
    void OnOk();
    // The first point entity of the drawing with the code (ignoring case); null when none.
    class CEntityPoint* FindPointByCode(const QString& code) const;
    int SelectedKind() const;
    QString StatusText(int panel) const;

    void reject() override;

    TGeoRefImagePanel* IMAGEPanel = nullptr;
    QToolButton* sbAdd = nullptr;
    QToolButton* sbSel = nullptr;
    QToolButton* sbZoom = nullptr;
    QToolButton* sbZoomIn = nullptr;
    QToolButton* sbZoomOut = nullptr;
    QToolButton* sbPan = nullptr;
    QToolButton* sbFit = nullptr;
    QToolButton* sbElimina = nullptr;
    QCheckBox* ckSNAP_INTERSEZIONE = nullptr;
    QCheckBox* ckSNAP_CENTRO_CERCHI = nullptr;
    QLineEdit* OrigineX = nullptr;
    QLineEdit* OrigineY = nullptr;
    QLineEdit* DestX = nullptr;
    QLineEdit* DestY = nullptr;
    QLineEdit* DestCodice = nullptr;
    QLineEdit* ErrorePunto = nullptr;
    QLineEdit* ErroreEst = nullptr;
    QLineEdit* ErroreNord = nullptr;
    QPushButton* btnPik = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QComboBox* cbCalcMethod = nullptr;
    QLabel* lblCalcError = nullptr;
    QLabel* lblPtListTitle = nullptr;
    TVirtualTreeView* vstPoints = nullptr;
    QToolButton* btnOpenClosePtList = nullptr;
    QToolButton* btnAdjustPtListCols = nullptr;
    QToolButton* btnLoadPtList = nullptr;
    QToolButton* btnSavePtList = nullptr;
    QToolButton* btnCopyPtList = nullptr;
    QToolButton* btnPrintPtList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QMenu* GRPopup = nullptr;
    std::array<QLabel*, 6> StatusBar{};

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TGeoRefImagePanel;
    friend class TGeoRefPointsModel;
    void BuildUi();
    void PaintPanel(QPainter& p);
    void RenderPicture(QPainter& p) const;
    void DrawOverlay(QPainter& p) const;
    void InvalidatePicture();
    void WriteFields();
    void WriteResidualFields();
    void ClearFields();
    void OrigineChange();
    void DestChange();
    void DestCodiceChange();
    // A cell of the point table typed in; a row's use box ticked or unticked (the weight's sign,
    // a weight of 0 first becoming 1; false while busy).
    void PointCellEdited(int row, int column, const QString& text);
    bool SetCoupleUsed(int row, bool used);
    void SetPopupMode(int mode);
    QString CellText(int row, int column) const;
    QString CodeOf(uint32_t euid) const;
    bool CircleOf(const SGeoRefFigure& f, T_POINT2D& centre, double& radius) const;
    int ImageWidth() const;
    int ImageHeight() const;

    TFormGeoreferenziaParams* m_Params;
    TGeoRefPointsModel* m_PointsModel = nullptr;
    CStandardRotoTraslaObj* m_Object;
    // The selected couple and the values its fields show (-1e100: undefined).
    int m_Sel = -1;
    double m_SrcX, m_SrcY, m_DstX, m_DstY, m_Residual, m_ResidE, m_ResidN;
    bool m_Busy = false;
    bool m_FirstShow = true;
    bool m_Solved = false;
    // The panel: the part of the image drawn and where it lands (panel pixels).
    QRect m_Dst{0, 0, 0, 0};
    double m_Scale = 1.0;
    int m_FitW = 0, m_FitH = 0;
    int m_Mode = ModeAdd;
    bool m_Panning = false;
    QPoint m_PanAnchor;
    bool m_Dragging = false;
    bool m_Capturing = false;
    std::array<T_POINT2D, 3> m_Temp{};
    int m_TempCount = 0;
    bool m_RubberDrawn = false;
    QPoint m_RubberPos;
    QPoint m_CrossPos;
    bool m_CrossShown = false;
    std::array<SGeoRefFigure, kMaxFigures> m_Figures{};
    int m_FigureCount = 0;
    int m_Renders = 0;
    int m_ListHeight = 0;
};
