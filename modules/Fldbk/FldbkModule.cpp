/*
 * Connects a field-book import to the host program through exported functions, one tool record and
 * one named command. The host's notices put the application interface and main window into a
 * single static state, which also holds the import log, the field books and the module's COM
 * object. The tool and the command both end in the same routine: dialog, import into the document,
 * then error box and report. The log and the books travel with the project as two streams, emptied
 * before a load and again when the project closes. Until the application interface has arrived,
 * the command has no id and stays disabled.
 */
#include "modules/Fldbk/FldbkModule.h"

#include "CmdExecutors/CommandSet.h"
#include "document/Rav3OMain.h"
#include "modules/Fldbk/FldbkJobImport.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QMetaObject>
#include <QWidget>

#include <cstring>

namespace {

// The module's data beyond this size is no log of ours.
constexpr uint32_t kMaxLogBytes = 64u * 1024 * 1024;

// Copies at most cap - 1 UTF-16 units and always ends the field with a zero: with cap 64, a text
// of 100 units is cut to 63 and to[63] becomes 0. The capacity must be at least 1, because cap - 1
// would wrap for 0.
void CopyText(char16_t* to, size_t cap, const QString& text)
{
    const size_t n = std::min(size_t(text.size()), cap - 1);
    std::memcpy(to, text.utf16(), n * sizeof(char16_t));
    to[n] = 0;
}

SXmqToolRec2& ToolRecord()
{
    // The record is static because GetXMQInfo2 hands out its address. It is wiped and refilled on
    // each call, so its texts follow the language set last and nothing of a longer earlier text
    // stays behind.
    static SXmqToolRec2 tool{};
    std::memset(&tool, 0, sizeof tool);
    tool.ItemKind = XMQ_ITEM_LARGE;
    tool.ToolNumber = kFldbkDataRecLoadTool;
    CopyText(tool.Category, std::size(tool.Category), FldbkMsg(102));
    CopyText(tool.Caption, std::size(tool.Caption), FldbkMsg(100));
    CopyText(tool.Hint, std::size(tool.Hint), FldbkMsg(101));
    CopyText(tool.Icon, std::size(tool.Icon), FldbkMsg(103));
    tool.RecordKind = XMQ_RECORD_TOOL;
    tool.EnableRule = XMQ_ENABLE_COMMAND;
    CopyText(tool.CommandName, std::size(tool.CommandName), QString::fromUtf16(kFldbkDataRecLoad));
    return tool;
}

// Asks the application interface first and the document second, so a folder can still be found
// before the host has announced its interface. An empty string means that neither gave one.
QString AppFolder(int32_t id, IRav3OMain* document)
{
    CLWideStr text;
    if (IGemraAppInterface* app = FldbkModule().app; app && SUCCEEDED(app->GetFolder(id, &text)))
        return text.ToQString();
    if (document && SUCCEEDED(document->GetFolder(id, &text)))
        return text.ToQString();
    return QString();
}

// The information line of the main window, when it offers one to modules; else a box, so that
// the report is not lost.
void Report(const QStringList& lines, QWidget* parent)
{
    // The caller's widget stands in while no main window has been announced; with neither, the
    // loop is skipped and the box appears.
    QWidget* main = FldbkModule().mainWindow ? FldbkModule().mainWindow : parent;
    bool shown = main != nullptr;
    // The first line that cannot be delivered turns shown off and the rest are no longer sent. The
    // box then repeats the whole report, including lines that already arrived.
    for (const QString& line : lines)
        if (shown)
            shown = QMetaObject::invokeMethod(main, "AddInfoLineFromModule", Qt::DirectConnection, Q_ARG(QString, line),
                                              Q_ARG(int, 1));
    if (!shown && !lines.isEmpty())
        brvMsgBox(parent, lines.join(u'\n'), FldbkMsg(110), MB_OK | MB_ICONINFORMATION);
}

// The whole stream; false when it is missing or larger than any record of ours.
bool ReadStream(IStorage* storage, const char16_t* name, QByteArray& bytes)
{
    bytes.clear();
    TSmartRef<IStream> stream;
    if (!storage || FAILED(storage->OpenStream(name, STGM_READ_EXCLUSIVE, stream.Put())) || !stream)
        return false;
    char buffer[65536];
    for (;;) {
        uint32_t read = 0;
        if (FAILED(stream->Read(buffer, sizeof buffer, &read)) || read == 0)
            break;
        bytes.append(buffer, qsizetype(read));
        // Checked after each block, so memory use stays within one 64 KB buffer of the limit and
        // the cast to 32 bits cannot wrap. Callers use the bytes only when the result is true.
        if (uint32_t(bytes.size()) > kMaxLogBytes)
            return false;
    }
    return true;
}

// Does not test the storage pointer; XmqSave does that beforehand. A success code without a stream
// counts as E_FAIL.
HRESULT WriteStream(IStorage* storage, const char16_t* name, const QByteArray& bytes)
{
    TSmartRef<IStream> stream;
    HRESULT hr = storage->CreateStream(name, STGM_CREATE_WRITE_EXCLUSIVE, stream.Put());
    if (FAILED(hr) || !stream)
        return FAILED(hr) ? hr : E_FAIL;
    uint32_t written = 0;
    hr = stream->Write(bytes.constData(), uint32_t(bytes.size()), &written);
    if (FAILED(hr))
        return hr;
    // A write that reports success but stored fewer bytes becomes an error, so a truncated stream
    // does not pass as saved.
    return written == uint32_t(bytes.size()) ? S_OK : STG_E_WRITEFAULT;
}

} // namespace

TFldbkModuleState& FldbkModule()
{
    static TFldbkModuleState state;
    return state;
}

// Looked up anew on each call instead of being cached, since the name may become known only after
// the module has loaded. Callers must treat a negative id as no command.
int32_t FldbkDataRecLoadId()
{
    IGemraAppInterface* app = FldbkModule().app;
    IXMQCommandNames* names = app ? app->GetCommandNames() : nullptr;
    return names ? names->GetCommandId(kFldbkDataRecLoad) : -1;
}

bool FldbkCanLoadInto(IRav3OMain* document)
{
    ICadManager* cad = nullptr;
    return document && SUCCEEDED(document->GetCadManager(&cad)) && cad;
}

void FldbkRunDataRecLoad(IRav3OMain* document, QWidget* parent)
{
    // Checked again here although RunTools tests it too, because ExecuteCommand comes straight
    // from the command context without that test.
    if (!FldbkCanLoadInto(document))
        return;
    const QString drivers = AppFolder(201, document);
    const QString config = AppFolder(10100, document);
    TFldbkImportDialog dialog(drivers, QDir(config).filePath(QStringLiteral("Fldbk.ini")), parent);
    // Without drivers there is nothing to choose, so the user is told which folder was searched
    // and the dialog is not opened.
    if (!dialog.HasDrivers()) {
        brvMsgBox(parent, FldbkMsg(120).arg(QDir::toNativeSeparators(drivers)), FldbkMsg(110), MB_OK | MB_ICONWARNING);
        return;
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TFldbkImportResult result = CFldbkJobImport::Run(document, dialog.Choice(), &FldbkModule().log, parent);
    if (!result.error.isEmpty())
        brvMsgBox(parent, result.error, FldbkMsg(110), MB_OK | MB_ICONERROR);
    // The report is shown after an error as well, so lines gathered before the failure still reach
    // the user.
    Report(result.report, parent);
}

HRESULT TFldbkModuleInterface::GetDocument(int32_t index, IFBDocument** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The local smart reference ends with this method, so the caller gets a reference of its own
    // through AddRef and has to release it.
    TSmartRef<IFBDocument> book = FldbkModule().books.Get(index);
    if (!book)
        return E_INVALIDARG;
    *out = book.Get();
    (*out)->AddRef();
    return S_OK;
}

// Keeps a copy of the record, but the document, window and command set inside it are still the
// host's. They are used only until ClearCommandContext or a null context resets the copy.
HRESULT TFldbkModuleInterface::SetCommandContext(const SXmqCommandContext* context)
{
    m_hasContext = context != nullptr;
    m_context = context ? *context : SXmqCommandContext{};
    return S_OK;
}

HRESULT TFldbkModuleInterface::ClearCommandContext()
{
    m_hasContext = false;
    m_context = {};
    return S_OK;
}

HRESULT TFldbkModuleInterface::UpdateCommandStates()
{
    const int32_t id = FldbkDataRecLoadId();
    // Only adds the id when the command can run; otherwise the host's set is left untouched.
    if (m_hasContext && id >= 0 && m_context.Enabled && FldbkCanLoadInto(m_context.Document))
        m_context.Enabled->Add(id);
    return S_OK;
}

bool TFldbkModuleInterface::ExecuteCommand(int32_t id, intptr_t)
{
    const int32_t own = FldbkDataRecLoadId();
    // The negative test comes first so that an unknown command, whose id is -1, cannot match a
    // passed id of -1.
    if (own < 0 || id != own)
        return false;
    // Our own id is claimed with true even when no context is set; in that case nothing runs.
    if (m_hasContext)
        FldbkRunDataRecLoad(m_context.Document, m_context.MainWindow);
    return true;
}

// ---- exports ----

GEMRA_EXPORT void XmqGetAppVersion(int32_t* version)
{
    if (version)
        *version = XMQ_MAX_APP_VERSION;
}

GEMRA_EXPORT int32_t XmqEntryPoint(int32_t reason, void*)
{
    TFldbkModuleState& st = FldbkModule();
    if (reason == XMQ_ENTRY_LOAD) {
        // Either this call or GetXMQInfo2 may come first; whichever does creates the object and
        // the other finds it.
        if (!st.moduleInterface)
            st.moduleInterface = TSmartRef<TFldbkModuleInterface>::Adopt(new TFldbkModuleInterface);
    } else if (reason == XMQ_ENTRY_UNLOAD) {
        // Drops the module's own reference and forgets the host's pointers together with the
        // project data, so a later load starts empty.
        st.moduleInterface.Reset();
        st.app = nullptr;
        st.mainWindow = nullptr;
        st.log.Clear();
        st.books.Clear();
    }
    return 0;
}

GEMRA_EXPORT void XmqSetLang2(const char16_t* folder, int32_t langId)
{
    FldbkSetLang(QStringFromW(folder), langId);
}

GEMRA_EXPORT void GetXMQInfo2(SXmqInfo2* info)
{
    if (!info)
        return;
    TFldbkModuleState& st = FldbkModule();
    if (!st.moduleInterface)
        st.moduleInterface = TSmartRef<TFldbkModuleInterface>::Adopt(new TFldbkModuleInterface);
    info->ModuleValue = 0;
    CopyText(info->Name, std::size(info->Name), QString::fromUtf16(kFldbkModuleName));
    info->ToolCount = 1;
    info->Tools = &ToolRecord();
    // Passed without an added reference: the module state keeps the object alive until unload.
    // XmqGetInterface, in contrast, adds one for its caller.
    info->Interface = st.moduleInterface.Get();
}

GEMRA_EXPORT int32_t RunTools(IRav3OMain* document, IInOutManager*, QWidget* window, int32_t tool)
{
    // Returns 1 when nothing was run and 0 once the routine has been entered, which includes a
    // dialog the user cancelled.
    if (tool != kFldbkDataRecLoadTool || !FldbkCanLoadInto(document))
        return 1;
    FldbkRunDataRecLoad(document, window);
    return 0;
}

GEMRA_EXPORT void XmqLoad(IProject*, IStorage* storage)
{
    CFldbkImportLog& log = FldbkModule().log;
    // Both stores are emptied before reading, so a project without these streams does not inherit
    // the previous project's data. The streams are independent: a missing log does not keep the
    // books from loading.
    log.Clear();
    FldbkModule().books.Clear();
    QByteArray bytes;
    if (ReadStream(storage, CFldbkImportLog::StreamName(), bytes))
        log.Deserialize(bytes);
    if (ReadStream(storage, CFldbkBooks::StreamName(), bytes))
        FldbkModule().books.Deserialize(bytes);
}

GEMRA_EXPORT void XmqOnLoadFailInit(IProject*)
{
    FldbkModule().log.Clear();
    FldbkModule().books.Clear();
}

GEMRA_EXPORT HRESULT XmqSave(IProject*, IStorage* storage)
{
    if (!storage)
        return E_POINTER;
    // The log is written first; if that fails, the books are not attempted and the host receives
    // the first error.
    const HRESULT hr = WriteStream(storage, CFldbkImportLog::StreamName(), FldbkModule().log.Serialize());
    if (FAILED(hr))
        return hr;
    return WriteStream(storage, CFldbkBooks::StreamName(), FldbkModule().books.Serialize());
}

GEMRA_EXPORT void XmqNotify(IProject*, int32_t code, intptr_t parameter, TXmqFolderCallback)
{
    TFldbkModuleState& st = FldbkModule();
    // The meaning of the parameter depends on the code: a widget pointer for one notice, an
    // application record for another. Closing a project empties its data but keeps the window and
    // the interface, which belong to the session.
    switch (code) {
    case XMQ_NOTIFY_MODULES_LOADED:
        st.mainWindow = reinterpret_cast<QWidget*>(parameter);
        break;
    case XMQ_NOTIFY_APP_INTERFACE:
        if (const auto* record = reinterpret_cast<const SXmqAppRecord*>(parameter))
            st.app = record->App;
        break;
    case XMQ_NOTIFY_PROJECT_CLOSING:
        st.log.Clear();
        st.books.Clear();
        break;
    default:
        break;
    }
}

GEMRA_EXPORT void XmqGetInterface(IUnknown** out)
{
    if (!out)
        return;
    *out = nullptr;
    if (TFldbkModuleInterface* m = FldbkModule().moduleInterface.Get()) {
        m->AddRef();
        *out = static_cast<IXMQModuleInterface*>(m);
    }
}
