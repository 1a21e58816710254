/*
 * Gives each test a fresh document with a CAD manager and an empty import log, and answers message
 * boxes with m_BoxAnswer while keeping their texts. Import runs the job import on that document
 * and log, and Points reads the drawing back by code for comparison. A test may call NewDocument
 * again between imports; the recorded boxes and the answer carry over.
 */
#include "tests/Fldbk/FldbkFixture.h"

#include "app/core/LangSupport.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CommandList.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"

void FldbkTest::SetUp()
{
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    FldbkSetLang(TestBinDir() + QStringLiteral("/Lang"), 1033);
    NewDocument();
    // The hook captures this fixture, so TearDown has to put the old one back before the fixture
    // is destroyed.
    m_OldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
        m_Boxes << text;
        return m_BoxAnswer;
    });
}

void FldbkTest::TearDown()
{
    SetMsgBoxHook(m_OldHook);
    m_Doc.reset();
}

void FldbkTest::NewDocument()
{
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
    // The log goes with the document: a file left in it would raise the already-imported question
    // in the new, empty drawing.
    m_Log.Clear();
}

CCadManager* FldbkTest::Mgr() const
{
    return m_Doc->GetCadManager();
}

std::map<QString, TDrawnPoint> FldbkTest::Points() const
{
    std::map<QString, TDrawnPoint> points;
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point) {
            auto* p = static_cast<CEntityPoint*>(e);
            // emplace keeps the first point of a repeated code and gives false for the next, so a
            // duplicate fails the test instead of vanishing in the map.
            EXPECT_TRUE(points
                            .emplace(p->GetCode(),
                                     TDrawnPoint{p->GetName(), p->GetPCodeValue(), p->GetX(), p->GetY(), p->GetZ()})
                            .second)
                << "two points with code " << qPrintable(p->GetCode());
        }
    return points;
}

int FldbkTest::EntityCount() const
{
    return Mgr()->GetEntityCount();
}

void FldbkTest::AddPointWithUndo(const QString& code, double x, double y)
{
    CUCmd_Point_CreateEntity_Params params;
    params.CadManager = Mgr();
    params.Code = code;
    params.X = x;
    params.Y = y;
    params.Z = 0;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(m_Doc->GetUndoList()->Add(new CUCmd_Point_CreateEntity(params)));
    ASSERT_FALSE(m_Doc->IsUndoEmpty());
}

TFldbkImportResult FldbkTest::Import(const QString& driver, int model, const QString& file, bool download)
{
    TFldbkImportChoice c;
    c.driverPath = driver;
    // Counted from 0: index 2 is the model drdtool is given as 3.
    c.modelIndex = model;
    c.file = file;
    c.download = download;
    return CFldbkJobImport::Run(m_Doc.get(), c, &m_Log);
}

QString FldbkTest::OrvikB()
{
    return TestBinDir() + QStringLiteral("/DRD/tsdrvOrvikB.drd");
}

QString FldbkTest::TestDriver()
{
    return QStringLiteral(TEST_PLUGIN_DIR "/testdrv.drd");
}

QString FldbkTest::Gsi(const QString& file)
{
    return TestDataDir() + QStringLiteral("/gsi/") + file;
}

QString FldbkTest::TestDriverSettingsFolder()
{
    TDRHostImp host;
    CLWideStr folder;
    host.GetFolder(DRH_FOLDER_SETTINGS, &folder);
    return folder.ToQString();
}
