// The 3D view in the real main window: the CAD window's "views.new.3d" and the project tree open
// it with the document's caption plus " (3D)", one per document, and closing it or its document leaves
// the drawing telling no dead view.

#include "tests/CmdExecutors/MainWndFixture.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TView3DObject.h"
#include "terrain/view3d/TFormOpenGL.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QPointer>

#include <cmath>

namespace {

class View3DWindowTest : public MainWndJobTest {
protected:
    // The tree's open callback, as a click on a node gives it.
    void OpenNode(SPrjToken* token)
    {
        struct Access : TMainForm {
            static auto Open() { return &Access::OnOpenNode; }
        };
        (Window().*Access::Open())(1, intptr_t(token), QString());
        QApplication::processEvents();
    }
    QList<TFormOpenGL*> Views() { return Window().findChildren<TFormOpenGL*>(); }
};

} // namespace

TEST_F(View3DWindowTest, TheCadWindowsCommandOpensOneViewPerDocument)
{
    TCadWindowBase* cad = OpenJob();
    ASSERT_NE(cad, nullptr);
    boxes.clear();
    EXPECT_TRUE(cad->ExecuteCommand(nullptr, 301, 0));
    QApplication::processEvents();
    ASSERT_EQ(Views().size(), 1);
    TFormOpenGL* view = Views().front();
    // The document's caption followed by " (3D)", the tree's view name left out.
    const SPrjToken* viewToken =
        Window().GetProject(false)->FindTokenByDocumentAndKind(cad->GetDocument(), TTokenType::tt3DView);
    ASSERT_NE(viewToken, nullptr);
    EXPECT_EQ(view->windowTitle(), LoadLangString(10001) + QStringLiteral(" - ") + viewToken->DocumentName +
                                       QStringLiteral(" (3D)"))
        << view->windowTitle().toStdString();
    EXPECT_EQ(view->GetDocument(), cad->GetDocument());
    EXPECT_EQ(Window().GetActive3DView(), view);
    EXPECT_EQ(Window().GetActiveCadForm(), nullptr);
    EXPECT_TRUE(boxes.empty()) << "no longer waiting for its window";

    // Again, from the CAD window or from the tree's 3D-view node: the same window comes forward.
    EXPECT_TRUE(cad->ExecuteCommand(nullptr, 301, 0));
    CB3DProject* project = Window().GetProject(false);
    SPrjToken* token = project->FindTokenByDocumentAndKind(cad->GetDocument(), TTokenType::tt3DView);
    ASSERT_NE(token, nullptr);
    OpenNode(token);
    EXPECT_EQ(Views().size(), 1);
    EXPECT_EQ(token->Window.data(), view);

    // Closed, the view leaves the drawing: later edits reach no dead view.
    QPointer<TFormOpenGL> guard = view;
    delete view;
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(token->Window.data(), nullptr);
    auto* p = new CEntityPLine(cad->GetDocument()->GetCadManager());
    p->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    p->AddVertex(gcVERTEXPOS_LAST, 5, 5, 0);
    p->AutoCreateEUID();
    p->SetSelected(true);
    cad->GetDocument()->GetCadManager()->TestAndRepaint();

    // The tree opens it anew.
    OpenNode(token);
    ASSERT_EQ(Views().size(), 1);
    EXPECT_EQ(token->Window.data(), Views().front());
}

TEST_F(View3DWindowTest, ClosingADocumentClosesItsViewFirst)
{
    ASSERT_NE(OpenJob(), nullptr);
    TMainForm& w = Window();
    ASSERT_TRUE(w.NewEmptyDocument());
    CB3DProject* project = w.GetProject(false);
    CDocument* second = nullptr;
    for (int i = 0; SPrjToken* t = project->GetToken(i, true); ++i)
        if (t->Kind == TTokenType::ttDocSecondary)
            second = t->Document;
    ASSERT_NE(second, nullptr);
    TMainWndLink::Instance()->Open3DView(nullptr, second);
    QApplication::processEvents();
    ASSERT_EQ(Views().size(), 1);
    QPointer<TFormOpenGL> view = Views().front();
    EXPECT_TRUE(w.CloseDocument(second, false));
    QApplication::processEvents();
    EXPECT_TRUE(view.isNull());
}

namespace {

// A saved project of a small hill: a TIN on a grid of points and a polyline across it.
void MakeTerrainProject(const QString& path)
{
    QWidget owner;
    CB3DProject project(nullptr, nullptr, nullptr);
    project.SetMainWindow(&owner);
    SPrjToken* token = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
    CCadManager* cad = token->Document->GetCadManager();
    TSmartRef<ITrgManager> trg;
    ASSERT_EQ(GetTDIObject(trg.Put()), S_OK);
    auto height = [](double x, double y) { return 100 + 8 * std::exp(-((x - 50) * (x - 50) + (y - 40) * (y - 40)) / 900); };
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double x = i * 10, y = j * 8;
            auto* p = new CEntityPoint(cad);
            p->SetXYZ(x, y, height(x, y));
            p->SetCode(QString::number(i * 11 + j + 1));
            p->AutoCreateEUID();
            STrgInputVertex v;
            v.x = x, v.y = y, v.z = height(x, y);
            trg->AddVertex(&v);
        }
    ASSERT_EQ(trg->Triangulate(nullptr, nullptr), S_OK);
    auto* tinEntity = new CEntityTriangles(cad, 7);
    tinEntity->SetName(QStringLiteral("Terreno"));
    tinEntity->SetColor(tagCOLORSTRUCT::Rgb(120, 180, 90));
    tinEntity->SetTRGManagerObject(trg.Get());
    tinEntity->AutoCreateEUID();
    auto* road = new CEntityPLine(cad);
    for (int i = 0; i <= 10; ++i)
        road->AddVertex(gcVERTEXPOS_LAST, 5 + i * 9, 10 + i * 6, height(5 + i * 9, 10 + i * 6) + 0.5);
    road->SetColor(tagCOLORSTRUCT::Rgb(200, 0, 0));
    road->AutoCreateEUID();
    ASSERT_TRUE(project.SaveProjectAs(path));
}

} // namespace

TEST_F(View3DWindowTest, ASavedTerrainShowsItsModelAndPicksItsPolyline)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString file = Path(QStringLiteral("hill.gpf"));
    MakeTerrainProject(file);
    // GEMRA_VIEW3D_DEMO keeps a copy of the project, to try the window by hand.
    if (const QByteArray keep = qgetenv("GEMRA_VIEW3D_DEMO"); !keep.isEmpty())
        QFile::copy(file, QString::fromLocal8Bit(keep));
    ASSERT_TRUE(w.OpenProjectFile(file, false, true));
    CB3DProject* project = w.GetProject(false);
    CDocument* doc = project->GetMainDocument();
    TMainWndLink::Instance()->Open3DView(nullptr, doc);
    QApplication::processEvents();
    ASSERT_EQ(Views().size(), 1);
    TFormOpenGL* view = Views().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->Panel()));
    QApplication::processEvents();
    ASSERT_NE(view->Panel()->Scene(), nullptr);
    view->pcOptions->setCurrentWidget(view->tsView);
    ASSERT_EQ(view->ModelsToShowListBox->count(), 1);
    EXPECT_EQ(view->ModelsToShowListBox->item(0)->text(), QStringLiteral("Terreno"));
    EXPECT_LT(view->ViewObject()->Box().zmin, 101.0) << "the TIN frames the scene";
    // Seen from above with the polylines shown, a click on the road's middle selects it.
    view->ViewObject()->showPolylines = true;
    view->SetPredefinedView(cvpTop);
    CEntityPLine* road = static_cast<CEntityPLine*>(
        doc->GetCadManager()->FirstEntityObjByType(EWalkClass::PLine));
    ASSERT_NE(road, nullptr);
    SVertex mid;
    road->FirstVertex(mid);
    for (int i = 0; i < 5; ++i)
        road->NextVertex(mid);
    // The pixel of the vertex: scene units through the panel's ray are not needed on a top view,
    // the search of the pixel is.
    bool picked = false;
    for (int y = 0; y < view->Panel()->ClientHeight() && !picked; y += 2)
        for (int x = 0; x < view->Panel()->ClientWidth() && !picked; x += 2) {
            tagT_POINT3D p;
            if (view->Panel()->GetWorldCoordinates(x, y, p) == 2)
                continue;
            const TBrv3DVector d = view->ViewObject()->FromScene(p.X, p.Y, p.Z);
            if (std::abs(d.x - mid.X) < 0.6 && std::abs(d.y - mid.Y) < 0.6) {
                view->PanelMouseDown(Qt::LeftButton, Qt::NoModifier, x, y);
                picked = true;
            }
        }
    ASSERT_TRUE(picked);
    EXPECT_TRUE(road->ISSelected()) << "selected in the drawing, so the CAD window follows";
}
