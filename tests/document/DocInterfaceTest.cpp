// The document as plug-ins drive it through IRav3OMain: the table's simple answers and waiting
// slots, selection by rules, tags and extents, the builders as undo steps, layers, lines through
// points, automatic labels and the proxy settings.

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "document/Document.h"
#include "document/FormLayersParams.h"
#include "platform/com/ExternalViewSink.h"
#include "document/CDLOptionValues.h"
#include "document/CommandList.h"
#include "document/ContourStyle.h"
#include "document/DocumentHooks.h"
#include "document/ICDLManager.h"
#include "document/ICDLObject.h"
#include "document/IFileManager.h"
#include "document/IPLineBuilder.h"
#include "document/IPointBuilder.h"
#include "document/SelectByRules.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/cadengine/IGCADEntity.h"
#include "platform/cadengine/Layer.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "platform/raster/LImage.h"
#include "platform/tin/ITrgManager.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {
// Has the top bit set and so counts as a failure. It is expected where a main window or a named
// view is lacking, and also for a picture that cannot be loaded.
constexpr HRESULT kNoWindow = HResultFromBits(0x80000001u);
// The builders' failure. It must stay distinct from S_FALSE, which the builders give in normal
// work.
constexpr HRESULT kBuildFailed = HResultFromBits(0x80000000u);

// Answers every message box and keeps what it said.
class TBoxes {
public:
    // The hook captures this, so the object must stay where it was created while the hook is set.
    // Every box gets the same answer; a test that needs another one makes another object.
    explicit TBoxes(int answer = IDOK)
    {
        m_Prev = SetMsgBoxHook([this, answer](const QString& text, const QString& caption, unsigned) {
            texts.push_back(text);
            captions.push_back(caption);
            return answer;
        });
    }
    // Puts back whatever hook was there before, so nested objects must end in reverse order, as
    // block scope makes them do.
    ~TBoxes() { SetMsgBoxHook(m_Prev); }
    // Filled together, so the same index in both lists belongs to the same box.
    QStringList texts, captions;

private:
    TMsgBoxHook m_Prev;
};

// Keeps a hook of the document layer for one test.
template <class F> class THook {
public:
    // The old value is copied while the members are initialised, before the body overwrites the
    // slot. When F is deduced, both arguments must have the slot's exact type, which is why
    // callers wrap their lambda in std::function or name the type with decltype.
    THook(F& slot, F value) : m_Slot(slot), m_Old(slot) { slot = std::move(value); }
    ~THook() { m_Slot = m_Old; }

private:
    // A reference, so the slot must outlive this object; the destructor writes to it.
    F& m_Slot;
    F m_Old;
};

int CountOf(CCadManager* m, ECadObjType type)
{
    return m->GetEntityCountByType(type);
}

// The cast relies on the walk class letting only polylines through. With none in the drawing the
// result is null, so check it before use when the creation itself is in doubt.
CEntityPLine* LastPLine(CCadManager* m)
{
    return static_cast<CEntityPLine*>(m->LastEntityObjByType(EWalkClass::PLine));
}

// Walks with v as the cursor: NextVertex goes on from what the previous call left in it. Heights
// are dropped, and a polyline without vertices gives an empty vector.
std::vector<T_POINT2D> Vertices(const CEntityPLine* p)
{
    std::vector<T_POINT2D> out;
    SVertex v;
    for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
        out.push_back({v.X, v.Y});
    return out;
}
} // namespace

class DocInterfaceTest : public DocTest {
protected:
    // The document itself is the interface. The pointer is borrowed and ends with m_Doc.
    IRav3OMain* Intf() { return m_Doc.get(); }
    void SelectNothing() { m_Doc->UnselectAll(); }
};

TEST_F(DocInterfaceTest, TheTableAnswersAsDesigned)
{
    IRav3OMain* d = Intf();
    // Out pointers start as a non-null dummy here and in the tests below, so a null afterwards
    // proves that the call wrote to them.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(d->QueryInterface(IRav3OMain::iid, &out), S_OK);
    // S_OK comes with a null pointer, so a caller must test the pointer and not just the result.
    EXPECT_EQ(out, nullptr);
    // Holding the interface does not keep the document alive: both calls answer 0 and count
    // nothing.
    EXPECT_EQ(d->AddRef(), 0u);
    EXPECT_EQ(d->Release(), 0u);

    CLWideStr text(u"old");
    EXPECT_EQ(d->GetAppName(&text), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("Brevant Suite"));
    EXPECT_EQ(d->GetProjectFileName(&text), S_OK);
    // A project without a file still overwrites the text; otherwise the application name from the
    // previous call would remain in it.
    EXPECT_TRUE(text.IsEmpty());
    // Non-ASCII paths survive: the folder is handed over as UTF-16.
    m_Doc->SetWorkingFolder(QStringLiteral("/home/rilievi/Città-Ωmega/"));
    EXPECT_EQ(d->GetWorkingFolder(&text), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("/home/rilievi/Città-Ωmega/"));

    for (int kind : {0, 5}) {
        IGUIListSource* src = reinterpret_cast<IGUIListSource*>(1);
        EXPECT_EQ(d->GetListSource(kind, &src), S_OK);
        EXPECT_EQ(src, nullptr);
    }
    // S_FALSE passes the usual test for success, so a caller that wants to know whether the
    // command was taken must compare with S_OK.
    EXPECT_EQ(d->ExecuteCommand(4711, 0), S_FALSE);
    EXPECT_EQ(d->SetModified(), S_OK);
    EXPECT_TRUE(m_Doc->IsModified());
    EXPECT_EQ(d->Reserved01(), S_OK);
    EXPECT_EQ(d->Reserved04(), nullptr);
    EXPECT_EQ(d->ReservedNI01(1, 2, 3), E_NOTIMPL);
    EXPECT_EQ(d->ReservedNI34(), E_NOTIMPL);
    EXPECT_EQ(m_Doc->DocumentReserved(), E_NOTIMPL);
}

// These slots must fail in a definite way when there is no main window: the result says so and any
// out pointer is cleared.
TEST_F(DocInterfaceTest, WaitingSlotsGiveTheirStatedAnswers)
{
    IRav3OMain* d = Intf();
    IInOutManager* io = reinterpret_cast<IInOutManager*>(1);
    EXPECT_EQ(d->CreateInOutObject(&io), kNoWindow);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(d->DeleteInOutObject(nullptr), kNoWindow);
    // A pointer this document did not make is never destroyed.
    EXPECT_EQ(d->DeleteInOutObject(reinterpret_cast<IInOutManager*>(0x1234)), kNoWindow);
    void* vpm = reinterpret_cast<void*>(1);
    EXPECT_EQ(d->GetVPMObject(&vpm), kNoWindow);
    EXPECT_EQ(vpm, nullptr);
    // The empty first argument is refused before anything is exported.
    EXPECT_EQ(d->ExportMapExtract(u"", u"x.emp"), E_INVALIDARG);
    EXPECT_EQ(d->ProgressBegin(), S_OK) << "without main window progress does nothing";
}

namespace {
// A module's sink that keeps what the view told it.
class TRecordingSink final : public TComObject<IExternalViewSink> {
public:
    // The log is borrowed and is written to even by the destructor, so it must outlive the sink.
    // The test declares it as a local and destroys the document first.
    explicit TRecordingSink(QStringList* log) : m_Log(log) {}
    // The only sign a test gets that the last reference was released.
    ~TRecordingSink() override { *m_Log << QStringLiteral("released"); }
    int32_t SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b) override { return Add(u"bg", r, g, b); }
    int32_t SetForegroundColor(uint8_t r, uint8_t g, uint8_t b) override { return Add(u"fg", r, g, b); }
    int32_t SetColorTolerance(uint32_t t) override
    {
        *m_Log << QStringLiteral("tol %1").arg(t);
        // An odd value on purpose for the check below: CreateExternalView still answers 1, so a
        // sink's result is not passed on to the module.
        return 77;
    }
    // The refresh calls log nothing, which keeps the log to colours, tolerance and release and
    // lets the test compare exact positions.
    int32_t RefreshFirst() override { return 0; }
    int32_t RefreshSecond() override { return 0; }
    void RefreshThird() override {}
    int32_t RefreshFourth() override { return 0; }

private:
    int32_t Add(const char16_t* what, uint8_t r, uint8_t g, uint8_t b)
    {
        *m_Log << QStringLiteral("%1 %2 %3 %4").arg(QString::fromUtf16(what)).arg(r).arg(g).arg(b);
        return 0;
    }
    QStringList* m_Log;
};
} // namespace

TEST_F(DocInterfaceTest, ExternalViewLearnsTheColoursAndLivesAsLongAsTheEngine)
{
    QStringList log;
    // Starts from the current colours, so fields the test does not set keep their values when the
    // set is applied.
    CCadManager::SViewColors colours = Mgr()->GetViewColors();
    colours.Background = qRgb(10, 20, 30);
    colours.Foreground = qRgb(200, 210, 220);
    colours.Tolerance = 12;
    Mgr()->ApplyColorToAllView(colours);
    const int views = Mgr()->GetViewCount();
    // Only its address is used, as a window pointer that is not null. It is no widget, so the test
    // works only as long as nothing dereferences it.
    int window = 0;
    // the view takes over the reference the module hands
    EXPECT_EQ(Intf()->CreateExternalView(new TRecordingSink(&log), reinterpret_cast<QWidget*>(&window)), 1);
    EXPECT_EQ(Mgr()->GetViewCount(), views + 1);
    // The view passes on the current colours while it is being created, in a fixed order:
    // background, foreground, tolerance.
    EXPECT_EQ(log.join(u'|'), QStringLiteral("bg 10 20 30|fg 200 210 220|tol 12"));
    // every later change of the colours reaches the module
    std::swap(colours.Background, colours.Foreground);
    Mgr()->ApplyColorToAllView(colours);
    // Entries 0 to 2 came from the creation, so the swapped colours start at index 3.
    EXPECT_EQ(log.mid(3, 2).join(u'|'), QStringLiteral("bg 200 210 220|fg 10 20 30"));
    m_Doc.reset(); // the engine goes, and with it the view and its one reference
    EXPECT_EQ(log.last(), QStringLiteral("released"));
    // Exactly one release: the view holds the single reference it was handed and gives it back
    // once.
    EXPECT_EQ(log.count(QStringLiteral("released")), 1);
}

TEST_F(DocInterfaceTest, ColourAndLayerChoicesGoThroughTheirDialogs)
{
    IRav3OMain* d = Intf();
    uint8_t colour = 7;
    EXPECT_EQ(d->ChooseColour(&colour), 0) << "no picker in this program";
    // Stays at -1 if the picker is never called, which no real colour index would.
    int shownAt = -1;
    // The index goes both ways through one argument: the picker finds the caller's 7 in it and
    // leaves 42. The return value says whether the choice was confirmed.
    THook<decltype(DocumentHooks().ChooseColour)> pick(DocumentHooks().ChooseColour, [&](CGCadPalette* p, int& i) {
        EXPECT_NE(p, nullptr);
        shownAt = i;
        i = 42;
        return true;
    });
    EXPECT_EQ(d->ChooseColour(&colour), 1);
    EXPECT_EQ(shownAt, 7);
    EXPECT_EQ(colour, 42);
    // A null pointer counts as no choice and answers 0, the same as a missing or cancelled picker.
    EXPECT_EQ(d->ChooseColour(nullptr), 0);
    {
        // Covers the confirming picker for this block only; its destructor brings that one back.
        THook<decltype(DocumentHooks().ChooseColour)> cancel(DocumentHooks().ChooseColour,
                                                             [](CGCadPalette*, int&) { return false; });
        EXPECT_EQ(d->ChooseColour(&colour), 0);
        EXPECT_EQ(colour, 42) << "a cancelled choice changes nothing";
    }
    // the layers dialog in choosing mode; no layer comes back as an interface
    bool chooseMode = false;
    THook<decltype(DocumentHooks().ShowLayersDialog)> layers(DocumentHooks().ShowLayersDialog,
                                                             [&](TFormLayersParams& p) { chooseMode = p.Flag; });
    IUnknown* layer = reinterpret_cast<IUnknown*>(1);
    // Succeeds although no layer is handed out, so the null pointer is the caller's only sign.
    EXPECT_EQ(d->ChooseLayer(&layer), S_OK);
    EXPECT_TRUE(chooseMode);
    EXPECT_EQ(layer, nullptr);
}

// The counterpart of the waiting slots: the same call without a main window gives kNoWindow, while
// with one it succeeds and leaves the pointer null.
TEST_F(DocInterfaceTest, ThePrintLayoutObjectNeedsAMainWindow)
{
    // A plain QObject is enough, since the hook's type asks for nothing more.
    QObject mainWindow;
    THook main(DocumentHooks().MainWindow, std::function<QObject*()>([&]() { return &mainWindow; }));
    void* vpm = reinterpret_cast<void*>(1);
    EXPECT_EQ(Intf()->GetVPMObject(&vpm), S_OK);
    EXPECT_EQ(vpm, nullptr) << "no print layout kept yet";
}

TEST_F(DocInterfaceTest, InvertingTheSelectedPolylinesIsOneStep)
{
    auto* a = NewPLine({{0, 0}, {1, 0}, {2, 0}});
    auto* b = NewPLine({{5, 5}, {5, 6}});
    ASSERT_TRUE(a && b);
    // Starts from an empty selection, so only the two polylines chosen next can be inverted.
    SelectNothing();
    Mgr()->SelectOneEntity(a);
    Mgr()->SelectOneEntity(b);
    const int steps = m_Doc->GetUndoCount();
    EXPECT_EQ(Intf()->InvertSelectedVertexOrder(), S_OK);
    // Two polylines changed, yet the count grows by one: the user undoes the whole action at once.
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    EXPECT_NEAR(Vertices(a).front().X, 2, 1e-9);
    EXPECT_NEAR(Vertices(b).front().Y, 6, 1e-9);
    m_Doc->Undo();
    EXPECT_NEAR(Vertices(a).front().X, 0, 1e-9);
    EXPECT_NEAR(Vertices(b).front().Y, 5, 1e-9);
    SelectNothing();
    EXPECT_EQ(Intf()->InvertSelectedVertexOrder(), S_OK);
    // The undo above took the count back to its start, and an empty selection must not raise it
    // again even though the call answers S_OK.
    EXPECT_EQ(m_Doc->GetUndoCount(), steps) << "nothing selected, no step";
}

// Two kinds of refusal: E_POINTER where a plain result pointer is missing, E_INVALIDARG where the
// argument is a structure to fill or to read.
TEST_F(DocInterfaceTest, NullOutPointersAreRefused)
{
    IRav3OMain* d = Intf();
    EXPECT_EQ(d->GetAppName(nullptr), E_POINTER);
    EXPECT_EQ(d->GetCadManager(nullptr), E_POINTER);
    EXPECT_EQ(d->OpenTextFile(u"/tmp/x", 1, nullptr), E_POINTER);
    EXPECT_EQ(d->GetPLineBuilder(nullptr), E_POINTER);
    EXPECT_EQ(d->GetPointBuilder(nullptr), E_POINTER);
    EXPECT_EQ(d->GetContourLineManager(nullptr), E_POINTER);
    EXPECT_EQ(d->GetMaxEntityTag(nullptr), E_POINTER);
    EXPECT_EQ(d->GetActiveTrgEntity(nullptr), E_POINTER);
    EXPECT_EQ(d->GetSelectionExtents(nullptr, 1, 0), E_INVALIDARG);
    EXPECT_EQ(d->GetProxySettings(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetFolder(200, nullptr), E_POINTER);
    EXPECT_EQ(m_Doc->SelectEntitiesByRules(nullptr), E_INVALIDARG);
}

TEST_F(DocInterfaceTest, ADocumentWithoutCadManagerTouchesNothing)
{
    // A document with no manager behind it. Each call must cope by itself: some succeed with an
    // empty result, others fail, and the values below fix which does which.
    CDocument bare(nullptr, nullptr, nullptr, 1);
    IRav3OMain* d = &bare;
    ICadManager* cm = reinterpret_cast<ICadManager*>(1);
    EXPECT_EQ(d->GetCadManager(&cm), S_OK);
    // Succeeds with null, unlike GetContourLineManager below, which fails with E_FAIL.
    EXPECT_EQ(cm, nullptr);
    int32_t tag = 7;
    EXPECT_EQ(d->GetMaxEntityTag(&tag), S_OK);
    // The 7 put in before is replaced, so a caller does not go on with a stale tag.
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(d->FitViewAll(u"GEMRA_MAIN_VIEW"), kNoWindow);
    EXPECT_EQ(d->FitViewToRect(u"GEMRA_MAIN_VIEW", nullptr), kNoWindow);
    ICDLManager* cdl = nullptr;
    EXPECT_EQ(d->GetContourLineManager(&cdl), E_FAIL);
    EXPECT_EQ(cdl, nullptr);
    TSmartRef<IPointBuilder> pb;
    ASSERT_EQ(d->GetPointBuilder(pb.Put()), S_OK);
    uint32_t euid = 9;
    // The point builder reports a failure here, while the polyline builder below answers S_FALSE
    // in the same situation. Both clear the EUID.
    EXPECT_EQ(pb->Create(0, 0, u"", &euid), kBuildFailed);
    EXPECT_EQ(euid, 0u);
    TSmartRef<IPLineBuilder> lb;
    ASSERT_EQ(d->GetPLineBuilder(lb.Put()), S_OK);
    EXPECT_EQ(lb->AddVertex(0, 0, 0, 0), S_FALSE);
    EXPECT_EQ(lb->Create(0, 0, u"", &euid), S_FALSE); // no undo list: nothing made, still 1
    EXPECT_EQ(d->SelectByTag(0, 10), S_OK);
    EXPECT_EQ(d->DeleteEntitiesByTagRange(0, 10), S_OK);
    EXPECT_EQ(d->DeleteEntity(5), S_OK);
    EXPECT_EQ(d->Get3DModelsList(), nullptr);
    EXPECT_EQ(bare.SelectEntitiesByRules(nullptr), E_INVALIDARG);
    SSelectByRules rules;
    // With valid rules the missing manager is the reason for failure; with null rules the argument
    // is refused first, as the call before shows.
    EXPECT_EQ(bare.SelectEntitiesByRules(&rules), E_FAIL);
    bool created = true;
    EXPECT_EQ(bare.GetOrCreateLayer(QStringLiteral("X"), &created), nullptr);
    // Starts as true, so this proves that the flag is written on the failing path too.
    EXPECT_FALSE(created);
}

TEST_F(DocInterfaceTest, CadManagerFaceCountsByPickMaskAndFindsEntities)
{
    NewPoint(1, 1);
    NewPoint(2, 2);
    CEntityPLine* pl = NewPLine({{0, 0}, {5, 5}});
    CEntityText* t = NewText(QStringLiteral("T"), 3, 3);
    // Gives the text an owner, which IGetOwner has to return further down.
    t->SetParent(pl);
    ICadManager* cm = nullptr;
    ASSERT_EQ(Intf()->GetCadManager(&cm), S_OK);
    ASSERT_NE(cm, nullptr);
    // The counts are constant: AddRef does not raise the number and Release does not lower it, so
    // the manager's life does not depend on them.
    EXPECT_EQ(cm->AddRef(), 1u);
    EXPECT_EQ(cm->Release(), 1u);
    struct Case {
        int32_t mask, all;
    };
    // The mask is a set of bits. Bit 1 finds the two points, 2 the text and 4 the polyline; 8
    // finds nothing here, so 12 gives the polyline alone and 31 all four entities.
    for (Case c : {Case{1, 2}, Case{2, 1}, Case{4, 1}, Case{8, 0}, Case{12, 1}, Case{31, 4}}) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(cm->IGetEntityCount(c.mask), c.all);
        EXPECT_EQ(cm->IGetSelEntityCount(c.mask), 0);
    }
    pl->SetSelected(true, false);
    // Only the polyline is selected, so the count for its bit goes from 0 to 1.
    EXPECT_EQ(cm->IGetSelEntityCount(4), 1);
    IGCADEntity* e = nullptr;
    ASSERT_EQ(cm->IFindEntityByEUID(t->GetEUID(), &e), S_OK);
    EXPECT_EQ(e->IGetObjectID(), 12);
    IGCADEntity* owner = nullptr;
    ASSERT_EQ(e->IGetOwner(&owner), S_OK);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->IGetEUID(), pl->GetEUID());
    // Leads from the interface back to the very object in the drawing, not to a copy.
    EXPECT_EQ(Mgr()->GetCadEntityObject(owner), pl);
    EXPECT_EQ(cm->IFindEntityByEUID(999999, &e), E_FAIL);
    // The pointer from the earlier successful search is cleared, so a failed search cannot be
    // mistaken for the old entity.
    EXPECT_EQ(e, nullptr);
    // An interface kept past its entity answers without touching it.
    ASSERT_EQ(cm->IFindEntityByEUID(t->GetEUID(), &e), S_OK);
    // The interface is a separate object that survives its entity; from here on it answers 0 as
    // the ID and fails when asked for a name.
    delete t;
    EXPECT_EQ(e->IGetObjectID(), 0);
    CLWideStr name;
    EXPECT_EQ(e->IGetName(&name), E_FAIL);
}

TEST_F(DocInterfaceTest, SelectByRulesSelectsWhatTheRulesLetThrough)
{
    CEntityPoint* p1 = NewPoint(0, 0, 10, QStringLiteral("A100"));
    CEntityPoint* p2 = NewPoint(1, 0, 20, QStringLiteral("B200"));
    CEntityPLine* pl = NewPLine({{0, 0}, {1, 1}}, false, QStringLiteral("A300"));
    CEntityText* t = NewText(QStringLiteral("pozzetto"), 0, 0);
    CLayer* layer = m_Doc->GetOrCreateLayer(QStringLiteral("Recinzioni"), nullptr);
    pl->SetLayer(layer);
    struct Case {
        const char* name;
        std::function<void(SSelectByRules&)> set;
        // In the order in which the manager walks its entities, because the result is compared as
        // a whole vector; the same entities in another order would fail.
        std::vector<CCadEntity*> selected;
    };
    const std::vector<Case> cases = {
        {"points only", [](SSelectByRules& r) { r.Points = true; }, {p1, p2}},
        {"code starts with",
         [](SSelectByRules& r) {
             r.Points = r.PLines = true;
             r.UseCodeStarts = true;
             // Case is ignored: a lower case a finds A100 and A300. Both kinds are switched on, so
             // the polyline counts too.
             r.CodeStarts.Assign(u"a");
         },
         {p1, pl}},
        {"code contains",
         [](SSelectByRules& r) {
             r.Points = r.PLines = true;
             r.UseCodeContains = true;
             // Only B200 contains 20; A100 and A300 do not.
             r.CodeContains.Assign(u"20");
         },
         {p2}},
        {"code ends with",
         [](SSelectByRules& r) {
             r.Points = true;
             r.UseCodeEnds = true;
             // All three codes end in 00, but polylines are not switched on, so A300 stays out.
             r.CodeEnds.Assign(u"00");
         },
         {p1, p2}},
        {"layer without regard to case",
         [](SSelectByRules& r) {
             r.PLines = r.Points = true;
             r.UseLayer = true;
             r.Layer.Assign(u"recinzioni");
         },
         {pl}},
        {"height range",
         [](SSelectByRules& r) {
             r.Points = true;
             r.UseHeightRange = true;
             // The points lie at heights 10 and 20, so a range from 15 to 25 keeps the second one
             // only.
             r.ZMin = 15;
             r.ZMax = 25;
         },
         {p2}},
        {"free texts by word",
         [](SSelectByRules& r) {
             r.Texts = r.FreeTexts = true;
             r.UseText = true;
             r.WholeWords = true;
             // The text has no parent and so counts as free; case is ignored for words as well.
             // The next case asks for texts of points and therefore finds nothing.
             r.Text.Assign(u"POZZETTO");
         },
         {t}},
        {"texts of points only", [](SSelectByRules& r) { r.Texts = r.TextsOfPoints = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectNothing();
        SSelectByRules rules;
        c.set(rules);
        // Made anew for each case, so the count of boxes starts at zero and no real message box
        // stops the run.
        TBoxes boxes;
        ASSERT_EQ(m_Doc->SelectEntitiesByRules(&rules), S_OK);
        std::vector<CCadEntity*> got;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->ISSelected())
                got.push_back(e);
        EXPECT_EQ(got, c.selected);
        ASSERT_EQ(boxes.texts.size(), 1);
        // One box in either case: string 929 when nothing was selected, otherwise 928 with the
        // number filled in.
        EXPECT_EQ(boxes.texts[0],
                  c.selected.empty() ? LoadLangString(929) : FormatLangString(928, int(c.selected.size())));
        EXPECT_FALSE(boxes.captions[0].contains(QStringLiteral("...")));
    }
}

TEST_F(DocInterfaceTest, ContourRuleWithDeletedModelSelectsOnlyOrphans)
{
    auto* tin = new CEntityTriangles(Mgr(), 7);
    tin->AutoCreateEUID();
    tin->SetName(QStringLiteral("Terreno"));
    CEntityPLine* alive = NewPLine({{0, 0}, {1, 0}});
    alive->SetCDL(true);
    // A contour line remembers its model by the unique ID and not by EUID or pointer, which is why
    // it can outlast the model.
    alive->SetUIDOfEntityUsedToComputeThisIsoLine(tin->GetGCADUniqueID());
    CEntityPLine* orphan = NewPLine({{0, 1}, {1, 1}});
    orphan->SetCDL(true);
    // An ID that no entity here has makes the line look as if its model had been deleted.
    orphan->SetUIDOfEntityUsedToComputeThisIsoLine(tin->GetGCADUniqueID() + 1000);
    // Has no model set at all. It must not be taken for an orphan, so none of the three cases
    // expects it.
    CEntityPLine* unknown = NewPLine({{0, 2}, {1, 2}});
    unknown->SetCDL(true);
    struct Case {
        const char16_t* model;
        CCadEntity* expected;
    };
    // The first name is a marker and not a model's name: it asks for lines whose model cannot be
    // found. The second matches a model by name, and the third names no model and so selects
    // nothing.
    for (Case c : {Case{u"*$DELETED$*", orphan}, Case{u"Terreno", alive}, Case{u"Altro", nullptr}}) {
        SelectNothing();
        SSelectByRules r;
        r.ContourLines = true;
        r.UseSourceModel = true;
        r.SourceModel.Assign(c.model);
        TBoxes boxes;
        m_Doc->SelectEntitiesByRules(&r);
        EXPECT_EQ(m_Doc->GetSelEntityCount(), c.expected ? 1 : 0);
        EXPECT_EQ(Mgr()->FirstSelectEntityObj(), c.expected);
    }
}

TEST_F(DocInterfaceTest, SelectionExtentsAndFitting)
{
    SRavRect r{};
    // An empty selection is no failure but has no rectangle, hence S_FALSE.
    EXPECT_EQ(Intf()->GetSelectionExtents(&r, 1, 0), S_FALSE);
    CEntityPLine* a = NewPLine({{0, 0}, {10, 10}});
    CEntityPoint* b = NewPoint(20, 20);
    a->SetSelected(true, false);
    b->SetSelected(true, false);
    struct Case {
        double scale;
        int32_t firstOnly;
        SRavRect expected;
    };
    // Scaling works about the centre: 0 to 10 has its centre at 5 and a half width of 5, so scale
    // 2 gives -5 to 15. Scales of 0 and 1e50 are not usable and leave the rectangle as it is. With
    // firstOnly at 0 the point at 20,20 is included.
    for (Case c : {Case{2, 1, {-5, -5, 15, 15}}, Case{0, 1, {0, 0, 10, 10}}, Case{1e50, 1, {0, 0, 10, 10}},
                   Case{1, 0, {0, 0, 20, 20}}}) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(Intf()->GetSelectionExtents(&r, c.scale, c.firstOnly), S_OK);
        EXPECT_DOUBLE_EQ(r.MinX, c.expected.MinX);
        EXPECT_DOUBLE_EQ(r.MinY, c.expected.MinY);
        EXPECT_DOUBLE_EQ(r.MaxX, c.expected.MaxX);
        EXPECT_DOUBLE_EQ(r.MaxY, c.expected.MaxY);
    }
    EXPECT_EQ(Intf()->FitViewToRect(u"NO_SUCH_VIEW", nullptr), kNoWindow);
    EXPECT_EQ(Intf()->FitViewAll(u"NO_SUCH_VIEW"), kNoWindow);
}

TEST_F(DocInterfaceTest, TagsSelectDestroyAndMark)
{
    CEntityPoint* p[5];
    for (int i = 0; i < 5; ++i) {
        p[i] = NewPoint(i, 0);
        p[i]->SetTag(10 + i);
    }
    CEntityText* label = NewText(QStringLiteral("L"), 0, 0);
    // Shares its tag with the second point, so ranges must catch entities of every kind.
    label->SetTag(11);
    p[3]->SetNoDelete(true);
    int32_t tag = 0;
    EXPECT_EQ(Intf()->GetMaxEntityTag(&tag), S_OK);
    EXPECT_EQ(tag, 14);
    EXPECT_EQ(Intf()->SelectByTag(11, 12), S_OK);
    // Tag 11 belongs to a point and to the text, tag 12 to one point: three in all.
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 3);
    m_Doc->ClearModified();
    EXPECT_EQ(Intf()->DeleteEntitiesByTagRange(13, 12), S_OK); // first above last
    // A range whose first tag lies above its last is empty: all six entities stay and the document
    // is not marked as modified.
    EXPECT_EQ(Mgr()->GetEntityCount(), 6);
    EXPECT_FALSE(m_Doc->IsModified());
    // Taken before the deletion, so the protected point can be looked up again without relying on
    // its pointer.
    const uint32_t keep = p[3]->GetEUID();
    EXPECT_EQ(Intf()->DeleteEntitiesByTagRange(11, 13), S_OK);
    EXPECT_EQ(Mgr()->GetEntityCount(), 3); // 10, 13 (protected) and 14 remain
    EXPECT_NE(Mgr()->FindEntityByEUID(keep), nullptr);
    EXPECT_TRUE(m_Doc->IsModified()); // closing must ask to save
    // Deleting by tag marks the document as modified but cannot be undone, unlike DeleteEntity in
    // the next test.
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

TEST_F(DocInterfaceTest, DeleteEntityIsOneUndoStepWithItsLabelsFreed)
{
    CEntityPoint* p = NewPoint(1, 2, 3, QStringLiteral("P1"));
    CEntityText* label = NewText(QStringLiteral("P1"), 1, 2);
    label->SetParent(p);
    // The pointer is no use once the point is deleted; the EUID stays the same through undo and
    // redo.
    const uint32_t euid = p->GetEUID();
    EXPECT_EQ(Intf()->DeleteEntity(euid), S_OK);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_EQ(Mgr()->FindEntityByEUID(euid), nullptr);
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::Text), 1); // the label stays, free
    m_Doc->Undo();
    // Looked up again after undo: the point is back under its old EUID.
    auto* back = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(euid));
    ASSERT_NE(back, nullptr);
    // The label stayed in the drawing without an owner, and undo also has to attach it to the
    // point again.
    EXPECT_EQ(back->GetFirstLabel() != nullptr, true);
    m_Doc->Redo();
    EXPECT_EQ(Mgr()->FindEntityByEUID(euid), nullptr);
    // An unknown EUID adds no step.
    EXPECT_EQ(Intf()->DeleteEntity(999999), S_OK);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
}

TEST_F(DocInterfaceTest, PolylineBuilderMakesOneUndoStepPerCreate)
{
    TSmartRef<IPLineBuilder> b;
    ASSERT_EQ(Intf()->GetPLineBuilder(b.Put()), S_OK);
    EXPECT_EQ(b->Reserved02(1, 2, 3, 4), S_OK);
    // The reserved slots do not all answer alike: this one fails, while the one above succeeds.
    EXPECT_EQ(b->Reserved21(1, 2, 3, 4, 5, 6, 7), kBuildFailed);
    CEntityPoint* corner = NewPoint(0, 0);
    // The last argument is the EUID of a point for the vertex; the other two calls pass 0 for
    // none.
    EXPECT_EQ(b->AddVertex(0, 0, 1, corner->GetEUID()), S_FALSE);
    EXPECT_EQ(b->AddVertex(10, 0, 2, 0), S_FALSE);
    EXPECT_EQ(b->AddVertex(10, 10, 3, 0), S_FALSE);
    uint32_t euid = 0;
    // S_FALSE is the normal answer here, even when a polyline was made. Only the EUID tells
    // whether one exists.
    EXPECT_EQ(b->Create(0, 77, u"recinto", &euid), S_FALSE);
    auto* pl = dynamic_cast<CEntityPLine*>(Mgr()->FindEntityByEUID(euid));
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->GetTag(), 77);
    EXPECT_EQ(pl->GetName(), QStringLiteral("recinto"));
    EXPECT_EQ(pl->GetVertexCount(), 3);
    // The tag and the name are set for the one entity being created and cleared afterwards;
    // otherwise the next one would inherit 77 and recinto.
    EXPECT_EQ(m_Doc->GetCreationTag(), 0);
    EXPECT_TRUE(m_Doc->GetCreationName().isEmpty());
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    // The shorter forms chain to the longest: tag 0, empty text.
    b->AddVertex(0, 0, 0, 0);
    b->AddVertex(1, 1, 0, 0);
    EXPECT_EQ(b->Create(0), S_FALSE);
    EXPECT_EQ(LastPLine(Mgr())->GetTag(), 0);
    EXPECT_EQ(m_Doc->GetUndoCount(), 2);
    // Without vertices nothing is made, and the answer is still 1.
    EXPECT_EQ(b->Create(0, 5, u"x", &euid), S_FALSE);
    // The earlier EUID is overwritten with 0, the only sign that nothing was made. It also shows
    // that the previous Create used up its vertices.
    EXPECT_EQ(euid, 0u);
    EXPECT_EQ(m_Doc->GetUndoCount(), 2);
    m_Doc->Undo();
    m_Doc->Undo();
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::PLine), 0);
    m_Doc->Redo();
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::PLine), 1);
    // Redo brings back the first polyline, the one with three vertices, since the undos ran from
    // the newest step backwards.
    EXPECT_EQ(Vertices(LastPLine(Mgr())).size(), 3u);
}

TEST_F(DocInterfaceTest, PointBuilderMakesPointsWithIncrementalCodes)
{
    TSmartRef<IPointBuilder> b;
    ASSERT_EQ(Intf()->GetPointBuilder(b.Put()), S_OK);
    uint32_t first = 0, second = 0, undefined = 0;
    ASSERT_EQ(b->Create(0, 0, nullptr, &undefined), S_FALSE);
    auto* u = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(undefined));
    ASSERT_NE(u, nullptr);
    // A coordinate that was not set is stored as undefined and not as 0, so it cannot pass for a
    // real place at the origin.
    EXPECT_TRUE(IsUndefinedReal(u->GetX()));
    b->SetX(100);
    b->SetY(200);
    b->SetZ(5);
    ASSERT_EQ(b->Create(0, 3, u"pilastro", &first), S_FALSE);
    ASSERT_EQ(b->Create(0, 3, u"pilastro", &second), S_FALSE); // X, Y, Z kept
    auto* p1 = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(first));
    auto* p2 = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(second));
    ASSERT_TRUE(p1 && p2);
    EXPECT_DOUBLE_EQ(p2->GetX(), 100);
    EXPECT_DOUBLE_EQ(p2->GetZ(), 5);
    // Both points come from the same builder values, so the code is what tells them apart.
    EXPECT_NE(p1->GetCode(), p2->GetCode());
    EXPECT_EQ(p1->GetTag(), 3);
    // Three calls to Create, three steps, the point without coordinates included.
    EXPECT_EQ(m_Doc->GetUndoCount(), 3);
    m_Doc->Undo();
    EXPECT_EQ(Mgr()->FindEntityByEUID(second), nullptr);
    m_Doc->Redo();
    EXPECT_NE(Mgr()->FindEntityByEUID(second), nullptr);
}

TEST_F(DocInterfaceTest, ContourLinesFromTheActiveTinAndCloud)
{
    ICDLManager* none = reinterpret_cast<ICDLManager*>(1);
    EXPECT_EQ(Intf()->GetContourLineManager(&none), E_FAIL);
    // Contour lines need an active model; without one the call fails and clears the pointer.
    EXPECT_EQ(none, nullptr);

    auto* tin = new CEntityTriangles(Mgr(), 7);
    tin->AutoCreateEUID();
    Mgr()->SetActiveTriangles(tin);
    TSmartRef<ICDLManager> cdl;
    ASSERT_EQ(Intf()->GetContourLineManager(cdl.Put()), S_OK);
    // The source sets the smoothing: 3 for triangles here, 0 for a point cloud further down.
    EXPECT_EQ(m_Doc->GetContourStyle(false).SmoothLevel, 3);

    double v = 0;
    cdl->GetMaxElevation(&v);
    EXPECT_DOUBLE_EQ(v, 100.0);
    struct Case {
        bool area;
        double in, stored;
    };
    // Unusable values fall back to the lower limit, 0.5 for length and 0.1 for area. That goes for
    // 0.3 and -1, for NaN, and also for 1e39, which is larger than a float can hold; 0.7 and 2.5
    // are stored as they are.
    for (Case c : {Case{false, 0.3, 0.5}, Case{false, 0.7, 0.7}, Case{false, 1e39, 0.5}, Case{true, -1, 0.1},
                   Case{true, std::nan(""), 0.1}, Case{true, 2.5, 2.5}}) {
        if (c.area) {
            cdl->SetMinArea(c.in);
            cdl->GetMinArea(&v);
        } else {
            cdl->SetMinLength(c.in);
            cdl->GetMinLength(&v);
        }
        EXPECT_DOUBLE_EQ(v, c.stored);
    }

    TSmartRef<ICDLObject> line;
    ASSERT_EQ(cdl->CreateContourLine(1, 120.0, line.Put()), S_OK);
    EXPECT_EQ(line->BeginPart(), kBuildFailed); // nothing to break yet
    line->AddVertex(0, 0);
    // One vertex makes no line. The refusal leaves the object usable, so the vertices added next
    // join the first one.
    EXPECT_EQ(line->Commit(), E_INVALIDARG);
    line->AddVertex(10, 0);
    line->AddVertex(10, 10);
    line->SetClosed(1);
    EXPECT_EQ(line->Commit(), S_OK);
    CEntityPLine* made = LastPLine(Mgr());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsCDL());
    EXPECT_TRUE(made->IsClosed());
    EXPECT_EQ(made->GetUIDOfEntityUsedToComputeThisIsoLine(), tin->GetGCADUniqueID());
    // The refused commit left no step; only the successful one counts.
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);

    TSmartRef<ICDLObject> open;
    cdl->CreateContourLine(2, 150.0, open.Put());
    open->AddVertex(0, 0);
    open->AddVertex(5, 0);
    EXPECT_EQ(open->Commit(), S_OK);
    EXPECT_FALSE(LastPLine(Mgr())->IsClosed());

    // Clears the triangles first, so the point cloud is the only active source.
    Mgr()->SetActiveTriangles(nullptr);
    auto* cloud = new CEntityPointCloud(Mgr());
    cloud->AutoCreateEUID();
    Mgr()->SetActivePointCloud(cloud);
    TSmartRef<ICDLManager> cloudCdl;
    ASSERT_EQ(Intf()->GetContourLineManager(cloudCdl.Put()), S_OK);
    EXPECT_EQ(m_Doc->GetContourStyle(false).SmoothLevel, 0);
    EXPECT_EQ(m_Doc->GetContourStyle(true).SmoothLevel, 0);
    TSmartRef<ICDLObject> c;
    cloudCdl->CreateContourLine(1, 1.0, c.Put());
    c->AddVertex(0, 0);
    c->AddVertex(1, 0);
    // Allowed now that there are vertices: it breaks the line, so 0 to 1 and 2 to 3 are separate
    // parts of one contour line.
    c->BeginPart();
    c->AddVertex(2, 0);
    c->AddVertex(3, 0);
    EXPECT_EQ(c->Commit(), S_OK);
    EXPECT_EQ(LastPLine(Mgr())->GetUIDOfEntityUsedToComputeThisIsoLine(), cloud->GetGCADUniqueID());
}

TEST_F(DocInterfaceTest, ShowOptionsDeletesOnlyItsOwnModelsLines)
{
    auto* tin = new CEntityTriangles(Mgr(), 7);
    tin->AutoCreateEUID();
    Mgr()->SetActiveTriangles(tin);
    CEntityPLine* mine = NewPLine({{0, 0}, {1, 0}});
    mine->SetCDL(true);
    mine->SetUIDOfEntityUsedToComputeThisIsoLine(tin->GetGCADUniqueID());
    CEntityPLine* other = NewPLine({{0, 1}, {1, 1}});
    other->SetCDL(true);
    // A contour line of another model, which must survive just as the plain polyline does.
    other->SetUIDOfEntityUsedToComputeThisIsoLine(tin->GetGCADUniqueID() + 7);
    CEntityPLine* plain = NewPLine({{0, 2}, {1, 2}});
    (void)plain;
    // The IDs are kept because the line may be gone after ShowOptions, and its pointer with it.
    const uint32_t mineId = mine->GetEUID(), otherId = other->GetEUID();
    TSmartRef<ICDLManager> cdl;
    ASSERT_EQ(Intf()->GetContourLineManager(cdl.Put()), S_OK);

    // Without a dialog nobody confirms.
    EXPECT_EQ(cdl->ShowOptions(), S_OK);
    // Captured by reference, so one hook can play first the cancelled and then the confirmed
    // dialog.
    bool answer = true;
    THook hook(DocumentHooks().ShowContourLineOptions,
               std::function<bool(CDocument*, SContourStyle*, SContourStyle*, SCDLOptionValues&)>(
                   [&](CDocument*, SContourStyle*, SContourStyle*, SCDLOptionValues& v) {
                       // Written even when the dialog is cancelled. The values must then be thrown
                       // away, which the check for 0.0 below proves.
                       v.MinElevation = 50;
                       v.FillGaps = true;
                       return answer;
                   }));
    answer = false;
    EXPECT_EQ(cdl->ShowOptions(), S_OK);
    double minZ = 0;
    cdl->GetMinElevation(&minZ);
    EXPECT_DOUBLE_EQ(minZ, 0.0);
    answer = true;
    // S_FALSE means confirmed and S_OK means cancelled, the reverse of what the names suggest.
    EXPECT_EQ(cdl->ShowOptions(), S_FALSE);
    cdl->GetMinElevation(&minZ);
    EXPECT_DOUBLE_EQ(minZ, 50.0);
    int32_t fill = 0;
    cdl->GetFillGaps(&fill);
    EXPECT_EQ(fill, 1);
    EXPECT_EQ(Mgr()->FindEntityByEUID(mineId), nullptr);
    EXPECT_NE(Mgr()->FindEntityByEUID(otherId), nullptr);
    // Three polylines less the one belonging to the active model.
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::PLine), 2);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    m_Doc->Undo();
    EXPECT_NE(Mgr()->FindEntityByEUID(mineId), nullptr);
}

TEST_F(DocInterfaceTest, GetOrCreateLayerAndLinesThroughPoints)
{
    bool created = true;
    // A name of blanks only is treated as empty and leads to layer zero, which is not a new layer.
    EXPECT_EQ(m_Doc->GetOrCreateLayer(QStringLiteral("   "), &created), Mgr()->GetLayerZero());
    EXPECT_FALSE(created);
    CLayer* made = m_Doc->GetOrCreateLayer(QStringLiteral(" Confini "), &created);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(created);
    // Blanks around the name are cut off, so the search for Confini below finds this layer and
    // makes no second one.
    EXPECT_EQ(made->GetName(), QStringLiteral("Confini"));
    EXPECT_EQ(made->GetColor().kind, 2);
    EXPECT_EQ(made->GetColor().value[0], 7);
    EXPECT_FLOAT_EQ(made->GetPenThick(), 100.0f);
    EXPECT_EQ(m_Doc->GetOrCreateLayer(QStringLiteral("Confini"), &created), made);
    EXPECT_FALSE(created);

    struct Case {
        bool extend;
        T_POINT2D a, b, from, to;
    };
    // Extending moves each end outwards by 100000 along the line, so 0 and 10 become -100000 and
    // 100010. Two equal points have no direction and stay where they are, but still make a line
    // and a step.
    for (Case c : {Case{true, {0, 0}, {10, 0}, {-100000, 0}, {100010, 0}}, Case{false, {1, 2}, {3, 4}, {1, 2}, {3, 4}},
                   Case{true, {5, 5}, {5, 5}, {5, 5}, {5, 5}}}) {
        const int steps = m_Doc->GetUndoCount();
        m_Doc->AddLineThroughPoints(c.extend, c.a, c.b);
        EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
        const auto v = Vertices(LastPLine(Mgr()));
        ASSERT_EQ(v.size(), 2u);
        EXPECT_TRUE(LastPLine(Mgr())->IsGuideLine());
        EXPECT_NEAR(v[0].X, c.from.X, 1e-6);
        EXPECT_NEAR(v[0].Y, c.from.Y, 1e-6);
        EXPECT_NEAR(v[1].X, c.to.X, 1e-6);
        EXPECT_NEAR(v[1].Y, c.to.Y, 1e-6);
    }
}

TEST_F(DocInterfaceTest, AutomaticLabelsAndTheUndoOfTheirEntity)
{
    // Two different failures: EUID 0 is a bad argument, while a number that no entity has gives
    // E_FAIL.
    EXPECT_EQ(Intf()->CreateAutoLabel(0, 0), E_INVALIDARG);
    EXPECT_EQ(Intf()->CreateAutoLabel(424242, 0), E_FAIL);
    THook hook(DocumentHooks().AutoLabel, std::function<bool(TAutoLabel&)>([](TAutoLabel& l) {
                   l.Text = QStringLiteral("[CODICE]");
                   l.Size = 0.0025;
                   l.DeltaX = 0.5;
                   l.DeltaY = -0.5;
                   return false; // switched off: CreateAutoLabel does not look at the switch
               }));
    TSmartRef<IPointBuilder> b;
    Intf()->GetPointBuilder(b.Put());
    b->SetX(10);
    b->SetY(10);
    b->SetZ(0);
    uint32_t euid = 0;
    b->Create(0, 0, nullptr, &euid);
    ASSERT_EQ(Intf()->CreateAutoLabel(euid, 0), S_OK);
    auto* p = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(euid));
    ASSERT_NE(p, nullptr);
    CEntityText* label = p->GetFirstLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetUnparsedText(), QStringLiteral("[CODICE]"));
    // The size is multiplied by a million on its way into the text: 0.0025 becomes 2500.
    EXPECT_NEAR(label->GetFontSize(), 2500.0f, 0.01);
    // A second call leaves an entity with a label alone.
    EXPECT_EQ(Intf()->CreateAutoLabel(euid, 0), S_OK);
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::Text), 1);
    // The label adds no step of its own. It belongs to the one that created the point, which is
    // why a single undo below removes both.
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    // Undoing the creation takes the label too; redoing brings both back.
    m_Doc->Undo();
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::Text), 0);
    EXPECT_EQ(CountOf(Mgr(), ECadObjType::Point), 0);
    m_Doc->Redo();
    ASSERT_NE(dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(euid)), nullptr);
    EXPECT_NE(static_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(euid))->GetFirstLabel(), nullptr);

    // ApplyAutoLabelAndTypology does nothing without main window or with labels off.
    CEntityPoint* q = NewPoint(1, 1);
    EXPECT_EQ(Intf()->ApplyAutoLabelAndTypology(q->GetEUID(), 0), S_OK);
    // The hook still answers false and there is no main window, so either reason is enough to
    // leave the point without a label.
    EXPECT_EQ(q->GetFirstLabel(), nullptr);
}

TEST_F(DocInterfaceTest, ProxySettingsAreReadCutAndHandedOn)
{
    struct Case {
        const char* name;
        int mode, port;
        QString address;
        int expectedMode, expectedPort;
        int expectedAddressLength;
    };
    // Ports outside the valid range, 0 and 70000, become 80, and mode 5 becomes 1. A text of 200
    // characters is cut to 63, which leaves room for the closing zero in a field of 64.
    const Case cases[] = {
        {"port 0", 1, 0, QStringLiteral("proxy.local"), 1, 80, 11},
        {"port 70000", 5, 70000, QStringLiteral("proxy.local"), 1, 80, 11},
        {"plain", 1, 3128, QStringLiteral("proxy.local"), 1, 3128, 11},
        {"system", 0, 8080, QString(), 0, 8080, 0},
        {"200 characters", 1, 8080, QString(200, QChar('a')), 1, 8080, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THook hook(DocumentHooks().ReadProxySettings,
                   std::function<bool(int&, QString&, int&, QString&, QString&)>(
                       [&](int& mode, QString& address, int& port, QString& user, QString& password) {
                           mode = c.mode;
                           address = c.address;
                           port = c.port;
                           user = QString(200, QChar('u'));
                           password = QStringLiteral("segreto");
                           return true;
                       }));
        SRavProxySettings s;
        // Fills the structure with non-zero bytes, so a text written without its closing zero
        // would run on and give the wrong length.
        std::memset(&s, 0x55, sizeof s);
        ASSERT_EQ(Intf()->GetProxySettings(&s), S_OK);
        EXPECT_EQ(s.Mode, c.expectedMode);
        EXPECT_EQ(s.PortHTTP, c.expectedPort);
        EXPECT_EQ(std::u16string(s.AddressHTTP).size(), size_t(c.expectedAddressLength));
        EXPECT_EQ(std::u16string(s.UserID).size(), 63u);
        EXPECT_EQ(std::u16string(s.Password), u"segreto");
    }
}

namespace {
class TProxyClient : public TComObject<IProxyClient> {
public:
    HRESULT SetProxy(const char16_t* a, int32_t p, const char16_t* u, const char16_t* pw) override
    {
        // Copies the texts, since the pointers need not be valid after the call.
        address = a, port = p, user = u, password = pw;
        ++calls;
        return S_OK;
    }
    std::u16string address, user, password;
    // No valid port, so a client that was never called cannot look as if it had been given one.
    int32_t port = -1;
    int calls = 0;
};
} // namespace

TEST_F(DocInterfaceTest, ApplyProxySettingsGivesEachClientItsProxy)
{
    // Mode 0 must hand over empty texts and port 0 even though the hook supplies an address and a
    // user; otherwise the client would keep using them.
    for (int mode : {1, 0}) {
        THook hook(DocumentHooks().ReadProxySettings,
                   std::function<bool(int&, QString&, int&, QString&, QString&)>(
                       [mode](int& m, QString& address, int& port, QString& user, QString& password) {
                           m = mode;
                           address = QStringLiteral("10.0.0.1");
                           port = 8080;
                           user = QStringLiteral("geometra");
                           password = QStringLiteral("pw");
                           return true;
                       }));
        // Adopt takes over the reference that the new object starts with, without adding another.
        TSmartRef<TProxyClient> a = TSmartRef<TProxyClient>::Adopt(new TProxyClient);
        // The second client may be null; the first still gets its settings.
        ASSERT_EQ(Intf()->ApplyProxySettings(a.Get(), nullptr), S_OK);
        EXPECT_EQ(a->calls, 1);
        EXPECT_EQ(a->address, mode ? u"10.0.0.1" : u"");
        EXPECT_EQ(a->port, mode ? 8080 : 0);
        EXPECT_EQ(a->user, mode ? u"geometra" : u"");
        EXPECT_EQ(a->password, mode ? u"pw" : u"");
    }
}

TEST_F(DocInterfaceTest, TextFilesThroughTheDocument)
{
    const QString path = WriteHomeFile(QStringLiteral("drv.txt"), "P1,10,20\r\nP2,30,40\r\n");
    TSmartRef<IFileManager> f;
    // utf16 points into path, so the string must stay alive during the call.
    ASSERT_EQ(Intf()->OpenTextFile(reinterpret_cast<const char16_t*>(path.utf16()), 1, f.Put()), S_OK);
    char buf[32];
    ASSERT_EQ(f->ReadToken(buf, 32, ","), S_OK);
    EXPECT_STREQ(buf, "P1");
    // A path in a folder that does not exist: still 0, and the reads answer -1.
    const QString bad = TestHome() + QStringLiteral("/missing/dir/x.txt");
    TSmartRef<IFileManager> g;
    ASSERT_EQ(Intf()->OpenTextFile(reinterpret_cast<const char16_t*>(bad.utf16()), 1, g.Put()), S_OK);
    ASSERT_TRUE(g);
    // An opening that failed shows only here, at the first read, so callers cannot rely on the
    // result of OpenTextFile.
    EXPECT_EQ(g->ReadLine(buf, 32), -1);
    // Trying to open the file must not create the missing folders on the way.
    EXPECT_FALSE(QDir(TestHome() + QStringLiteral("/missing")).exists());
}

namespace {
QString WritePng(const QString& name)
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString path = TestHome() + QLatin1Char('/') + name;
    // Saving an image does not create folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path, "PNG");
    return path;
}

void SetPath(char16_t (&field)[256], const QString& text)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    const std::u16string s = text.toStdU16String();
    // A text of 256 characters or more fills the field and leaves no closing zero, as a module
    // might hand it over.
    std::copy_n(s.begin(), std::min<size_t>(s.size(), 256), field);
}

QString LoadedFrom(const SRavImageLoad& r)
{
    return QString::fromUtf16(r.LoadedFrom);
}
} // namespace

TEST_F(DocInterfaceTest, RasterImagesAreFoundAskedForOrRefused)
{
    const QString here = WritePng(QStringLiteral("img/ortofoto.png"));
    const QString chosen = WritePng(QStringLiteral("other/scelta.png"));
    // Static, so that the lambda below can read it without capturing anything.
    static QString s_Chosen;
    s_Chosen = chosen;
    const TImgOpenFileAsker oldAsker = imgSetOpenFileAsker([](QObject*) { return s_Chosen; });
    const QString missing = TestHome() + QStringLiteral("/nowhere/ortofoto.png");
    struct Case {
        const char* name;
        QString path;
        uint32_t flags;
        int answer;
        HRESULT result;
        int questions;
        // The path expected in LoadedFrom; an empty one means that the case does not check it.
        QString from;
    };
    // The user is asked only if the file is missing and the flag allows it. On refusal the path
    // that was tried is reported; after a choice it is the chosen file.
    const Case cases[] = {
        {"found at once, no question", here, RAVIMG_ASK_USER, IDYES, S_OK, 0, here},
        {"missing, no search, no question", missing, 0, IDYES, kNoWindow, 0, missing},
        {"missing, question refused", missing, RAVIMG_ASK_USER, IDNO, kNoWindow, 1, missing},
        {"missing, file chosen", missing, RAVIMG_ASK_USER, IDYES, S_OK, 1, chosen},
        {"second place without project", missing, RAVIMG_SECOND_PLACE, IDYES, kNoWindow, 0, missing},
        {"not a picture", WriteHomeFile(QStringLiteral("bad.png"), "garbage"), 0, IDYES, kNoWindow, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBoxes boxes(c.answer);
        SRavImageLoad r;
        SetPath(r.Path, c.path);
        r.Flags = c.flags;
        EXPECT_EQ(Intf()->LoadRasterImage(&r), c.result);
        // The image is set exactly when the call succeeds, so either can be tested.
        EXPECT_EQ(r.Image != nullptr, c.result == S_OK);
        EXPECT_EQ(boxes.texts.size(), c.questions);
        if (!c.from.isEmpty()) {
            EXPECT_EQ(LoadedFrom(r), c.from);
        }
        if (c.questions) {
            EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("ortofoto.png")));
        }
        if (r.Image) {
            EXPECT_EQ(r.Image->GetWidth(), 4);
            // The caller owns the loaded image and has to release it.
            r.Image->Release();
        }
    }
    // A path that fills its field with no zero is read within the field.
    SRavImageLoad full;
    std::fill(std::begin(full.Path), std::end(full.Path), u'a');
    EXPECT_EQ(Intf()->LoadRasterImage(&full), kNoWindow);
    // The input has no closing zero but the output must have one, so the reported path is cut to
    // at most 255 characters.
    EXPECT_EQ(full.LoadedFrom[255], u'\0');
    EXPECT_EQ(Intf()->LoadRasterImage(nullptr), kNoWindow);

    // This variant carries its paths as strings and not in fields of fixed length.
    SRavImageLoadEx ex;
    ex.Path.Assign(here);
    EXPECT_EQ(Intf()->LoadRasterImageEx(&ex), S_OK);
    ASSERT_NE(ex.Image, nullptr);
    EXPECT_EQ(ex.LoadedFrom.ToQString(), here);
    ex.Image->Release();
    imgSetOpenFileAsker(oldAsker);
}

TEST_F(DocInterfaceTest, AProjectNeverSavedHasNoFolderUntilSaved)
{
    std::vector<int32_t> commands;
    THook run(DocumentHooks().ExecuteCommand, std::function<bool(int32_t, intptr_t)>([&](int32_t id, intptr_t) {
                  commands.push_back(id);
                  return true;
              }));
    // Whatever the user answers, the result is S_FALSE, because there is no project folder
    // afterwards either way. Only the command list shows the difference.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        commands.clear();
        TBoxes boxes(answer);
        EXPECT_EQ(Intf()->CheckProjectFolder(nullptr, nullptr), S_FALSE);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(LoadLangString(1500)));
        // Confirmed, the main window saves (file.save); without a project there is still no folder.
        EXPECT_EQ(commands, answer == IDOK ? std::vector<int32_t>{102} : std::vector<int32_t>{});
    }
    TBoxes boxes(IDCANCEL);
    EXPECT_EQ(Intf()->CheckProjectFolder(u"Modulo", u"Salvare il progetto?"), S_FALSE);
    // The module's own text and caption replace the standard ones when they are given.
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Salvare il progetto?"));
    EXPECT_EQ(boxes.captions.value(0), QStringLiteral("Modulo"));
}

TEST_F(DocInterfaceTest, ApplyAutoLabelAndTypologyLabelsNewEntitiesWithAMainWindow)
{
    QObject mainWindow;
    THook main(DocumentHooks().MainWindow, std::function<QObject*()>([&]() { return &mainWindow; }));
    // Captured by reference, so the switch can be turned on later without setting the hook again.
    bool on = false;
    THook label(DocumentHooks().AutoLabel, std::function<bool(TAutoLabel&)>([&](TAutoLabel& l) {
                    l.Text = QStringLiteral("[CODICE]");
                    return on;
                }));
    CEntityPoint* p = NewPoint(1, 1);
    EXPECT_EQ(Intf()->ApplyAutoLabelAndTypology(p->GetEUID(), 0), S_OK);
    // The hook fills in the text but answers false. This call respects the switch, whereas
    // CreateAutoLabel ignores it.
    EXPECT_EQ(p->GetFirstLabel(), nullptr); // labels off
    on = true;
    // EUID 0 and an unknown EUID are passed over with S_OK, where CreateAutoLabel reports a
    // failure for each.
    EXPECT_EQ(Intf()->ApplyAutoLabelAndTypology(0, 0), S_OK);
    EXPECT_EQ(Intf()->ApplyAutoLabelAndTypology(987654, 0), S_OK);
    EXPECT_EQ(Intf()->ApplyAutoLabelAndTypology(p->GetEUID(), 0), S_OK);
    EXPECT_NE(p->GetFirstLabel(), nullptr);
}
