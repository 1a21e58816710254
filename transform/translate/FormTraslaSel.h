#pragma once
// "Trasla oggetti selezionati": the selection moved by a displacement given as an origin and a
// destination (typed or picked) or as deltas, its elevations shifted, set to a value or taken
// from a terrain model. The document makes the move as one undo step.

#include <QDialog>

#include <array>

class CBrvNoBaseObj;
class CCadManager;
class CDocument;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct IInOutManager;

struct TFormTraslaSelParams {
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
};

class TFormTraslaSel : public QDialog {
    Q_OBJECT
public:
    // The ten values in the order of their fields.
    enum EValue { OrigX, OrigY, OrigZ, DestX, DestY, DestZ, DelX, DelY, DelZ, Elevation, ValueCount };
    using TValues = std::array<double, ValueCount>;

    TFormTraslaSel(QWidget* owner, TFormTraslaSelParams* params);
    ~TFormTraslaSel() override;

    // Picks go here instead of the dialog's own pick service (tests).
    void SetInOutManager(IInOutManager* io) { m_InOut = io; }

    // delta = destination - origin and destination = origin + delta, axis by axis; an undefined
    // input counts as zero unless both are undefined, which gives undefined.
    static void DeltasFromPoints(TValues& v);
    static void DestinationFromDeltas(TValues& v);

    const TValues& Values() const { return m_Values; }
    // Picks the origin or the destination in the drawing (the buttons).
    void PickOrigin();
    void PickDestination();
    // Enables the input of the elevation rule that is on.
    void EnableElevationInputs();
    // Hands the move to the document; false (message shown, nothing changed) when the rule has
    // nothing to work with.
    bool Confirm();

    QLineEdit *OrigineX = nullptr, *OrigineY = nullptr, *OrigineZ = nullptr;
    QLineEdit *DestinazioneX = nullptr, *DestinazioneY = nullptr, *DestinazioneZ = nullptr;
    QLineEdit *DeltaX = nullptr, *DeltaY = nullptr, *DeltaZ = nullptr, *Quota = nullptr;
    QRadioButton *rbDelta = nullptr, *rbAssoluta = nullptr, *QDaModello = nullptr;
    QComboBox* cbModello = nullptr;
    QLabel* PanelObjSel = nullptr;
    QPushButton *btnGetOrigine = nullptr, *btnGetDest = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ReadFields();
    // Writes every field but the one being typed in (null: all).
    void WriteFields(const CBrvNoBaseObj* except);
    void FieldChanged(const CBrvNoBaseObj& field, bool delta);
    void Pick(int first);

    TFormTraslaSelParams* m_Params;
    IInOutManager* m_OwnInOut = nullptr; // the document's, given back in the destructor
    IInOutManager* m_InOut = nullptr;
    CBrvNoBaseObj* m_Fields = nullptr;
    std::array<CBrvNoBaseObj*, ValueCount> m_Field = {};
    TValues m_Values;
    bool m_Busy = false;
};

// The command "Trasla oggetti selezionati": the dialog over the owner for the document; true
// when the selection was moved.
bool ExecuteTraslaSelDialog(QWidget* owner, CDocument* document);
