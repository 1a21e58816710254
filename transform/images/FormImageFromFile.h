#pragma once
// "Nuova immagine": places a raster image just loaded from a file without a world file. The user
// gives its scales (or its size in the drawing), rotation and centre; the dialog only edits the
// record, the image-load step of the main window creates the entity from it.

#include <QDialog>

class CBrvNoBaseObj;
class CDocument;
class QLineEdit;
class QPushButton;
struct IInOutManager;
class TCadWindowBase;
namespace KImgMgr {
struct ILImage;
}

struct TFormImageFromFileParams {
    CDocument* Document = nullptr;
    TCadWindowBase* CadWindow = nullptr; // its information line; may be null
    KImgMgr::ILImage* Image = nullptr;   // not owned
    double Width = 0;                    // drawing units
    double Height = 0;
    double ScaleX = 100;
    double ScaleY = 100;
    double Rotation = 0; // radians
    double CenterX = 0;
    double CenterY = 0;
};

class TFormImageFromFile : public QDialog {
    Q_OBJECT
public:
    // Results of exec(): place the image, cancel, place it and georeference it.
    enum { ResultOk = 1, ResultCancel = 2, ResultGeoRef = 4 };

    // inOut: the picks in the drawing (not owned; null disables them).
    TFormImageFromFile(QWidget* owner, TFormImageFromFileParams* params, IInOutManager* inOut);
    ~TFormImageFromFile() override;

    void reject() override { done(ResultCancel); }

    QLineEdit* Width_M = nullptr;
    QLineEdit* Height_M = nullptr;
    QLineEdit* ScalaX = nullptr;
    QLineEdit* ScalaY = nullptr;
    QLineEdit* Rotazione = nullptr;
    QLineEdit* CoordX = nullptr;
    QLineEdit* CoordY = nullptr;
    QLineEdit* Width_Pixel = nullptr;
    QLineEdit* Height_Pixel = nullptr;
    QLineEdit* DPI_X = nullptr;
    QLineEdit* DPI_Y = nullptr;
    QLineEdit* BitXPixel = nullptr;
    QPushButton* btnGetCoord = nullptr;
    QPushButton* btnPickWidth = nullptr;
    QPushButton* btnPickHeight = nullptr;
    QPushButton* btnPickAngle = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnGeoRef = nullptr;

private:
    // The size follows the scale (fromScale) or the scale the size, along X or Y.
    void Couple(bool alongX, bool fromScale);
    void PickCentre();
    void PickSide(bool alongX);
    void PickAngle();
    void OnOk();
    void Info(int messageId, int kind);

    TFormImageFromFileParams* m_Params;
    IInOutManager* m_InOut;
    CBrvNoBaseObj* m_Fields = nullptr;
    CBrvNoBaseObj* m_fWidth = nullptr;
    CBrvNoBaseObj* m_fHeight = nullptr;
    CBrvNoBaseObj* m_fScaleX = nullptr;
    CBrvNoBaseObj* m_fScaleY = nullptr;
    CBrvNoBaseObj* m_fRotation = nullptr;
    CBrvNoBaseObj* m_fX = nullptr;
    CBrvNoBaseObj* m_fY = nullptr;
    bool m_Coupling = false;
};
