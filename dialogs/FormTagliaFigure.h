#pragma once
// The figures to cut and how: at their mutual crossings or where one reference figure crosses
// them, the elevation of the new ends, and whether the sources stay. The dialog only collects;
// the command cuts. From SetCadManager on the drawing's selection is exactly the cut list.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class CCadEntity;
class CCadManager;
struct IInOutManager;

class TFormTagliaFigure : public QDialog {
    Q_OBJECT
public:
    explicit TFormTagliaFigure(QWidget* owner = nullptr);

    void SetInOut(IInOutManager* inOut) { m_InOut = inOut; }
    // Lists the selected polylines and arcs in selection order and makes them the selection.
    void SetCadManager(CCadManager* manager);

    // The list entry of an entity, and the reference memo's three lines.
    static QString Describe(const CCadEntity* e);
    static QString DescribeMemo(const CCadEntity* e);

    // After OK: the reference in the reference mode, else none; the fixed elevation (0 for an
    // empty field).
    CCadEntity* GetCuttingEntity() const;
    double GetFixedElevation() const { return m_Fixed; }
    CCadEntity* GetReference() const { return m_Reference; }
    int ListedCount() const;
    CCadEntity* ListedEntity(int i) const;

    void AddByPick();
    void RemoveChosen();
    void RemoveAll();
    void PickReference();

    QListWidget* ListaFigure = nullptr;
    QPlainTextEdit* MemoRiferimento = nullptr;
    QRadioButton *rbIntersezioni = nullptr, *rbRiferimento = nullptr;
    QRadioButton *rbInterpolaQuota = nullptr, *rbQuotaDaTrg = nullptr, *rbQuotaFissa = nullptr;
    QCheckBox* cbEntitaOriginali = nullptr;
    QLineEdit* QuotaFissa = nullptr;
    QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *btnRemoveAll = nullptr, *btnPickRef = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    void UpdateControls();
    bool IsListed(const CCadEntity* e) const;
    CCadEntity* Pick(int promptId);
    void OnOk();

    IInOutManager* m_InOut = nullptr;
    CCadManager* m_Manager = nullptr;
    CCadEntity* m_Reference = nullptr;
    double m_Fixed = 0;
};
