/*
 * Checks the document's CAD manager where it meets the field book, the message box, the field-book
 * module and the text scale dialog. ManagerTest links one drawing point to book point 42 by UID,
 * so a property set through the manager can be read back from the book while a receiver records
 * the notices. The conversion and module tests supply TFBModule, which is project and document in
 * one object and makes converters with a predictable result. Hooks and log sinks outlive a single
 * test, so tests that replace them put the former ones back.
 */
#include "tests/document/DocTestFixture.h"

#include "app/core/DebugLogSink.h"
#include "app/core/LangSupport.h"
#include "dialogs/FormScalaConversioneTesti.h"
#include "document/DocumentHooks.h"
#include "mainwindow/DocumentHooksImpl.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <array>

namespace {
struct TNoticeRecorder : INotifyReceiver {
    std::vector<uint32_t> codes;
    void OnNotify(const SGCadNotice& n) override
    {
        // Other notices are dropped, so tests can compare the recorded list exactly.
        if (n.Code >= 2311 && n.Code <= 2319)
            codes.push_back(n.Code);
    }
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The recorder is a member of the fixture and is not counted. It has to be unregistered in
    // TearDown, before the fixture goes.
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
};

// Shared by all tests of the program, so a test clears it before counting entries. An entry is
// level, source and text joined by spaces.
std::vector<QString> g_log;
void RecordLog(char level, const QString& source, const QString& text)
{
    g_log.push_back(QString(QChar(level)) + u' ' + source + u' ' + text);
}

// A field-book module whose converter adds 1000 to every coordinate.
class TConverter final : public TComObject<IFBConverter> {
public:
    explicit TConverter(HRESULT result) : m_result(result) {}
    HRESULT AddPoint(double x, double y, double z, double a, double b) override
    {
        m_pts.push_back({x + 1000, y + 1000, z + 1000});
        extras += a + b;
        return S_OK;
    }
    // The points were already shifted in AddPoint, so they can be fetched even when this reports a
    // failure. An output that stays untouched thus shows that the caller stopped at the result.
    HRESULT DoConvert() override { return m_result; }
    HRESULT GetPoint(int i, double* x, double* y, double* z) override
    {
        *x = m_pts[size_t(i)][0];
        *y = m_pts[size_t(i)][1];
        *z = m_pts[size_t(i)][2];
        return S_OK;
    }
    double extras = 0;

private:
    HRESULT m_result;
    std::vector<std::array<double, 3>> m_pts;
};

class TFBModule final : public TComObject<IFBProject, IFBDocument> {
public:
    HRESULT GetDocument(int32_t, IFBDocument** out) override
    {
        *out = this;
        AddRef();
        return S_OK;
    }
    HRESULT CreateLocalToGPSConverter(IFBConverter** out) override
    {
        *out = new TConverter(convertResult);
        return S_OK;
    }
    HRESULT CreateGPSToLocalConverter(IFBConverter** out) override
    {
        *out = new TConverter(convertResult);
        return S_OK;
    }
    // A result unlike the usual codes, so a test can tell that it was passed through.
    HRESULT ForwardOperation(void* a, void* b, void* c) override { return 77; }
    // Copied into each converter when it is made, so a change affects the conversions that follow.
    HRESULT convertResult = S_OK;
};

class TModuleDocument : public CDocument {
public:
    using CDocument::CDocument;
    // Null stands for a module that is not loaded.
    TSmartRef<TFBModule> module;
    QString asked;

protected:
    IUnknown* QueryModuleInterface(const QString& name) override
    {
        asked = name;
        if (!module)
            return nullptr;
        // The object has an IUnknown under each of its two interfaces, so a direct conversion
        // would be ambiguous. The way through IFBProject also fixes which address callers see.
        IUnknown* u = static_cast<IFBProject*>(module.Get());
        u->AddRef();
        return u;
    }
};

class ManagerTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        fbClearAll();
        m_Point = NewPoint(1, 2, 3);
        m_Point->SetPCodeValue(QStringLiteral("Spigolo"));
        m_Point->SetFieldBookUID(42);
        m_FB = fbCreatePoint(42);
        m_FB->SetPlaniFiducial(100, 200);
        // Registered last, so notices caused by the setup are not recorded.
        Mgr()->IGetNotifyManager()->RegisterReceiver(&m_Notices);
    }
    void TearDown() override { Mgr()->IGetNotifyManager()->UnregisterReceiver(&m_Notices); }

    CEntityPoint* m_Point = nullptr;
    TSmartRef<IFBPoint> m_FB;
    TNoticeRecorder m_Notices;
};
} // namespace

TEST_F(ManagerTest, FieldBookPropertiesAreReadFromTheLinkedPoint)
{
    m_FB->SetQuality(3);
    // The second argument is the mask of the bits to change, here the low 16.
    m_FB->SetFlags(0x21, 0xFFFF);
    m_FB->SetAltiFiducial(55.5);
    m_FB->SetPlaniReliability(4);
    m_FB->SetAltiReliability(6);
    m_FB->SetComment(u"nota");
    struct {
        int32_t id;
        SPropertyValue expected;
    } cases[] = {
        {2000, SPropertyValue::FromInt(3)},
        {2001, SPropertyValue::FromString(QStringLiteral("Spigolo"))},
        {2003, SPropertyValue::FromInt(0x21)},
        {2004, SPropertyValue::FromDouble(100)},
        {2005, SPropertyValue::FromDouble(200)},
        {2006, SPropertyValue::FromDouble(55.5)},
        {2007, SPropertyValue::FromInt(4)},
        {2008, SPropertyValue::FromInt(6)},
        {2009, SPropertyValue::FromString(QStringLiteral("nota"))},
    };
    for (const auto& c : cases) {
        SPropertyValue v;
        EXPECT_TRUE(m_Point->GetProperty(c.id, v)) << c.id;
        EXPECT_TRUE(v.Compare(c.expected)) << c.id;
    }
    SPropertyValue v;
    // Id 2002 lies inside the range but is not answered; 2010 and 1999 lie just outside it.
    EXPECT_FALSE(Mgr()->GetEntityProperty(m_Point, 2002, v));
    EXPECT_FALSE(Mgr()->GetEntityProperty(m_Point, 2010, v));
    EXPECT_FALSE(Mgr()->GetEntityProperty(m_Point, 1999, v));
    CEntityText* text = NewText(QStringLiteral("t"), 0, 0);
    EXPECT_FALSE(Mgr()->GetEntityProperty(text, 2000, v));
}

TEST_F(ManagerTest, WithoutUsableFieldBookPointOnlyTheTypologyIsAnswered)
{
    // The typology is kept as the drawing point's PCode value and needs no book point, while the
    // quality is read from the book.
    m_Point->SetFieldBookUID(0);
    SPropertyValue v;
    EXPECT_TRUE(Mgr()->GetEntityProperty(m_Point, 2001, v));
    EXPECT_EQ(v.Text, QStringLiteral("Spigolo"));
    EXPECT_FALSE(Mgr()->GetEntityProperty(m_Point, 2000, v));
    m_Point->SetFieldBookUID(42);
    fbSetPointState(42, 1, true); // the book says the point is not usable
    EXPECT_FALSE(Mgr()->GetEntityProperty(m_Point, 2000, v));
    EXPECT_FALSE(Mgr()->SetEntityProperty(m_Point, 2000, SPropertyValue::FromInt(1)));
}

TEST_F(ManagerTest, SettingFieldBookPropertiesWritesTheBookAndSendsTheirNotices)
{
    // East and north are stored as a pair, so setting one must carry the other over: (100, 200)
    // becomes (150, 200) and then (150, 250).
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2004, SPropertyValue::FromDouble(150)));
    double e = 0, n = 0;
    m_FB->GetPlaniFiducial(&e, &n);
    EXPECT_EQ(e, 150);
    EXPECT_EQ(n, 200); // the north value is kept
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2005, SPropertyValue::FromDouble(250)));
    m_FB->GetPlaniFiducial(&e, &n);
    EXPECT_EQ(e, 150);
    EXPECT_EQ(n, 250);

    m_FB->SetFlags(0xAB0000, 0xFFFFFFFF);
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2003, SPropertyValue::FromInt(0x12)));
    // Just the low 16 bits are replaced: 0xAB0000 with 0x12 written gives 0xAB0012.
    EXPECT_EQ(m_FB->GetFlags(), 0xAB0012u);
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2001, SPropertyValue::FromString(QStringLiteral("Vertice"))));
    EXPECT_EQ(m_Point->GetPCodeValue(), QStringLiteral("Vertice"));
    // In the order of the calls above: 2004 sends 2315, 2005 sends 2316, 2003 sends 2314 and 2001
    // sends 2313.
    EXPECT_EQ(m_Notices.codes, (std::vector<uint32_t>{2315, 2316, 2314, 2313}));

    // A value of the wrong kind changes nothing but counts as handled.
    m_Notices.codes.clear();
    m_FB->SetQuality(1);
    // The text "3" is not converted to a number. True tells that the id is known, not that a value
    // was stored.
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2000, SPropertyValue::FromString(QStringLiteral("3"))));
    EXPECT_EQ(m_FB->GetQuality(), 1);
    EXPECT_TRUE(Mgr()->SetEntityProperty(m_Point, 2001, SPropertyValue::FromInt(3)));
    EXPECT_TRUE(m_Notices.codes.empty());

    // The comment is written without notice and reported as not handled.
    EXPECT_FALSE(Mgr()->SetEntityProperty(m_Point, 2009, SPropertyValue::FromString(QStringLiteral("nuova"))));
    CLWideStr c;
    m_FB->GetComment(&c);
    EXPECT_EQ(c.ToQString(), QStringLiteral("nuova"));
    EXPECT_TRUE(m_Notices.codes.empty());
}

TEST_F(ManagerTest, ConfirmationIsAskedOnlyWhileThePropertyDialogIsOpen)
{
    int asked = 0;
    QString text;
    TMsgBoxHook previous = SetMsgBoxHook([&](const QString& t, const QString&, unsigned flags) {
        ++asked;
        text = t;
        EXPECT_EQ(flags, 0x40004u);
        return IDNO;
    });
    CGemraCadManager* m = m_Doc->GetGemraCadManager();
    // Outside a property edit the answer is yes without a question, so the hook's No has no effect
    // here.
    EXPECT_TRUE(m->ConfirmEntityEdit(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_EQ(asked, 0);
    m->BeginPropertyEdit();
    EXPECT_FALSE(m->ConfirmEntityEdit(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text, FormatLangString(1305, QStringLiteral("A"), QStringLiteral("B")));
    m->EndPropertyEdit();
    EXPECT_TRUE(m->ConfirmEntityEdit(QStringLiteral("A"), QStringLiteral("B")));
    // The hook refers to local variables of this test and must not stay installed after it.
    SetMsgBoxHook(previous);
}

TEST_F(ManagerTest, OverlappingChoiceWithoutAWindowTakesTheFirst)
{
    CCadEntity* one[] = {m_Point};
    SOverlappingEntities list{1, one};
    EXPECT_EQ(Mgr()->ChooseOverlappingEntity(&list), 0);
    // A null list is accepted and gives the same index as a list of one.
    EXPECT_EQ(Mgr()->ChooseOverlappingEntity(nullptr), 0);
    IRav3OMain* doc = nullptr;
    EXPECT_TRUE(Mgr()->GetDocument(&doc));
    EXPECT_EQ(doc, static_cast<IRav3OMain*>(m_Doc.get()));
}

TEST(GemraCadManagerConversions, GridToGpsGoesThroughTheFieldBookModuleAndLogs)
{
    UseBuildMessageFiles();
    g_log.clear();
    TAppDebugLogSink previous = SetAppDebugLogSink(RecordLog);
    TModuleDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* m = doc.GetCadManager();
    const double in[6] = {1, 2, 3, 4, 5, 6};
    double out[6] = {};

    EXPECT_EQ(m->IConvertGridToGPS(2, in, nullptr), E_INVALIDARG);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0],
              QStringLiteral("E GEMRA.EXE CGemraCadManager::IConvertGridToGPS() ingresso con parametri non validi"));

    // The arguments are valid this time, so the call gets as far as asking for the module by name.
    EXPECT_EQ(m->IConvertGridToGPS(2, in, out), E_FAIL); // no module loaded
    EXPECT_EQ(doc.asked, QStringLiteral("Fldbk.Xmq"));
    EXPECT_TRUE(g_log.back().contains(QStringLiteral("fallito")));

    // Adopt takes over the reference the new object starts with instead of adding another.
    doc.module = TSmartRef<TFBModule>::Adopt(new TFBModule);
    g_log.clear();
    EXPECT_EQ(m->IConvertGridToGPS(2, in, out), S_OK);
    // Two points of three values each: 1 becomes 1001 at the front and 6 becomes 1006 at the end.
    EXPECT_EQ(out[0], 1001);
    EXPECT_EQ(out[5], 1006);
    EXPECT_EQ(g_log.back(), QStringLiteral("I GEMRA.EXE IFBDocument::DoConvert() eseguito"));

    doc.module->convertResult = E_ABORT;
    double out2[6] = {};
    EXPECT_EQ(m->IConvertGPSToGrid(2, in, out2), E_ABORT);
    EXPECT_EQ(out2[0], 0); // nothing written after a failed conversion
    doc.module->convertResult = S_OK;
    EXPECT_EQ(m->IConvertGPSToGrid(2, in, out2), S_OK);
    EXPECT_EQ(out2[3], 1004);

    int a = 0;
    EXPECT_EQ(m->IForwardToFieldBookDocument(nullptr, nullptr, &a), E_INVALIDARG);
    // The first argument is required, the other two may be null; the document's own result comes
    // back unchanged.
    EXPECT_EQ(m->IForwardToFieldBookDocument(&a, nullptr, nullptr), 77);
    SetAppDebugLogSink(previous);
}

TEST(DocumentModules, ModuleInterfaceByIdFollowsTheReferenceRules)
{
    UseBuildMessageFiles();
    TModuleDocument doc(nullptr, nullptr, nullptr, 1);
    // Without an out slot the call is refused before any module matters.
    EXPECT_EQ(doc.GetModuleInterface(u"Fldbk.Xmq", nullptr, nullptr), E_INVALIDARG);
    void* out = nullptr;
    EXPECT_EQ(doc.GetModuleInterface(u"Fldbk.Xmq", nullptr, &out), E_NOINTERFACE);
    EXPECT_FALSE(doc.GetFieldBookProject());

    doc.module = TSmartRef<TFBModule>::Adopt(new TFBModule);
    // Taken while the test holds the module, so each check below counts just what the calls add or
    // give back.
    const uint32_t base = doc.module->RefCount();
    EXPECT_EQ(doc.GetModuleInterface(u"Fldbk.Xmq", &IUnknown::iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<IFBProject*>(doc.module.Get())));
    EXPECT_EQ(doc.module->RefCount(), base + 1);
    // A held interface in the out slot is released first.
    EXPECT_EQ(doc.GetModuleInterface(u"Fldbk.Xmq", &IFBDocument::iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<IFBDocument*>(doc.module.Get()));
    // The old reference was given back and a new one taken, so the count is still one above the
    // base.
    EXPECT_EQ(doc.module->RefCount(), base + 1);
    static_cast<IUnknown*>(out)->Release();
    // The slot has to be emptied after the Release, because the next call would release whatever
    // pointer it still finds there.
    out = nullptr;
    EXPECT_EQ(doc.GetModuleInterface(u"Fldbk.Xmq", &IFBPoint::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(doc.module->RefCount(), base);
    EXPECT_TRUE(doc.GetFieldBookProject());

    // This call overwrites the slot without releasing what it held; the value 1 is no object and
    // could not be released.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(doc.QueryInterface(IUnknown::iid, &none), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DocTest, TextScaleDialogGivesTheNumberInItsEditHoweverItCloses)
{
    // Without the main window's hooks no dialog is shown: the starting value.
    const TDocumentHooks saved = DocumentHooks();
    DocumentHooks() = {};
    EXPECT_DOUBLE_EQ(Mgr()->GetTextConversionScale(), 1000.0);
    RegisterDocumentHooks();

    // Closed from the window's close box without a change: the starting value.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TFormScalaConversioneTesti*>(QApplication::activeModalWidget()))
            dlg->close();
    });
    EXPECT_DOUBLE_EQ(Mgr()->GetTextConversionScale(), 1000.0);

    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TFormScalaConversioneTesti*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(dlg->windowTitle(), LoadLangString(76000));
            // The value is taken from the edit even though the dialog is rejected, so a caller
            // cannot tell a cancel from a confirmation.
            dlg->Scala->setText(QStringLiteral("500"));
            dlg->reject(); // Escape confirms too
        }
    });
    EXPECT_DOUBLE_EQ(Mgr()->GetTextConversionScale(), 500.0);
    DocumentHooks() = saved;
}
