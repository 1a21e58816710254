/*
 * Prepares and clears up what the point dialog tests share. SetUp loads the messages, builds a
 * document with its CAD manager and points the global input factory and message box hook at the
 * fixture; TearDown undoes this, so nothing global refers to a finished test. The helpers add
 * entities to that document and read its points back.
 */
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/CadManager.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

void PointDialogsTest::SetUp()
{
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
    PointDialogsInOutFactory().Create = [this](QWidget*, CDocument*) -> IInOutManager* { return &m_InOut; };
    // The input object is a member of the fixture, so there is nothing to delete.
    PointDialogsInOutFactory().Delete = [](CDocument*, IInOutManager*) {};
    SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
        m_Boxes << text;
        return IDOK;
    });
}

void PointDialogsTest::TearDown()
{
    // The hook and the factory capture this, so they are replaced before the fixture goes away.
    SetMsgBoxHook(nullptr);
    PointDialogsInOutFactory() = TInOutFactory();
    DocumentAskHooks() = TDocumentAskHooks();
    m_Doc.reset();
}

CEntityPoint* PointDialogsTest::NewPoint(double x, double y, double z, const QString& code)
{
    auto* p = new CEntityPoint(Mgr());
    p->SetXYZ(x, y, z);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* PointDialogsTest::NewPLine(const std::vector<T_POINT3D>& pts)
{
    auto* p = new CEntityPLine(Mgr());
    for (const T_POINT3D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, q.Z);
    p->AutoCreateEUID();
    return p;
}

std::vector<CEntityPoint*> PointDialogsTest::Points() const
{
    std::vector<CEntityPoint*> out;
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point)
            out.push_back(static_cast<CEntityPoint*>(e));
    return out;
}

namespace {
// Each poll hands f to the next one by value: a poll holding itself would never be freed.
void PollForModal(const std::function<void(QWidget*)>& f)
{
    // Runs inside the event loop of the modal dialog; until one is open it tries again every 5 ms.
    if (QWidget* w = QApplication::activeModalWidget())
        f(w);
    else
        QTimer::singleShot(5, [f] { PollForModal(f); });
}
} // namespace

void PointDialogsTest::WhenModal(std::function<void(QWidget*)> f)
{
    QTimer::singleShot(0, [f] { PollForModal(f); });
}
