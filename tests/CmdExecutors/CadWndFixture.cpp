/*
 * Builds a CAD window on its own document and feeds its modal picks from a queue, so a test can
 * drive a blocking command from one thread. SetUp fixes the view scale, which lets drawing
 * coordinates be turned into pixels for mouse clicks on the main panel. A timer takes one queued
 * step per tick, and only while the window's modal tracker runs. Steps therefore have to be queued
 * before the command that will wait for them is run.
 */
#include "tests/CmdExecutors/CadWndFixture.h"

#include "CmdExecutors/CommandSetImp.h"
#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

void TCadWndUnderTest::AddInfo(const QString& text, int kind)
{
    // The kind is filled in first, so a "%1" inside the text is not taken for a placeholder.
    Infos << QStringLiteral("%1:%2").arg(kind).arg(text);
    TGCadForm::AddInfo(text, kind);
}

void CadWndTest::SetUp()
{
    MainWindowTest::SetUp();
    Window().show();
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
    SCadWindowParams params{m_Doc.get(), QStringLiteral("GEMRA_MAIN_VIEW")};
    m_Win = std::make_unique<TCadWndUnderTest>(nullptr, &params);
    // The unique_ptr owns the window; deletion on close would leave it to free the window a second
    // time.
    m_Win->setAttribute(Qt::WA_DeleteOnClose, false);
    m_Win->resize(800, 600);
    m_Win->show();
    // Lets pending layout work run, since the view's width is a divisor below.
    QApplication::processEvents();
    ASSERT_GT(View()->GetWidth(), 0);
    // 100 drawing units across 500 pixels or so: picks land where the test says.
    View()->SetFrame(50, 50, View()->GetScale() * 100.0 / (View()->GetWidth() * View()->GetUnitsPerPixel()));
    m_Enabled = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    m_Checked = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    m_StepTimer = new QTimer(m_Win.get());
    m_StepTimer->setInterval(2);
    QObject::connect(m_StepTimer, &QTimer::timeout, m_Win.get(), [this] {
        // Outside a modal pick the queue is left alone, so steps wait for the next pick instead of
        // being lost.
        if (m_Steps.empty() || !m_Win->IsModalTrackerRunning())
            return;
        // The step leaves the queue before it runs: if it enters another event loop, the timer can
        // fire again and must find the next step there.
        auto step = std::move(m_Steps.front());
        m_Steps.pop_front();
        step();
    });
    m_StepTimer->start();
}

void CadWndTest::TearDown()
{
    // The window was built on a raw pointer to the document, so it goes first; the step timer is
    // its child and goes with it.
    m_Win.reset();
    m_Doc.reset();
    MainWindowTest::TearDown();
}

TGCADPanel* CadWndTest::Panel() const
{
    return m_Win->GetMainCADPanel();
}

CGCadView* CadWndTest::View() const
{
    return Panel()->GetView();
}

CEntityPoint* CadWndTest::AddPoint(double x, double y, double z)
{
    auto* p = new CEntityPoint(M());
    p->SetXYZ(x, y, z);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* CadWndTest::AddPLine(const std::vector<T_POINT2D>& points, bool closed)
{
    CGhostPLine ghost(nullptr, 16, 16);
    for (const T_POINT2D& p : points)
        ghost.AddVertex(p.X, p.Y, 0);
    m_Doc->CreatePLineFromGhost(nullptr, &ghost, closed, false, nullptr, nullptr, false, false, false, nullptr, nullptr,
                                nullptr);
    return static_cast<CEntityPLine*>(M()->LastEntityObjByType(EWalkClass::PLine));
}

std::vector<CEntityPLine*> CadWndTest::GuideLines() const
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = M()->FirstEntityObjByType(EWalkClass::PLine); e;
         e = M()->NextEntityObjByType(e, EWalkClass::PLine))
        if (static_cast<CEntityPLine*>(e)->IsGuideLine())
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

void CadWndTest::RefreshStates()
{
    // Emptied first, so that ids from an earlier refresh don't linger as enabled or checked.
    m_Enabled->Clear();
    m_Checked->Clear();
    m_Win->UpdateCommandSets(m_Enabled.Get(), m_Checked.Get());
}

bool CadWndTest::IsEnabled(int32_t id)
{
    RefreshStates();
    return m_Enabled->Contains(id);
}

bool CadWndTest::IsChecked(int32_t id)
{
    RefreshStates();
    return m_Checked->Contains(id);
}

bool CadWndTest::Run(int32_t id, intptr_t parameter)
{
    const bool handled = m_Win->ExecuteCommand(nullptr, id, parameter);
    QApplication::processEvents();
    return handled;
}

QPoint CadWndTest::PixelOf(double x, double y) const
{
    return View()->RealToPixel(x, y);
}

T_POINT2D CadWndTest::RealOf(QPoint pixel) const
{
    T_POINT2D p;
    View()->PixelToReal(pixel.x(), pixel.y(), p.X, p.Y);
    return p;
}

void CadWndTest::ClickAt(double x, double y)
{
    QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, PixelOf(x, y));
}

void CadWndTest::Key(int key)
{
    QTest::keyClick(Panel(), Qt::Key(key));
}

void CadWndTest::Script(std::vector<std::function<void()>> steps)
{
    m_Steps.assign(steps.begin(), steps.end());
}

int CadWndTest::InfoCount(int messageId) const
{
    const QString text = LoadLangString(messageId);
    // Only the first colon separates the kind: "2:a:b" is compared as "a:b".
    int n = 0;
    for (const QString& line : m_Win->Infos)
        if (line.section(QLatin1Char(':'), 1) == text)
            ++n;
    return n;
}
