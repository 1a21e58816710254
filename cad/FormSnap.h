#pragma once
// The CAD options tool window docked at the right of a CAD window: its three pages edit, live,
// the document's selection filter, its snap and grid settings with the cursor type, and the
// frame of the window's main view.

#include "cad/CadToolWindow.h"
#include "platform/cadengine/FrameParams.h"

#include <QHash>

class CGCadView;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TGCADPanel;
struct SSelFilterRecord;
struct SSnapDataRecord;

// The drawing panel snaps only while the document shows a graphic cursor. When the user switches
// snapping on, or ticks a snap kind, while the cursor type is 0 (none), the cross (4) is chosen
// for him, as if in this window. True when the cursor type changed.
bool ChooseCursorForSnapping(SSnapDataRecord& snap);

class TFormSnap : public TCadToolWindow {
public:
    static constexpr unsigned WM_SNAPVIEW_CLOSED = 1025;
    // The CAD window gets the close notice; the window lives in `panel`.
    TFormSnap(QWidget* cadWindow, QWidget* panel, SSnapDataRecord* snap, SSelFilterRecord* filter, CGCadView* view,
              TGCADPanel* mainPanel);

    void Refresh();
    // Pages: 0 selection filter, 1 snap, 2 framing (ignored while the window fills itself).
    void ShowPage(int page);
    int CurrentPage() const;
    // The page that fits the active tool, by its type id: the snap page for the drawing tools
    // (2 to 14), the framing page for 0, the selection filter for the selection (1); any other
    // tool leaves the page as it is.
    void ShowPageForTool(int32_t typeId);
    bool IsBusy() const { return m_Busy; }

    // A control of the window by its name (check boxes, fields, lists, buttons).
    template <class T> T* Control(const QString& name) const { return findChild<T*>(name); }

    // ---- handlers ----
    void SelFilterCHG();
    void SnapChange();
    void GrigliaChange();
    void CursorTypeChange();
    void InquadramentoExit();
    void FiltroSelEditExit();
    void EditGrigliaExit();
    void SnapDistanceExit();
    void sbTuttiClick();
    void sbNessunoClick();
    void sbInvertiClick();

private:
    QCheckBox* AddCheck(QWidget* page, const char* name, int msg, const char16_t* text);
    QLineEdit* AddField(QWidget* page, const char* name, int msg, const char16_t* label);
    void SetField(QLineEdit* e, double v, int kind);
    // Reads the field back when the user changed it; false when it did not parse (the old
    // value stays).
    bool ReadField(QLineEdit* e, double& v, int kind);
    void RepaintPanel();

    SSnapDataRecord* m_Snap;
    SSelFilterRecord* m_Filter;
    CGCadView* m_View;
    TGCADPanel* m_MainPanel;
    SFrameParams m_Frame;
    bool m_Busy = false;
    QStackedWidget* m_Pages;
    QCheckBox* m_FilterBoxes[10] = {};
    QHash<QString, QCheckBox*> m_SnapBoxes;
};
