#pragma once
// A roto-translation given by its parameters: angle and direction, rotation origin, scale
// factors along X and Y, translation; typed or taken from the drawing.

#include "document/RotoTraslaApplyOptions.h"

#include <QDialog>

#include <memory>
#include <vector>

class CBrvNoBaseObj;
class CCadManager;
class CDocument;
class CRotoTraslaBaseObj;
class CStandardRotoTraslaObj;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFormFattoreDiScala;
struct I3DModel;
struct IInOutManager;

class TFormNewRotoTraslaByParams : public QDialog {
    Q_OBJECT
public:
    TFormNewRotoTraslaByParams(QWidget* owner, CDocument* document);
    ~TFormNewRotoTraslaByParams() override;

    void SetRotoTraslaObj(CStandardRotoTraslaObj* object) { m_RotoTrasla = object; }
    // Picks go here instead of the dialog's own pick service (tests).
    void SetInOutManager(IInOutManager* io) { m_InOut = io; }

    // After OK.
    double GetAngle() const { return m_Angle; } // radians, as typed (see IsClockwise)
    bool IsClockwise() const;
    double GetScaleX() const { return m_ScaleX; }
    double GetScaleY() const { return m_ScaleY; }
    double GetOriginX() const { return m_OriginX; }
    double GetOriginY() const { return m_OriginY; }
    double GetTranslationX() const { return m_TraslaX; }
    double GetTranslationY() const { return m_TraslaY; }
    const SRotoTraslaApplyOptions* GetApplyOptions() const { return &m_Options; }
    // The chosen models; the caller takes them (the dialog's list is emptied).
    std::vector<I3DModel*> GetModelsList() { return std::move(m_Models); }
    // The transformation of the values: with equal scales a parametric similarity, otherwise a
    // solved kind-20 record; both turn the same way for the chosen direction. Null when the
    // record is refused.
    std::unique_ptr<CRotoTraslaBaseObj> MakeTransformation() const;
    // The field book never receives a transformation by parameters.
    bool GetNoFieldBookPoints() const { return true; }

    QLineEdit* Angolo = nullptr;
    QLineEdit* FattoreScalaX = nullptr;
    QLineEdit* FattoreScalaY = nullptr;
    QLineEdit* OrigineX = nullptr;
    QLineEdit* OrigineY = nullptr;
    QLineEdit* TraslaX = nullptr;
    QLineEdit* TraslaY = nullptr;
    QRadioButton* rbCW = nullptr;
    QRadioButton* rbCCW = nullptr;
    QPushButton* btnGetAngolo = nullptr;
    QPushButton* btnGetOrigine = nullptr;
    QPushButton* btnBaricentro = nullptr;
    QPushButton* btnGetTrasla = nullptr;
    QPushButton* btnScala = nullptr;
    QPushButton* btnScalaY = nullptr;
    QPushButton* BTN_OK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The pick steps, as the buttons run them.
    void PickAngle();
    void PickOrigin();
    void PickCentroid();
    void PickTranslation();
    void PickScale(bool y);
    void UpdateOk();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Info(int id);
    void Prompt(int id);
    template <class F>
    void Pick(int message, F&& pick);
    void Confirm();

    CDocument* m_Document;
    CCadManager* m_Manager;
    IInOutManager* m_OwnInOut = nullptr; // the document's, given back in the destructor
    IInOutManager* m_InOut = nullptr;
    CStandardRotoTraslaObj* m_RotoTrasla = nullptr;
    CBrvNoBaseObj* m_Fields = nullptr;
    double m_Angle = 0, m_ScaleX = 1.0, m_ScaleY = 1.0, m_OriginX = 0, m_OriginY = 0, m_TraslaX = 0, m_TraslaY = 0;
    SRotoTraslaApplyOptions m_Options;
    std::vector<I3DModel*> m_Models;
};
