#pragma once
// "Progettazione scavi e spianamenti": the pad's closed perimeter, the reference TIN and, for
// every side of the perimeter, its cut and fill slopes (percent, H/A x 100). The pad design
// reads the side records through GetPadSideRecord while the dialog is still open.

#include <QDialog>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class CCadManager;
class CEntityPLine;
struct I3DModel;
struct IInOutManager;

// One per perimeter vertex: the side that starts at it (the last, of a closed perimeter, is the
// closing side).
struct SLatoRecord {
    double CutSlope = 200.0;
    double FillSlope = 200.0;
    bool CutOn = true;
    bool FillOn = true;
    QString PointCode; // of the point the side's first vertex stands on; empty when none
};

class TFormPiazzola : public QDialog {
    Q_OBJECT
public:
    explicit TFormPiazzola(QWidget* owner);
    ~TFormPiazzola() override;

    void SetInOutObject(IInOutManager* inOut) { m_InOut = inOut; }
    void SetCadManager(CCadManager* manager) { m_CadManager = manager; }
    // Shows the owning CAD window's graphic cursor at the chosen side's vertex.
    void SetCursorSink(std::function<void(double, double)> sink) { m_ShowCursor = std::move(sink); }

    // Lists the drawing's TINs, chooses the first, and takes the first selected polyline as the
    // perimeter (open or closed).
    void FillModelList();
    void SetPerimeter(CEntityPLine* pline);
    // The perimeter, looked up again by its EUID; null when none is set or it is gone.
    CEntityPLine* GetPerimeter() const;
    I3DModel* GetModel() const;
    void FreeSideRecords();
    void RefreshSideTexts();
    int GetSideCount() const { return int(m_Sides.size()); }
    const SLatoRecord* GetSide(int i) const;
    SLatoRecord* GetSide(int i) { return const_cast<SLatoRecord*>(std::as_const(*this).GetSide(i)); }

    void FormShow();
    void ListaLatiClick();
    void PendenzaScavoChange();
    void btnSetAllClick();
    void sbPerimeterClick();
    void btnOkClick();

    QComboBox* cbRefModel = nullptr;
    QToolButton* sbPerimeter = nullptr;
    QLabel* PTEXT = nullptr;
    QListWidget* ListaLati = nullptr;
    QLineEdit* PendenzaScavo = nullptr;
    QLineEdit* PendenzaRilevato = nullptr;
    QPushButton* btnSetAll = nullptr;
    QCheckBox* ckClean = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString SideText(int i) const;
    void SelectionLogic();

    // Shared by every pad dialog: the handlers' own writes to the edits and the list must not
    // run the handlers again.
    static bool s_Guard;

    IInOutManager* m_InOut = nullptr;
    CCadManager* m_CadManager = nullptr;
    std::function<void(double, double)> m_ShowCursor;
    uint32_t m_PerimeterEUID = 0;
    std::vector<std::unique_ptr<SLatoRecord>> m_Sides;
};

// The record of list item i; null outside 0 .. count - 1 or without a dialog.
const SLatoRecord* GetPadSideRecord(const TFormPiazzola* dialog, int i);
