#pragma once
// A CAD window on a document of its own, beside the real main window, offscreen, with a view of
// known scale; picks are answered by clicks on the main panel through the window's modal loop.

#include "tests/mainwindow/MainWindowFixture.h"

#include "cad/GCadForm.h"
#include "document/Document.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/GeoTypes.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CEntityPLine;
class CEntityPoint;
class CGCadView;
class QTimer;
class TGCADPanel;
struct ICommandSet;

// The window's information lines, as "kind:text".
class TCadWndUnderTest : public TGCadForm {
public:
    using TGCadForm::TGCadForm;
    void AddInfo(const QString& text, int kind) override;
    QStringList Infos;
};

class CadWndTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CCadManager* M() const { return m_Doc->GetCadManager(); }
    TGCADPanel* Panel() const;
    CGCadView* View() const;

    // ---- drawing ----
    CEntityPoint* AddPoint(double x, double y, double z = 0);
    // A polyline through the points, made by the document (one undo step).
    CEntityPLine* AddPLine(const std::vector<T_POINT2D>& points, bool closed = false);
    std::vector<CEntityPLine*> GuideLines() const;

    // ---- command states ----
    // The window's sets, filled afresh.
    void RefreshStates();
    bool IsEnabled(int32_t id);
    bool IsChecked(int32_t id);

    // ---- commands and picks ----
    bool Run(int32_t id, intptr_t parameter = 0);
    QPoint PixelOf(double x, double y) const;
    T_POINT2D RealOf(QPoint pixel) const;
    void ClickAt(double x, double y);
    void Key(int key);
    // Steps run one by one, each once a pick of the window is waiting for the user.
    void Script(std::vector<std::function<void()>> steps);
    bool ScriptDone() const { return m_Steps.empty(); }
    // Clicks at drawing points and keys, as pick steps.
    std::function<void()> Click(double x, double y)
    {
        return [this, x, y] { ClickAt(x, y); };
    }
    std::function<void()> Press(int key)
    {
        return [this, key] { Key(key); };
    }
    int InfoCount(int messageId) const;

    std::unique_ptr<CDocument> m_Doc;
    std::unique_ptr<TCadWndUnderTest> m_Win;
    TSmartRef<ICommandSet> m_Enabled, m_Checked;

private:
    std::deque<std::function<void()>> m_Steps;
    QTimer* m_StepTimer = nullptr;
};
