/*
 * Loads the add-on modules named in a list file, keeps one record per module and one per tool they
 * offer, and passes calls between the program and them. Loading a module checks its version,
 * starts it, tells it the language and reads its information, then copies its tool records into
 * one list shared by all modules. Callers address a tool by its position in that list; the tool
 * record leads back to its module through an index, so both lists are emptied together. Exported
 * functions are looked up once at load and tested for null before use, since a module may leave
 * them out. Project data goes into a sub-storage named after the module, and command calls go to
 * modules that gave an interface.
 */
#include "app/XMQManager.h"

#include "app/core/AppFolders.h"
#include "app/FormSplash.h"
#include "app/core/LangSupport.h"
#include "document/Rav3OMain.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/com/SmartRef.h"
#include "platform/ini/IniFile.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/strings/Cp1252.h"
#include "platform/tin/ITrgManager.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <algorithm>

namespace {
// One hook for the whole program, not one per manager; while it is null, tools run without it.
CXMQManager::TPickOwnerHook g_PickOwnerHook = nullptr;

// A text field of a record, read within its size even when the module did not end it.
QString FieldText(const char16_t* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    // The length is passed explicitly because a field filled to its last unit has no terminator
    // for Qt to find.
    return QString::fromUtf16(field, qsizetype(n));
}

// The single-byte twin of FieldText, with the same bound; the bytes are read as code page 1252.
QString FieldTextA(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return QStringFromCp1252(QByteArray(field, qsizetype(n)));
}

// Widens an ANSI field into a fixed UTF-16 one, cutting it to N - 1 units: a 40-character text in
// a 32-unit field keeps 31. No terminator is written, so the target must be zeroed beforehand, as
// both callers do with {}.
template <size_t N> void CopyField(char16_t (&to)[N], const char* from, size_t size)
{
    const QString text = FieldTextA(from, size).left(qsizetype(N) - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), to);
}

// The letters of a text as keys use them: upper case A to Z only.
QString KeyLetters(const QString& text)
{
    // Digits, spaces, punctuation and accented letters drop out, so "Tool 12b" gives "TOOLB".
    // Different texts can therefore give the same letters.
    QString out;
    for (QChar c : text.toUpper())
        if (c >= u'A' && c <= u'Z')
            out += c;
    return out;
}

// Turns a condition's measure number into a count: 1 to 5 ask about the selection, 6 to 11 about
// all entities. Measure 12 is a yes or no, given as 1 or 0, so that it can go through Compare like
// the others.
int32_t MeasureCount(ICadManager* cad, IRav3OMain* document, int32_t measure)
{
    switch (measure) {
    case 1:
        return cad->IGetSelEntityCount(15);
    case 2:
        return cad->IGetSelEntityCount(1);
    case 3:
        return cad->IGetSelEntityCount(2);
    case 4:
        return cad->IGetSelEntityCount(8);
    case 5:
        return cad->IGetSelEntityCount(4);
    case 6:
        return cad->IGetEntityCount(31);
    case 7:
        return cad->IGetEntityCount(1);
    case 8:
        return cad->IGetEntityCount(2);
    case 9:
        return cad->IGetEntityCount(8);
    case 10:
        return cad->IGetEntityCount(4);
    case 11:
        return cad->IGetEntityCount(16);
    case 12: {
        ITrgManager* trg = nullptr;
        return SUCCEEDED(document->GetActiveTrgManager(&trg)) && trg ? 1 : 0;
    }
    // An unknown measure counts as 0 and is still compared, so a condition such as "equal to 0"
    // holds for it.
    default:
        return 0;
    }
}

// The count stands on the left: comparison 3 with count 2 and value 2 is true, comparison 1 with
// the same numbers is false. An unknown comparison is false whatever the numbers.
bool Compare(int32_t count, int32_t comparison, int32_t value)
{
    switch (comparison) {
    case 1:
        return count > value;
    case 2:
        return count < value;
    case 3:
        return count >= value;
    case 4:
        return count <= value;
    case 5:
        return count == value;
    default:
        return false;
    }
}
} // namespace

// ---- the module list -------------------------------------------------------------------------------

TXMQModuleList TXMQModuleList::Read(const QString& folder)
{
    TXMQModuleList list;
    const QString path = QDir(folder).filePath(QStringLiteral("XmqList.ini"));
    // Without a list file two default modules are used, and the role and test names stay empty,
    // which LoadModules takes as no such module.
    if (!QFileInfo::exists(path)) {
        list.Files = {QStringLiteral("PardelZubra.xmq"), QStringLiteral("Fldbk.xmq")};
        return list;
    }
    // Keys are numbered from 1 and the first empty one ends the list: with keys 1, 2 and 4 filled,
    // only two files are read.
    for (int i = 1; i <= CXMQManager::MaxModules; ++i) {
        const QString file = IniReadString(path, QStringLiteral("Modules"), QString::number(i)).trimmed();
        if (file.isEmpty())
            break;
        list.Files << file;
    }
    list.TypologiesModule = IniReadString(path, QStringLiteral("Roles"), QStringLiteral("Typologies")).trimmed();
    list.CorrectionGridModule =
        IniReadString(path, QStringLiteral("Roles"), QStringLiteral("CorrectionGrid")).trimmed();
    list.TestModule = IniReadString(path, QStringLiteral("Test"), QStringLiteral("Module")).trimmed();
    list.TestMarker = IniReadString(path, QStringLiteral("Test"), QStringLiteral("Marker")).trimmed();
    return list;
}

// ---- construction ----------------------------------------------------------------------------------

CXMQManager::CXMQManager(QList<QIcon>* largeImages, QList<QIcon>* smallImages)
    : m_SmallImages(smallImages), m_LargeImages(largeImages), m_LanguageFolder(GetAppFolder(500))
{
}

// Gives modules still loaded their unload call; after an earlier UnloadAll the lists are empty and
// this does nothing more.
CXMQManager::~CXMQManager()
{
    UnloadAll();
}

// The hook is called with the pick manager and the module just before a tool runs; null switches
// it off.
void CXMQManager::SetPickOwnerHook(TPickOwnerHook hook)
{
    g_PickOwnerHook = hook;
}

void CXMQManager::UnloadAll()
{
    // Tools go first because they refer to modules by index, and those indices lose their meaning
    // as the list shrinks.
    m_Tools.clear();
    // Unloaded in reverse order: a module may still hold an interface of one loaded before it.
    while (!m_Modules.empty()) {
        // Taken off the list before its last calls, so a lookup made while the module shuts down
        // no longer finds it.
        std::unique_ptr<TXMQModuleRec> m = std::move(m_Modules.back());
        m_Modules.pop_back();
        // The interface's code lies in the library, so the reference must be given back before the
        // unload call and before the library goes.
        if (m->Interface)
            m->Interface->Release();
        if (auto entry = m->Module.Function<TXmqEntryPoint>("XmqEntryPoint"))
            entry(XMQ_ENTRY_UNLOAD, nullptr);
        m->Module.Unload();
    }
    m_CorrGridLoaded = false;
}

// Starts from an empty manager, so it can be called again to load another folder.
void CXMQManager::LoadModules(const QString& folder)
{
    UnloadAll();
    m_List = TXMQModuleList::Read(folder);
    const QDir dir(folder);
    QStringList files = m_List.Files;
    // The test module is added only when the list names both it and a marker and the marker file
    // exists in the folder. It comes last, after the regular modules.
    if (!m_List.TestModule.isEmpty() && !m_List.TestMarker.isEmpty() &&
        QFileInfo::exists(dir.filePath(m_List.TestMarker)))
        files << m_List.TestModule;
    const int n = int(files.size());
    for (int i = 0; i < n; ++i) {
        const bool loaded = LoadModule(dir.filePath(files[i]));
        if (!m_List.CorrectionGridModule.isEmpty() &&
            files[i].compare(m_List.CorrectionGridModule, Qt::CaseInsensitive) == 0)
            m_CorrGridLoaded = loaded;
        // With four modules the steps are 0, 25, 50 and 75, and the call after the loop completes
        // them to 100. An empty list never reaches the division.
        SetSplashProgress(i * 100 / n);
    }
    SetSplashProgress(100);
    HideSplashProgress();
}

void CXMQManager::ReportFailure(const QString& path) const
{
    // A listed module that is not installed is no fault; one that is there and fails is.
    if (QFileInfo::exists(path))
        brvMsgBox(nullptr, QStringLiteral("%1 : XMQ not found or load failed.").arg(QFileInfo(path).fileName()),
                  QString(), MB_ICONINFORMATION | MB_TOPMOST);
}

// True only when the module has joined the list. A file already loaded, a full list or a library
// without an information function gives false with no message; the other failures go to
// ReportFailure.
bool CXMQManager::LoadModule(const QString& path)
{
    // Absolute paths are compared without regard to case, so a relative and an absolute spelling
    // of one file count as the same module.
    const QString full = QFileInfo(path).absoluteFilePath();
    for (const auto& m : m_Modules)
        if (m->Path.compare(full, Qt::CaseInsensitive) == 0)
            return false;
    if (int(m_Modules.size()) >= MaxModules)
        return false;
    // The record stays local until each check has passed, so an early return leaves nothing half
    // loaded in m_Modules.
    auto rec = std::make_unique<TXMQModuleRec>();
    rec->Path = full;
    if (!rec->Module.Load(full)) {
        ReportFailure(full);
        return false;
    }
    TModule& lib = rec->Module;
    // The version function is optional. It is asked before the entry point, so a module that needs
    // a newer program is dropped without having been started and needs no unload call.
    if (auto version = lib.Function<TXmqGetAppVersion>("XmqGetAppVersion")) {
        int32_t v = 0;
        version(&v);
        if (v > XMQ_MAX_APP_VERSION) {
            lib.Unload();
            ReportFailure(full);
            return false;
        }
    }
    auto entry = lib.Function<TXmqEntryPoint>("XmqEntryPoint");
    if (entry) {
        // The context begins with its own size, followed by the highest version the program
        // accepts.
        SXmqStartContext context{int32_t(sizeof(SXmqStartContext)), XMQ_MAX_APP_VERSION};
        // A negative answer means the module did not start, so it is unloaded without
        // XMQ_ENTRY_UNLOAD.
        if (entry(XMQ_ENTRY_LOAD, &context) < 0) {
            lib.Unload();
            ReportFailure(full);
            return false;
        }
    }
    // A language id of -1 means none is set, and the module is told nothing. This comes before the
    // information call, so the captions a module returns can already follow the language. The
    // UTF-16 function is preferred; the folder text passed to either lives only for the call.
    if (m_LanguageId != -1) {
        if (auto lang2 = lib.Function<TXmqSetLang2>("XmqSetLang2")) {
            const std::u16string folder = m_LanguageFolder.toStdU16String();
            lang2(folder.c_str(), m_LanguageId);
        } else if (auto lang = lib.Function<TXmqSetLang>("XmqSetLang")) {
            lang(QStringToCp1252(m_LanguageFolder).constData(), m_LanguageId);
        }
    }
    auto info2 = lib.Function<TGetXMQInfo2>("GetXMQInfo2");
    auto infoA = info2 ? nullptr : lib.Function<TGetXMQInfo>("GetXMQInfo");
    // Here the entry point has already accepted the load, so it must get the matching unload call
    // before the library goes.
    if (!info2 && !infoA) {
        if (entry)
            entry(XMQ_ENTRY_UNLOAD, nullptr);
        lib.Unload();
        return false;
    }
    // Zeroed because the ANSI branch fills only part of it: Interface and Tools stay null there. A
    // null Tools later tells AddTools to use the ANSI records, and such a module takes no part in
    // command routing.
    SXmqInfo2 info{};
    const SXmqToolRecA* ansiTools = nullptr;
    if (info2) {
        info2(&info);
    } else {
        SXmqInfoA a{};
        infoA(&a);
        info.ModuleValue = a.ModuleValue;
        info.Flag = a.Flag;
        info.ToolCount = a.ToolCount;
        CopyField(info.Name, a.Name, sizeof(a.Name));
        ansiTools = a.Tools;
    }
    rec->Name = FieldText(info.Name, std::size(info.Name));
    rec->Interface = info.Interface;
    // The manager's own reference, given back in UnloadAll.
    if (rec->Interface)
        rec->Interface->AddRef();
    rec->RunTools = lib.Function<TXmqRunTools>("RunTools");
    rec->ToolsEnabled = lib.Function<TXmqToolsEnabled>("ToolsEnabled");
    rec->Load = lib.Function<TXmqLoad>("XmqLoad");
    rec->OnLoadFailInit = lib.Function<TXmqOnLoadFailInit>("XmqOnLoadFailInit");
    rec->Save = lib.Function<TXmqSave>("XmqSave");
    rec->Notify = lib.Function<TXmqNotify>("XmqNotify");
    rec->GetInterface = lib.Function<TXmqGetInterface>("XmqGetInterface");
    // The record must be in the list before AddTools runs, since AddTools reaches it by index.
    m_Modules.push_back(std::move(rec));
    AddTools(int(m_Modules.size()) - 1, info, ansiTools);
    return true;
}

// Brings both record layouts to the wide one and copies what the program needs into its own tool
// records. Tools of one module follow each other in the order the module gave them.
void CXMQManager::AddTools(int moduleIndex, const SXmqInfo2& info, const SXmqToolRecA* ansiTools)
{
    const TXMQModuleRec& module = *m_Modules[size_t(moduleIndex)];
    const QString moduleFile = QFileInfo(module.Path).fileName();
    // A null record pointer gives no tools, whatever the count says.
    const bool ansi = !info.Tools;
    if ((ansi && !ansiTools) || info.ToolCount <= 0)
        return;
    // MaxTools limits the tools of all modules together; records skipped below do not count
    // towards it.
    for (int32_t i = 0; i < info.ToolCount && int(m_Tools.size()) < MaxTools; ++i) {
        // A fresh zeroed record on each pass: CopyField relies on it to end the texts, and nothing
        // of the previous tool can remain.
        SXmqToolRec2 wide{};
        if (ansi) {
            const SXmqToolRecA& a = ansiTools[i];
            wide.ItemKind = a.ItemKind;
            wide.ToolNumber = a.ToolNumber;
            CopyField(wide.Category, a.Category, sizeof(a.Category));
            CopyField(wide.Caption, a.Caption, sizeof(a.Caption));
            CopyField(wide.Hint, a.Hint, sizeof(a.Hint));
            CopyField(wide.Icon, a.Icon, sizeof(a.Icon));
            wide.RecordKind = a.RecordKind;
            wide.EnableRule = a.EnableRule;
            wide.Conditions = a.Conditions;
        }
        const SXmqToolRec2& t = ansi ? wide : info.Tools[i];
        if (t.RecordKind != XMQ_RECORD_TOOL)
            continue;
        auto tool = std::make_unique<TXMQExtensionRec>();
        tool->ModuleValue = info.ModuleValue;
        tool->ItemKind = t.ItemKind;
        tool->ToolNumber = t.ToolNumber;
        tool->ModuleName = module.Name;
        tool->Category = FieldText(t.Category, std::size(t.Category));
        tool->Caption = FieldText(t.Caption, std::size(t.Caption));
        tool->Hint = FieldText(t.Hint, std::size(t.Hint));
        tool->ModuleIndex = moduleIndex;
        tool->EnableRule = t.EnableRule;
        // A positive rule is also the number of condition records: rule 2 copies two. They are
        // copied so that the tool does not depend on the module's array afterwards.
        if (t.EnableRule > 0 && t.Conditions)
            tool->Conditions.assign(t.Conditions, t.Conditions + t.EnableRule);
        // Only the wide record is read for a command name, so an ANSI tool has none even under
        // this rule.
        if (!ansi && t.EnableRule == XMQ_ENABLE_COMMAND)
            tool->CommandName = FieldText(t.CommandName, std::size(t.CommandName));
        AddIcon(*tool, moduleFile, FieldText(t.Icon, std::size(t.Icon)));
        m_Tools.push_back(std::move(tool));
    }
}

void CXMQManager::AddIcon(TXMQExtensionRec& tool, const QString& moduleFile, const QString& icon)
{
    if (icon.isEmpty())
        return;
    // For module file "Fldbk.xmq" and icon "grid" the images are ":/xmq/Fldbk.xmq/grid.png" and
    // ":/xmq/Fldbk.xmq/gridx32.png". Without the small one the tool keeps its default image index.
    const QString base = QStringLiteral(":/xmq/%1/%2").arg(moduleFile, icon);
    if (!m_SmallImages)
        return;
    const QPixmap small(base + QStringLiteral(".png"));
    if (small.isNull())
        return;
    // The size before appending is the index the new icon will have.
    tool.ImageIndex = int(m_SmallImages->size());
    m_SmallImages->append(QIcon(small));
    // The large list keeps the small one's indices: an icon without its large form gets an empty one.
    if (m_LargeImages) {
        // If the new index is 5 and the large list holds 3 icons, two empty ones are added so that
        // the large icon also lands at 5. This needs a large list that is not already longer than
        // the small one.
        while (m_LargeImages->size() < tool.ImageIndex)
            m_LargeImages->append(QIcon());
        const QPixmap large(base + QStringLiteral("x32.png"));
        m_LargeImages->append(large.isNull() ? QIcon() : QIcon(large));
    }
}

// ---- tools -------------------------------------------------------------------------------------------

const TXMQExtensionRec* CXMQManager::GetTool(int n) const
{
    // Here n is the position in the common list, not the module's own ToolNumber. Out of range
    // gives null, which the getters below turn into 0 or an empty text.
    return n >= 0 && n < int(m_Tools.size()) ? m_Tools[size_t(n)].get() : nullptr;
}

int32_t CXMQManager::GetToolItemKind(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->ItemKind : 0;
}

int32_t CXMQManager::GetToolNumber(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->ToolNumber : 0;
}

QString CXMQManager::GetToolCommandName(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    // The name counts only under the command rule; an empty result tells GetToolKey to build the
    // key from the texts.
    return t && t->EnableRule == XMQ_ENABLE_COMMAND ? t->CommandName.trimmed() : QString();
}

QString CXMQManager::GetToolKey(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    if (!t)
        return {};
    const QString command = GetToolCommandName(n);
    if (!command.isEmpty())
        return KeyLetters(QStringLiteral("%1_%2").arg(command).arg(t->ToolNumber));
    // Module "Field Book", category "Import", caption "Read file 2" and number 3 give
    // "FIELDBOOK_IMPORT_READFILE_3". The number separates tools of a module whose captions have
    // the same letters.
    return KeyLetters(t->ModuleName) + u'_' + KeyLetters(t->Category) + u'_' + KeyLetters(t->Caption) + u'_' +
           QString::number(t->ToolNumber);
}

QString CXMQManager::GetToolCaption(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->Caption : QString();
}

QString CXMQManager::GetToolCategory(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->Category : QString();
}

QString CXMQManager::GetToolHint(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->Hint : QString();
}

int CXMQManager::GetToolImageIndex(int n) const
{
    const TXMQExtensionRec* t = GetTool(n);
    return t ? t->ImageIndex : 0;
}

// ---- modules -----------------------------------------------------------------------------------------

QString CXMQManager::GetModuleName(int index) const
{
    return index >= 0 && index < GetModuleCount() ? m_Modules[size_t(index)]->Name : QString();
}

bool CXMQManager::ModuleCanSave(int index) const
{
    return index >= 0 && index < GetModuleCount() && m_Modules[size_t(index)]->Save;
}

// Case is ignored and the first match in load order wins; -1 when there is none.
int CXMQManager::FindModule(const QString& name) const
{
    for (int i = 0; i < GetModuleCount(); ++i)
        if (m_Modules[size_t(i)]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the last part of the stored path is compared, so the argument must be a bare file name with
// its extension.
int CXMQManager::FindModuleByFileName(const QString& fileName) const
{
    for (int i = 0; i < GetModuleCount(); ++i)
        if (QFileInfo(m_Modules[size_t(i)]->Path).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- calls -------------------------------------------------------------------------------------------

int32_t CXMQManager::RunTool(IRav3OMain* document, IInOutManager* pick, int n, QWidget* window)
{
    // The result is 1 when there is no such tool or its module exports no RunTools; otherwise the
    // module's own result is passed on.
    const TXMQExtensionRec* t = GetTool(n);
    if (!t)
        return 1;
    TXMQModuleRec& m = *m_Modules[size_t(t->ModuleIndex)];
    if (!m.RunTools)
        return 1;
    // The hook has to come before the run, so that the pick manager is already linked to this
    // module when its code starts using it.
    if (pick && g_PickOwnerHook)
        g_PickOwnerHook(pick, &m.Module);
    return m.RunTools(document, pick, window, t->ToolNumber);
}

int32_t CXMQManager::RunModuleTool(const QString& module, IRav3OMain* document, int32_t tool, QWidget* window,
                                   IInOutManager* pick)
{
    // The module's own name is tried first, then its file name, so "Fldbk.xmq" works too. The tool
    // number goes to the module as given, without a check against the tool list.
    int index = FindModule(module);
    if (index < 0)
        index = FindModuleByFileName(module);
    if (index < 0)
        return 1;
    TXMQModuleRec& m = *m_Modules[size_t(index)];
    if (!m.RunTools)
        return 1;
    if (pick && g_PickOwnerHook)
        g_PickOwnerHook(pick, &m.Module);
    return m.RunTools(document, pick, window, tool);
}

bool CXMQManager::IsToolEnabled(int n, IRav3OMain* document)
{
    const TXMQExtensionRec* t = GetTool(n);
    if (!t)
        return false;
    const int32_t rule = t->EnableRule;
    if (rule == XMQ_ENABLE_WITH_DOCUMENT)
        return document != nullptr;
    if (rule == XMQ_ENABLE_ALWAYS)
        return true;
    if (rule == XMQ_ENABLE_ASK_MODULE) {
        TXMQModuleRec& m = *m_Modules[size_t(t->ModuleIndex)];
        // Only an answer of exactly 1 enables the tool; a missing document or a missing export
        // disables it.
        return document && m.ToolsEnabled && m.ToolsEnabled(document, t->ToolNumber) == 1;
    }
    // Negative rules without a branch above end here; from here on, a document is needed to count
    // anything.
    if (rule < 0 || !document)
        return false;
    // A positive rule without its condition records has nothing to decide on.
    if (t->Conditions.empty())
        return false;
    ICadManager* cad = nullptr;
    if (FAILED(document->GetCadManager(&cad)) || !cad)
        return false;
    // Conditions are joined strictly left to right, each through the joiner of the record before
    // it: 1 is or, 2 is and. True or false and false is read as (true or false) and false, giving
    // false. Under another joiner value the condition is left out, and the last record's joiner is
    // never read.
    bool answer = false;
    for (size_t i = 0; i < t->Conditions.size(); ++i) {
        const SXmqCondition& c = t->Conditions[i];
        const bool result = Compare(MeasureCount(cad, document, c.Measure), c.Comparison, c.Value);
        if (i == 0)
            answer = result;
        else if (t->Conditions[i - 1].Joiner == 1)
            answer = answer || result;
        else if (t->Conditions[i - 1].Joiner == 2)
            answer = answer && result;
    }
    return answer;
}

// A null storage means there is no saved data for the module, which then gets OnLoadFailInit
// instead of Load. With a storage but no Load export, nothing is called.
void CXMQManager::LoadModuleData(int index, IProject* project, IStorage* storage)
{
    if (index < 0 || index >= GetModuleCount())
        return;
    TXMQModuleRec& m = *m_Modules[size_t(index)];
    try {
        if (storage && m.Load)
            m.Load(project, storage);
        else if (!storage && m.OnLoadFailInit)
            m.OnLoadFailInit(project);
    } catch (...) {
        // The exception ends here with a message naming the module, so the modules after it still
        // get their data.
        brvMsgBox(nullptr, LoadLangMessage(HInstance, 206661, m.Name), QString(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    }
}

// E_NOTIMPL for a bad index or a module that does not save; an exception from the module becomes
// E_FAIL.
HRESULT CXMQManager::SaveModuleData(int index, IProject* project, IStorage* storage)
{
    if (index < 0 || index >= GetModuleCount() || !m_Modules[size_t(index)]->Save)
        return E_NOTIMPL;
    try {
        return m_Modules[size_t(index)]->Save(project, storage);
    } catch (...) {
        return E_FAIL;
    }
}

void CXMQManager::LoadModulesData(IProject* project, IStorage* storage)
{
    for (int i = 0; i < GetModuleCount(); ++i) {
        TSmartRef<IStorage> own;
        // The module's name is the key to its data and must match the one SaveModulesData used; a
        // renamed module would not find its old data.
        const std::u16string name = GetModuleName(i).toStdU16String();
        uint32_t type = 0;
        // An element of that name that is not a storage is ignored. With nothing opened, the
        // module is set up through OnLoadFailInit.
        if (storage && !name.empty() && storage->ElementExists(name.c_str(), &type) == S_OK && type == STGTY_STORAGE)
            storage->OpenStorage(name.c_str(), STGM_READ_EXCLUSIVE, own.Put());
        LoadModuleData(i, project, own.Get());
    }
}

void CXMQManager::NotifyLoadFailed(IProject* project)
{
    // The null storage makes LoadModuleData take its OnLoadFailInit path for every module.
    for (int i = 0; i < GetModuleCount(); ++i)
        LoadModuleData(i, project, nullptr);
}

void CXMQManager::SaveModulesData(IProject* project, IStorage* storage)
{
    for (int i = 0; storage && i < GetModuleCount(); ++i) {
        // Skipped before CreateStorage, so a module that does not save leaves no empty sub-storage
        // behind.
        if (!ModuleCanSave(i))
            continue;
        const std::u16string name = GetModuleName(i).toStdU16String();
        TSmartRef<IStorage> own;
        if (!name.empty() && SUCCEEDED(storage->CreateStorage(name.c_str(), STGM_CREATE_WRITE_EXCLUSIVE, own.Put())))
            SaveModuleData(i, project, own.Get());
    }
}

// Modules are told in load order; those without a Notify export are passed over.
void CXMQManager::NotifyModules(IProject* project, int32_t code, intptr_t parameter, TXmqFolderCallback callback)
{
    for (const auto& m : m_Modules)
        if (m->Notify)
            m->Notify(project, code, parameter, callback);
}

void CXMQManager::GetModuleInterface(const QString& name, IUnknown** out)
{
    if (!out)
        return;
    *out = nullptr;
    // The result was cleared first, so an unknown module or one without the export leaves the
    // caller with null.
    int index = FindModule(name);
    if (index < 0)
        index = FindModuleByFileName(name);
    if (index >= 0 && m_Modules[size_t(index)]->GetInterface)
        m_Modules[size_t(index)]->GetInterface(out);
}

void CXMQManager::UpdateModuleCommandStates(const SXmqCommandContext* context)
{
    for (const auto& m : m_Modules)
        if (IXMQModuleInterface* i = m->Interface) {
            // The context is set just for this call and cleared after it, so a module must not
            // count on it later.
            i->SetCommandContext(context);
            i->UpdateCommandStates();
            i->ClearCommandContext();
        }
}

// Modules are asked in load order and the first that handles the command ends the search; false
// means none took it.
bool CXMQManager::ExecuteModuleCommand(const SXmqCommandContext* context, int32_t id, intptr_t parameter)
{
    for (const auto& m : m_Modules) {
        IXMQModuleInterface* i = m->Interface;
        if (!i)
            continue;
        i->SetCommandContext(context);
        bool handled = false;
        try {
            handled = i->ExecuteCommand(id, parameter);
        } catch (...) {
            // The context is cleared on this way out too, so the module is not left holding it;
            // the exception itself goes on to the caller.
            i->ClearCommandContext();
            throw;
        }
        i->ClearCommandContext();
        if (handled)
            return true;
    }
    return false;
}

// Copies a folder's path into the caller's buffer. The length counts UTF-16 units with the
// terminator, so a path of 10 units needs at least 11. A path that does not fit is refused rather
// than cut, and the buffer is then untouched; the text "?" is refused as well.
HRESULT XmqFolderCallback(int32_t folderId, char16_t* buffer, int32_t length)
{
    const QString text = GetAppFolder(folderId);
    if (!buffer || text == QStringLiteral("?") || length <= 0 || text.size() >= length)
        return E_INVALIDARG;
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), buffer);
    buffer[text.size()] = 0;
    return S_OK;
}
