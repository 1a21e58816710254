// The program's own test module: it exports every module export in its wide form and exercises
// what a module may do: tools of every placement kind and enable rule, a named command, points,
// a polyline and a deletion through the document's builders, a module window with registered
// commands and a modal one, its own data in the project, and a record of the notices it got.
// Loaded last, and only when its marker file lies beside it.
//
// Two extra exports serve the tests: TestToolsState (what the module knows, as JSON text) and
// TestToolsSet (a value the module takes: the data text, failures on purpose).

#include "app/XmqInterface.h"
#include "CmdExecutors/CommandSet.h"
#include "document/IPLineBuilder.h"
#include "document/IPointBuilder.h"
#include "document/Rav3OMain.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
const char16_t CommandName[] = u"xmq.testtools.addpoints";

// Shared by the exports, the module window and the command interface; TestToolsState reports much
// of it and TestToolsSet changes parts of it. App, MainWindow and Context are borrowed pointers
// that are never released here.
struct TState {
    int32_t LangId = -1;
    std::u16string LangFolder;
    std::vector<int32_t> Notices;
    IGemraAppInterface* App = nullptr;
    QWidget* MainWindow = nullptr;
    std::u16string Text = u"TestTools";
    int32_t Counter = 0;
    bool DataLoaded = false;
    bool LoadFailInit = false;
    bool FailSave = false;
    bool ThrowInTool = false;
    int32_t ToolRuns = 0;
    int32_t CommandRuns = 0;
    int32_t Entered = 0;
    std::u16string FolderTooSmall; // the callback's answer for a buffer too small, as text
    std::u16string ConfigFolder;
    const SXmqCommandContext* Context = nullptr;
};
TState g;

// Takes the capacity from the array type and always terminates: "hello" put into a field of 4
// becomes "hel" and a zero.
template <size_t N> void SetField(char16_t (&field)[N], std::u16string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

// Tool records point at this array rather than copying it, so it has to live as long as the
// records do.
SXmqCondition g_Conditions[2] = {{2, 3, 1, 2}, {12, 5, 1, 0}};
// GetXMQInfo2 hands out this vector's storage, so the pointer holds only until the next BuildTools
// call changes the vector.
std::vector<SXmqToolRec2> g_Tools;

void AddTool(int32_t kind, int32_t number, std::u16string_view category, std::u16string_view caption,
             std::u16string_view icon, int32_t rule, int32_t recordKind = XMQ_RECORD_TOOL)
{
    SXmqToolRec2 t{};
    t.ItemKind = kind;
    t.ToolNumber = number;
    SetField(t.Category, category);
    SetField(t.Caption, caption);
    SetField(t.Hint, std::u16string(u"Test tools: ") + std::u16string(caption));
    SetField(t.Icon, icon);
    t.RecordKind = recordKind;
    t.EnableRule = rule;
    // A positive rule, such as the 2 given to tool 5, gets the conditions; otherwise the pointer
    // stays null from the zeroed record.
    if (rule > 0)
        t.Conditions = g_Conditions;
    if (rule == XMQ_ENABLE_COMMAND)
        SetField(t.CommandName, CommandName);
    g_Tools.push_back(t);
}

// Starts from an empty list, so calling it repeatedly does not double the tools. The numbers given
// here are the ones RunTools and ToolsEnabled switch on.
void BuildTools()
{
    g_Tools.clear();
    const std::u16string group = u"Test Tools.Points";
    AddTool(XMQ_ITEM_GALLERY, 1, group, u"Point tools", u"points", XMQ_ENABLE_ALWAYS);
    // The part before # repeats the caption of gallery tool 1, as does that of the separator
    // below; keep the three in step when renaming.
    AddTool(XMQ_ITEM_GALLERY_BUTTON, 2, group, u"Point tools#Add points", u"points", XMQ_ENABLE_WITH_DOCUMENT);
    AddTool(XMQ_ITEM_GALLERY_SEPARATOR, 3, group, u"Point tools#", u"", XMQ_ENABLE_ALWAYS);
    AddTool(XMQ_ITEM_SMALL_CONTROL_ONLY, 4, group, u"Drawing not empty", u"points", XMQ_ENABLE_ASK_MODULE);
    AddTool(XMQ_ITEM_SMALL, 5, group, u"Selected points on a TIN", u"points", 2);
    AddTool(XMQ_ITEM_GROUP_START, 6, group, u"", u"", XMQ_ENABLE_ALWAYS);
    AddTool(XMQ_ITEM_LARGE, 7, group, u"Add points and line", u"addline", XMQ_ENABLE_WITH_DOCUMENT);
    AddTool(XMQ_ITEM_LARGE, 8, group, u"Add points (command)", u"addline", XMQ_ENABLE_COMMAND);
    AddTool(XMQ_ITEM_ACTION, 9, group, u"Open window", u"window", XMQ_ENABLE_ALWAYS);
    AddTool(XMQ_ITEM_ACTION, 10, group, u"Open modal window", u"window", XMQ_ENABLE_ALWAYS);
    // The record kind is 2 here instead of XMQ_RECORD_TOOL, the one entry that departs from the
    // default.
    AddTool(XMQ_ITEM_SMALL, 11, group, u"Not a tool", u"", XMQ_ENABLE_ALWAYS, 2);
    AddTool(XMQ_ITEM_ACTION, 12, group, u"Failing tool", u"", XMQ_ENABLE_WITH_DOCUMENT);
    // The program's surveying tab, by its caption in the language the program gave.
    const std::u16string survey = g.LangId == 1033 ? u"Surveying" : u"Topografia";
    // The tab name depends on LangId, so XmqSetLang2 has to run before GetXMQInfo2 for the English
    // one. The initial -1 and any language but 1033 give the Italian name.
    AddTool(XMQ_ITEM_SMALL, 13, survey + u".Test tools", u"Survey tool", u"", XMQ_ENABLE_ALWAYS);
}

// Three points, a polyline through them and the deletion of the first point: the run's changes.
int32_t AddPointsAndLine(IRav3OMain* document, bool throwHalfway)
{
    if (!document)
        return 1;
    IPointBuilder* points = nullptr;
    IPLineBuilder* line = nullptr;
    // Both builders are needed. When only the first was obtained, it must be released before
    // leaving, as these are plain pointers.
    if (FAILED(document->GetPointBuilder(&points)) || !points || FAILED(document->GetPLineBuilder(&line)) || !line) {
        if (points)
            points->Release();
        return 1;
    }
    const double xy[3][2] = {{100, 100}, {110, 105}, {120, 100}};
    uint32_t first = 0;
    for (int i = 0; i < 3; ++i) {
        // The counter shifts each run along X so that runs do not coincide: with Counter 2 the
        // points lie at X 102, 112 and 122.
        points->SetX(xy[i][0] + g.Counter);
        points->SetY(xy[i][1]);
        points->SetZ(10 + i);
        uint32_t euid = 0;
        points->Create(0, 0, u"TestTools", &euid);
        if (i == 0)
            first = euid;
        // The vertex repeats the point's coordinates and also carries its id, so the point has to
        // be created first.
        line->AddVertex(xy[i][0] + g.Counter, xy[i][1], 10 + i, euid);
        // Throws after one point exists and before the line is created, leaving a half-done change
        // for the host to deal with. The builders are released first because nothing else would do
        // it during unwinding, and the counter is not advanced.
        if (throwHalfway && i == 0) {
            points->Release();
            line->Release();
            throw std::runtime_error("TestTools: failing on purpose");
        }
    }
    uint32_t lineEuid = 0; // the run makes three points, the line through them, and a point it deletes
    line->Create(0, 0, u"TestTools", &lineEuid);
    // The extra point only to be deleted: the run also takes something away.
    points->SetX(130);
    points->SetY(130);
    points->SetZ(0);
    uint32_t extra = 0;
    points->Create(0, 0, u"TestTools", &extra);
    line->Release();
    points->Release();
    (void)first;
    // Only the fourth point is removed, and only when its creation gave an id; the three under the
    // line stay.
    if (extra)
        document->DeleteEntity(extra);
    ++g.Counter;
    return 0;
}

// ---- the module window -----------------------------------------------------------------------------

class TTestWindowCallback final : public IXMQWindowCallback {
public:
    // The reference count starts at 1 for whoever creates the object; OpenWindow gives that
    // reference back after offering the object to the host. The destructor is private, so the
    // object can only end through Release.
    explicit TTestWindowCallback(QWidget* window) : m_Window(window) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IXMQWindowCallback::iid || riid == IUnknown::iid) {
            *ppv = static_cast<IXMQWindowCallback*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // The new count is kept in a local because m_Refs no longer exists after the delete.
        const uint32_t left = --m_Refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT SetHost(IXMQWindowInterface* host) override
    {
        // The button is withdrawn from the old host before the pointer is replaced, since
        // afterwards that host could not be reached. The host pointer is kept without a reference.
        if (m_Host && m_AddId > 0 && m_Button)
            m_Host->UnregisterCommand(m_Button);
        m_Host = host;
        return S_OK;
    }
    HRESULT Reserved() override { return S_OK; }
    HRESULT OnAttached() override
    {
        // Needs SetHost to have run first. The host writes the new command id to m_AddId, and the
        // test for a value of 0 or less avoids registering the button a second time.
        if (m_Host && m_Button && m_AddId <= 0)
            m_Host->RegisterCommandEx(m_Button, nullptr, &m_AddId, u"xmq.testtools.window.add");
        return S_OK;
    }
    HRESULT OnDetaching() override { return S_OK; }
    HRESULT UpdateCommandStates(ICommandSet* enabled, ICommandSet*) override
    {
        if (enabled && m_AddId > 0)
            enabled->Add(m_AddId);
        if (enabled) {
            // These two ids are fixed and need no registration. ExecuteCommand acts on 400 and
            // returns false for 401.
            enabled->Add(400);
            enabled->Add(401);
        }
        return S_OK;
    }
    bool IsCommandChanged(int32_t) override { return false; }
    bool ExecuteCommand(int32_t id, intptr_t) override
    {
        // The second test keeps an unregistered button, whose id is still -1, from matching a
        // passed -1.
        if (id == m_AddId && m_AddId > 0) {
            ++g.Counter;
            if (m_Label)
                m_Label->setText(QStringLiteral("Counter: %1").arg(g.Counter));
            return true;
        }
        if (id == 400 && m_Window) {
            // Escape closes the window through its host.
            QWidget* form = nullptr;
            QWidget* client = nullptr;
            // Closing may destroy the widgets and drop references to this object, so no member is
            // touched afterwards.
            if (m_Host && SUCCEEDED(m_Host->GetWindowHandles(&form, &client)) && form)
                form->close();
            return true;
        }
        return false;
    }
    void SetControls(QPushButton* button, QLabel* label)
    {
        m_Button = button;
        m_Label = label;
    }

private:
    ~TTestWindowCallback() = default;
    // QPointer turns null when Qt deletes the widget. The callback is counted separately and may
    // outlive its window, so each use tests these first.
    QPointer<QWidget> m_Window;
    QPointer<QPushButton> m_Button;
    QPointer<QLabel> m_Label;
    IXMQWindowInterface* m_Host = nullptr;
    int32_t m_AddId = -1;
    std::atomic<uint32_t> m_Refs{1};
};

// Returns a widget without a parent and, through the argument, a callback whose first reference
// belongs to the caller. Both have to be handed over or disposed of, as OpenWindow does.
QWidget* MakeWindow(TTestWindowCallback*& callback)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("TestToolsWindow"));
    auto* v = new QVBoxLayout(w);
    auto* title = new QLabel(QStringLiteral("Test Tools module window"), w);
    auto* edit = new QLineEdit(QString::fromStdU16String(g.Text), w);
    edit->setObjectName(QStringLiteral("TestToolsText"));
    // The lambda captures nothing and writes straight to the shared state, so typed text is what
    // the next XmqSave stores, even after the window is gone.
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& t) { g.Text = t.toStdU16String(); });
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Count up"), w);
    add->setObjectName(QStringLiteral("TestToolsAdd"));
    auto* label = new QLabel(QStringLiteral("Counter: %1").arg(g.Counter), w);
    label->setObjectName(QStringLiteral("TestToolsCounter"));
    row->addWidget(add);
    row->addWidget(label);
    v->addWidget(title);
    v->addWidget(edit);
    v->addLayout(row);
    v->addStretch(1);
    callback = new TTestWindowCallback(w);
    callback->SetControls(add, label);
    return w;
}

int32_t OpenWindow(bool modal)
{
    // Windows can be opened only after the application-interface notice has set App.
    if (!g.App)
        return 1;
    TTestWindowCallback* callback = nullptr;
    QWidget* w = MakeWindow(callback);
    HRESULT hr;
    if (modal)
        hr = g.App->OpenModuleWindowEx(u"*modal*:Test Tools (modal)", w, callback);
    else
        hr = g.App->OpenModuleWindow(u"testtools$==Test Tools window", w, callback);
    // Gives up the creator's reference whether or not opening worked; a host that wants to keep
    // the callback must hold its own.
    callback->Release();
    if (FAILED(hr)) {
        // After a failure the widget is still ours and has to be deleted here; after success it is
        // left to the application.
        delete w;
        return 1;
    }
    return 0;
}

// ---- the module interface: the named command ------------------------------------------------------

class TTestModuleInterface final : public IXMQModuleInterface {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IXMQModuleInterface::iid || riid == IUnknown::iid) {
            *ppv = static_cast<IXMQModuleInterface*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Lives as long as the module.
    uint32_t AddRef() override { return ++m_Refs; }
    // Never deletes: the only instance is a global object, not one from the heap. The count starts
    // at 1 and serves to show, through Refs, whether callers returned what they took.
    uint32_t Release() override { return --m_Refs; }
    HRESULT SetCommandContext(const SXmqCommandContext* context) override
    {
        // Keeps the host's pointer itself, not a copy, so the record must stay valid until
        // ClearCommandContext.
        g.Context = context;
        return S_OK;
    }
    HRESULT ClearCommandContext() override
    {
        g.Context = nullptr;
        return S_OK;
    }
    HRESULT UpdateCommandStates() override
    {
        const int32_t id = CommandId();
        if (g.Context && g.Context->Enabled && id >= 0 && g.Context->Document)
            g.Context->Enabled->Add(id);
        return S_OK;
    }
    bool ExecuteCommand(int32_t id, intptr_t) override
    {
        // An unknown command has id -1, hence the test for negative ids. Without a context the
        // call is declined.
        if (id < 0 || id != CommandId() || !g.Context)
            return false;
        // Counted before the work, so a run that throws on purpose is included. The drawing result
        // is not passed on: true means the command was recognised, not that something was drawn.
        ++g.CommandRuns;
        AddPointsAndLine(g.Context->Document, g.ThrowInTool);
        return true;
    }
    uint32_t Refs() const { return m_Refs; }

private:
    static int32_t CommandId()
    {
        // Asked for on each use, because the application interface arrives later than the module
        // itself.
        IXMQCommandNames* names = g.App ? g.App->GetCommandNames() : nullptr;
        return names ? names->GetCommandId(CommandName) : -1;
    }
    std::atomic<uint32_t> m_Refs{1};
};
TTestModuleInterface g_Interface;

// Prepares text for a JSON string: quotes and backslashes get a backslash, so a"b becomes a\"b.
// Units from 128 upward become a question mark each, which makes two for a surrogate pair.
std::string Escape(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\')
            out += '\\';
        out += c < 128 ? char(c) : '?';
    }
    return out;
}

std::u16string ReadAll(IStream* s)
{
    std::string bytes;
    char buffer[256];
    uint32_t read = 0;
    // Gathers all the bytes before decoding, because a UTF-8 character may be split between two
    // 256-byte blocks.
    while (SUCCEEDED(s->Read(buffer, sizeof(buffer), &read)) && read > 0)
        bytes.append(buffer, read);
    return QString::fromUtf8(bytes).toStdU16String();
}
} // namespace

// ---- exports ---------------------------------------------------------------------------------------

GEMRA_EXPORT void XmqGetAppVersion(int32_t* version)
{
    if (version)
        *version = 2000;
}

GEMRA_EXPORT int32_t XmqEntryPoint(int32_t reason, void* context)
{
    if (reason == XMQ_ENTRY_LOAD) {
        auto* start = static_cast<SXmqStartContext*>(context);
        // The size is tested before ProgramVersion is read, so a shorter record is refused without
        // reading beyond it. A refused start is not counted in Entered.
        if (!start || start->Size < int32_t(sizeof(SXmqStartContext)) || start->ProgramVersion < 2000)
            return -1;
        ++g.Entered;
    }
    return 0;
}

GEMRA_EXPORT void XmqSetLang2(const char16_t* folder, int32_t langId)
{
    // A null folder becomes an empty string, since a std::u16string must not be assigned from a
    // null pointer.
    g.LangFolder = folder ? folder : u"";
    g.LangId = langId;
}

GEMRA_EXPORT void GetXMQInfo2(SXmqInfo2* info)
{
    // Rebuilt at each request because one category depends on the language. The pointer set below
    // has to be taken after this, as rebuilding may move the records.
    BuildTools();
    info->ModuleValue = 7;
    SetField(info->Name, u"TestTools.xmq");
    info->ToolCount = int32_t(g_Tools.size());
    info->Tools = g_Tools.data();
    info->Interface = &g_Interface;
}

GEMRA_EXPORT int32_t RunTools(IRav3OMain* document, IInOutManager*, QWidget*, int32_t tool)
{
    // Counts each call, including unknown tools and runs that throw.
    ++g.ToolRuns;
    switch (tool) {
    case 2:
    case 7:
        return AddPointsAndLine(document, false);
    case 9:
        return OpenWindow(false);
    case 10:
        return OpenWindow(true);
    case 12:
        // Throws only when there is a document with both builders; otherwise it returns 1 like the
        // others. The ThrowInTool switch does not affect this tool, as it is read only by the
        // named command.
        return AddPointsAndLine(document, true);
    default:
        return 1; // a tool that changes nothing
    }
}

GEMRA_EXPORT int32_t ToolsEnabled(IRav3OMain* document, int32_t tool)
{
    ICadManager* cad = nullptr;
    // Answers only for tool 4, the one listed with the ask-module rule; for any other number the
    // answer is 0.
    if (tool != 4 || !document || FAILED(document->GetCadManager(&cad)) || !cad)
        return 0;
    return cad->IGetEntityCount(31) > 0 ? 1 : 0;
}

GEMRA_EXPORT void XmqLoad(IProject*, IStorage* storage)
{
    IStream* s = nullptr;
    // Without the stream the previous text and counter stay as they are, and DataLoaded is not
    // set.
    if (!storage || FAILED(storage->OpenStream(u"State", STGM_READ_EXCLUSIVE, &s)) || !s)
        return;
    const std::u16string text = ReadAll(s);
    s->Release();
    // The stored form is the text, a newline and the counter: "abc\n5" gives the text abc and
    // counter 5. With no newline the whole content is the text and the counter is 0; a counter
    // that is no number also reads as 0.
    const size_t nl = text.find(u'\n');
    g.Text = text.substr(0, nl);
    g.Counter = nl == std::u16string::npos ? 0 : QString::fromStdU16String(text.substr(nl + 1)).toInt();
    g.DataLoaded = true;
}

GEMRA_EXPORT void XmqOnLoadFailInit(IProject*)
{
    // Returns to the same text and counter the module starts with, and leaves a mark that
    // TestToolsState reports.
    g.LoadFailInit = true;
    g.Text = u"TestTools";
    g.Counter = 0;
}

GEMRA_EXPORT HRESULT XmqSave(IProject*, IStorage* storage)
{
    // Thrown before the stream is created, so the failure leaves nothing written by this module.
    if (g.FailSave)
        throw std::runtime_error("TestTools: save failing on purpose");
    IStream* s = nullptr;
    if (!storage || FAILED(storage->CreateStream(u"State", STGM_CREATE_WRITE_EXCLUSIVE, &s)) || !s)
        return E_FAIL;
    // Must keep the layout XmqLoad splits at the first newline: text first, then the counter in
    // decimal, all in UTF-8.
    const QByteArray bytes =
        (QString::fromStdU16String(g.Text) + QLatin1Char('\n') + QString::number(g.Counter)).toUtf8();
    uint32_t written = 0;
    const HRESULT hr = s->Write(bytes.constData(), uint32_t(bytes.size()), &written);
    s->Release();
    return hr;
}

GEMRA_EXPORT void XmqNotify(IProject*, int32_t code, intptr_t parameter, TXmqFolderCallback callback)
{
    // Each code is recorded before it is handled, so notices without any further effect here also
    // show up, in order of arrival.
    g.Notices.push_back(code);
    if (code == XMQ_NOTIFY_MODULES_LOADED) {
        g.MainWindow = reinterpret_cast<QWidget*>(parameter);
        if (callback) {
            // The buffer is filled with x to see whether the callback touches it. "refused" needs
            // both E_INVALIDARG and an unchanged first character; anything else is recorded as
            // "written".
            char16_t small[4] = {u'x', u'x', u'x', 0};
            const HRESULT tooSmall = callback(10100, small, 4);
            g.FolderTooSmall = tooSmall == E_INVALIDARG && small[0] == u'x' ? u"refused" : u"written";
            char16_t buffer[1024] = {};
            if (callback(10100, buffer, 1024) == S_OK)
                g.ConfigFolder = buffer;
        }
    } else if (code == XMQ_NOTIFY_APP_INTERFACE && parameter) {
        g.App = reinterpret_cast<SXmqAppRecord*>(parameter)->App;
    }
}

GEMRA_EXPORT void XmqGetInterface(IUnknown** out)
{
    if (!out)
        return;
    // The caller receives a reference of its own, which stays visible in the reported
    // interfaceRefs until it is released.
    g_Interface.AddRef();
    *out = &g_Interface;
}

GEMRA_EXPORT const char* TestToolsState()
{
    // Static so that the returned pointer outlives the call; the next call overwrites the text, so
    // a caller must copy what it wants to keep.
    static std::string state;
    std::string notices;
    // The comma goes in front of each number but the first: codes 3 and 5 give [3,5], and no
    // notices give [].
    for (int32_t n : g.Notices)
        notices += (notices.empty() ? "" : ",") + std::to_string(n);
    state = "{\"lang\":" + std::to_string(g.LangId) + ",\"notices\":[" + notices + "],\"text\":\"" + Escape(g.Text) +
            "\",\"counter\":" + std::to_string(g.Counter) + ",\"loaded\":" + (g.DataLoaded ? "true" : "false") +
            ",\"loadFailInit\":" + (g.LoadFailInit ? "true" : "false") + ",\"toolRuns\":" + std::to_string(g.ToolRuns) +
            ",\"commandRuns\":" + std::to_string(g.CommandRuns) + ",\"entered\":" + std::to_string(g.Entered) +
            ",\"app\":" + (g.App ? "true" : "false") + ",\"folderTooSmall\":\"" + Escape(g.FolderTooSmall) +
            "\",\"configFolder\":\"" + Escape(g.ConfigFolder) +
            "\",\"interfaceRefs\":" + std::to_string(g_Interface.Refs()) + "}";
    return state.c_str();
}

GEMRA_EXPORT void TestToolsSet(const char* key, const char* value)
{
    // Null arguments count as empty strings. A key not listed below changes nothing, and the two
    // switches turn on only for exactly "1" and off for any other value.
    const std::string k = key ? key : "";
    const std::string v = value ? value : "";
    if (k == "text")
        g.Text = QString::fromUtf8(v.c_str()).toStdU16String();
    else if (k == "counter")
        g.Counter = std::atoi(v.c_str());
    else if (k == "failSave")
        g.FailSave = v == "1";
    else if (k == "throw")
        g.ThrowInTool = v == "1";
    else if (k == "reset") {
        // Clears only what was recorded. The text, the counter, both failure switches and the
        // Entered count survive a reset.
        g.Notices.clear();
        g.DataLoaded = g.LoadFailInit = false;
        g.ToolRuns = g.CommandRuns = 0;
    }
}
