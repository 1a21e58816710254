// The module window host and the application interface, with module objects of the test's own: a
// window without callback handles Escape through its owner, the host interface's edge cases, the
// caption's key and title, and the application's folders.

#include "app/core/AppFolders.h"
#include "app/GemraAppInterface.h"
#include "app/XMQForm.h"
#include "app/XMQManager.h"
#include "CmdExecutors/CommandSetImp.h"
#include "tests/app/AppTestEnv.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// An owner object that gives no window callback but answers the owner interface.
struct TOwner final : IXMQWindowOwner {
    // Starts at 1 for the test's own reference. The object lives on the stack, so Release only
    // counts and never deletes.
    int Refs = 1;
    int Escapes = 0;
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // A successful query hands out a counted reference that the caller must release; a test
        // below checks that the count returns to its earlier value.
        if (riid == IXMQWindowOwner::iid) {
            *ppv = static_cast<IXMQWindowOwner*>(this);
            ++Refs;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return uint32_t(++Refs); }
    uint32_t Release() override { return uint32_t(--Refs); }
    HRESULT OnEscape() override
    {
        ++Escapes;
        return S_OK;
    }
};

// An owner that knows neither interface: Escape is still handled, and nobody is called.
struct TPlainOwner final : IUnknown {
    int Refs = 1;
    // Refusing each interface makes the form do without an owner to call, while AddRef and Release
    // still show whether it holds the object.
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return uint32_t(++Refs); }
    uint32_t Release() override { return uint32_t(--Refs); }
};
} // namespace

TEST(XMQFormTest, CaptionsSplitAtTheFirstMarker)
{
    // Only the first "$==" splits: "a$==b$==c" gives the key "a" and the title "b$==c". Without a
    // marker the whole caption is the title and the key is empty.
    const struct {
        const char* caption;
        const char* key;
        const char* title;
    } cases[] = {
        {"fieldbook_mainwindow$==Libretto", "fieldbook_mainwindow", "Libretto"},
        {"$==Solo titolo", "", "Solo titolo"},
        {"Nessuna chiave", "", "Nessuna chiave"},
        {"a$==b$==c", "a", "b$==c"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Fresh strings for each case, so a result left over from the previous one cannot pass.
        QString key, title;
        SplitModuleCaption(QString::fromUtf8(c.caption), key, title);
        EXPECT_EQ(key, QString::fromUtf8(c.key)) << c.caption;
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.caption;
    }
}

TEST(XMQFormTest, WithoutCallbackEscapeGoesToTheOwnerAndF9IsOnlyEnabled)
{
    TOwner owner;
    {
        // The inner block ends the form's life before the last count check, which shows that its
        // destructor gives the owner back.
        TXMQForm form(nullptr, nullptr, nullptr, &owner);
        EXPECT_EQ(owner.Refs, 2); // the form holds it
        auto enabled = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
        form.UpdateCommandSets(enabled.Get(), nullptr);
        EXPECT_TRUE(enabled->Contains(400));
        EXPECT_TRUE(enabled->Contains(401));
        EXPECT_TRUE(form.ExecuteCommand(nullptr, 400, 0));
        EXPECT_EQ(owner.Escapes, 1);
        // Command 401 is enabled above, yet executing it reports false: without a callback nobody
        // handles it, and the owner is not asked.
        EXPECT_FALSE(form.ExecuteCommand(nullptr, 401, 0));
        EXPECT_FALSE(form.DoCommandChange(400));
        EXPECT_EQ(owner.Refs, 2); // the owner interface asked for was given back
    }
    EXPECT_EQ(owner.Refs, 1);

    TPlainOwner plain;
    // Declared after its owner, so it is destroyed first and the owner outlives the form that
    // refers to it.
    TXMQForm form(nullptr, nullptr, nullptr, &plain);
    EXPECT_TRUE(form.ExecuteCommand(nullptr, 400, 0));
    // After Detach the form calls nobody and holds nothing.
    form.Detach();
    // Detach itself drops the reference, bringing the count from 2 to 1 while the form still
    // exists. Escape is reported as handled even afterwards.
    EXPECT_EQ(plain.Refs, 1);
    EXPECT_TRUE(form.ExecuteCommand(nullptr, 400, 0));
}

TEST(XMQFormTest, HostInterfaceEdgesAndTheHostedWindowFillsTheClientArea)
{
    TXMQForm form(nullptr, nullptr, nullptr, nullptr);
    IXMQWindowInterface* host = form.HostInterface();
    QWidget* f = nullptr;
    QWidget* c = nullptr;
    // Both output pointers are required; passing just one is refused.
    EXPECT_EQ(host->GetWindowHandles(nullptr, &c), E_INVALIDARG);
    EXPECT_EQ(host->GetWindowHandles(&f, nullptr), E_INVALIDARG);
    ASSERT_EQ(host->GetWindowHandles(&f, &c), S_OK);
    EXPECT_EQ(f, &form);
    EXPECT_EQ(c, form.ClientSB());
    // Preset to a non-null value, so the check below proves that a failed query clears it.
    void* out = &form;
    EXPECT_EQ(host->QueryInterface(IUnknown::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host->Reserved18(), 0);
    EXPECT_EQ(host->Reserved19(1, 2, 3), 2);
    EXPECT_EQ(host->GetDocument(), nullptr);

    auto* window = new QLabel(QStringLiteral("modulo"));
    EXPECT_EQ(host->SetHostedWindow(window), S_OK);
    EXPECT_EQ(form.GetHostedWindow(), window);
    form.resize(400, 300);
    form.show();
    // The first fit is asked for explicitly. After the second resize the test only processes
    // events, so the form has to refit the hosted window by itself.
    form.FitHostedWindow();
    EXPECT_EQ(window->size(), form.ClientSB()->viewport()->size());
    form.resize(500, 350);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), form.ClientSB()->viewport()->size());

    // A module that keeps the host interface past the form finds it inert, not dangling.
    host->AddRef();
    {
        TXMQForm other(nullptr, nullptr, nullptr, nullptr);
        IXMQWindowInterface* kept = other.HostInterface();
        // The reference must be taken while the other form still exists; its destructor would
        // otherwise be free to drop the last one.
        kept->AddRef();
        // Gives back the extra reference on the first form's interface before the variable is
        // reused for the second one.
        host->Release();
        host = kept;
    }
    // The second form is gone by now: commands report false and names give -1 instead of reaching
    // into it.
    EXPECT_FALSE(host->ExecuteCommand(1, 0, false));
    EXPECT_EQ(host->GetCommandId(u"file.new"), -1);
    host->Release();
}

class XmqAppTest : public AppFolderTest {};

TEST_F(XmqAppTest, ApplicationInterfaceNamesFoldersAndNoInterfaces)
{
    IGemraAppInterface* app = GetAppInterface();
    EXPECT_EQ(app, GetAppInterface());
    CLWideStr text;
    ASSERT_EQ(app->GetAppName(&text), S_OK);
    EXPECT_EQ(text.ToQString(), QStringLiteral("Brevant Suite"));
    ASSERT_EQ(app->GetFolderFile(10100, u"BrevantSuite.ini", &text), S_OK);
    EXPECT_EQ(text.ToQString(), GetAppFolder(10100) + QStringLiteral("BrevantSuite.ini"));
    // The text still holds the path from the call before, so finding it empty shows that a failure
    // clears the output.
    EXPECT_EQ(app->GetFolderFile(10100, nullptr, &text), E_INVALIDARG);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(app->GetFolder(4242, &text), E_INVALIDARG);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(app->GetProgramFolder(&text), S_OK);
    EXPECT_EQ(text.ToQString(), GetAppFolder(0));
    for (const GUID& id : {IUnknown::iid, IGemraAppInterface::iid, IXMQCommandNames::iid}) {
        // S_OK comes with a null pointer here, so a caller must test the pointer and not just the
        // result code. The preset value proves that it is really written.
        void* out = app;
        EXPECT_EQ(app->QueryInterface(id, &out), S_OK);
        EXPECT_EQ(out, nullptr);
    }
    // The interface is not reference counted: both calls return 0, and callers do not control its
    // lifetime.
    EXPECT_EQ(app->AddRef(), 0u);
    EXPECT_EQ(app->Release(), 0u);
    // Without a main window nothing opens and no command is known.
    EXPECT_EQ(app->OpenModuleWindow(u"k$==t", nullptr, nullptr), XMQ_E_NOWINDOW);
    EXPECT_EQ(app->OpenModuleWindowEx(u"*modalmax*:t", nullptr, nullptr), XMQ_E_NOWINDOW);
    // The command names object is there even without a main window; it just finds nothing.
    EXPECT_EQ(app->GetCommandNames()->GetCommandId(u"file.new"), -1);
    EXPECT_EQ(app->GetCommandNames()->GetCommandName(1, &text), 0);
}

TEST_F(XmqAppTest, TheFolderCallbackNeverWritesPastItsBuffer)
{
    const QString config = GetAppFolder(10100);
    // One element more than the path, for the terminating zero. The size passed on counts char16_t
    // elements, not bytes.
    std::vector<char16_t> buffer(size_t(config.size()) + 1, u'#');
    EXPECT_EQ(XmqFolderCallback(10100, buffer.data(), int32_t(buffer.size())), S_OK);
    // Without a length fromUtf16 reads up to the zero, so this checks the terminator as well as
    // the path.
    EXPECT_EQ(QString::fromUtf16(buffer.data()), config);
    // One character short: refused, untouched.
    std::vector<char16_t> shorter(size_t(config.size()), u'#');
    EXPECT_EQ(XmqFolderCallback(10100, shorter.data(), int32_t(shorter.size())), E_INVALIDARG);
    // The '#' filling would show even a partial copy made before the refusal.
    EXPECT_TRUE(std::all_of(shorter.begin(), shorter.end(), [](char16_t c) { return c == u'#'; }));
    EXPECT_EQ(XmqFolderCallback(10100, nullptr, 100), E_INVALIDARG);
    // The buffer is large enough here, so the refusal comes from the unknown folder number alone.
    EXPECT_EQ(XmqFolderCallback(4242, buffer.data(), int32_t(buffer.size())), E_INVALIDARG);
}
