#pragma once
// The hatch dialog: the ordered list of boundary entities (closed polylines and circles, at most
// 50), the pattern (a brush symbol made from a hatch pattern), its scale and rotation, the layer,
// colour and thickness. OK makes a new hatch, or replaces the edited one, in one undo step.
// Standalone it always makes a new hatch from the current selection; embedded in the property
// dialog it edits the selected hatch and shows the boundary list only.

#include "platform/cadengine/CadTypes.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class CCadEntity;
class CCadManager;
class CDocument;
class CEntityHatch;
class CInOutIntObject;
struct IInOutManager;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TFrameSelBrushSymbol;
class TFrameSelColor;

class THatchEntityEditDlg : public QDialog {
    Q_OBJECT
public:
    // Results of adding a boundary entity.
    enum EAddResult {
        kAdded = 0,
        kListFull = 1,
        kAlreadyListed = 2,
        kNotPLineOrArc = 3,
        kPLineOpen = 4,
        kPLineInvalid = 5,
        kArcNotCircle = 6
    };
    static constexpr int kMaxBoundaries = 50;

    THatchEntityEditDlg(QWidget* owner, bool embedded, CDocument* document);
    ~THatchEntityEditDlg() override;

    // Moves the boundary list, its buttons and the (hidden) properties onto a page of the host.
    void EmbedInto(QWidget* hostForm, QWidget* hostPage);
    // Checks the values, shows what is wrong, and makes the change; true when it was made (or,
    // embedded, when nothing differs from the hatch as loaded).
    bool Apply();

    // Adds an entity to the boundary list (see EAddResult); the entry is selected when added.
    int AddEntity(CCadEntity* e);
    // The text shown on the information line for a result.
    static QString AddResultText(int result);
    // Picks boundary entities in the CAD view until the user cancels.
    void btnAddClick();
    void btnDelClick();
    void btnClearClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnLayersClick();
    // Draws the hatch the page would make into imgPreview; a page that does not read shows why.
    void btnPreviewClick();
    // The text of a boundary entry as the list draws it.
    QString EntryText(int row) const;

    // Tests script the picks through their own object (the dialog does not own it).
    void SetInOutManager(IInOutManager* io) { m_InOut = io; }
    // The hatch being edited (by EUID: null when none, or gone).
    CEntityHatch* GetEditedHatch() const;

    QListWidget* lbBoundaryEntities;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QPushButton* btnClear;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QGroupBox* gbProperties;
    QLabel* lblHatch;
    QLabel* lblScaleFactor;
    QLabel* lblRotation;
    TFrameSelBrushSymbol* frmSelBrushSymbol;
    QLineEdit* edScalingFactor;
    QLineEdit* edRotation;
    QComboBox* cbLayer;
    QPushButton* btnLayers;
    TFrameSelColor* frmSelColor;
    QComboBox* cbThickness;
    QPushButton* btnPreview;
    QLabel* imgPreview;
    QWidget* pnlBottom;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void FormCreate();
    // The values of the page as they would make the hatch.
    struct SValues {
        std::vector<gcUNIQUEID> Paths;
        uint32_t Brush = 0;
        double Scale = 1.0;
        double Rotation = 0.0;
        uint32_t Layer = 0;
        tagCOLORSTRUCT Color{};
        float Thick = 0;
    };
    // Reads and checks the page; false with the error text.
    bool ReadValues(SValues& v, QString& error) const;
    // The entry's unique id; false when the text is not one.
    static bool EntryId(const QString& text, gcUNIQUEID& uid);
    void ShowInfo(const QString& text);
    // What the page shows, to tell whether the user changed anything.
    QStringList PageState() const;

    CDocument* m_Document = nullptr;
    CCadManager* m_Manager = nullptr;
    QWidget* m_HostForm = nullptr;
    uint32_t m_Hatch = 0; // EUID of the edited hatch
    std::unique_ptr<CInOutIntObject> m_OwnInOut;
    IInOutManager* m_InOut = nullptr;
    QStringList m_LoadedState; // of an edited hatch, as loaded
};
