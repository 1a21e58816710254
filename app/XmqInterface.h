#pragma once
// The interface between the program and its add-on modules: ".xmq" shared objects that add tools,
// ribbon items, commands, windows and project data. A module exports the functions below under
// their plain C names (GEMRA_EXPORT) and talks back through the interfaces of this header, whose
// operations keep their places in the table. Modules compile against this header alone (and the
// interfaces it names); they use the program's Qt, so a window handle is the module's QWidget.
//
// Records that hold pointers have our own 64-bit layout (fixed below with static_asserts) and keep
// the designed fields and character counts. Texts in records are read within their fields, also
// when they are not zero-ended. 8-bit texts are Windows-1252.

#include "platform/com/Export.h"
#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

class QObject;
class QWidget;
struct ICommandSet;
struct IInOutManager;
struct IProject;
struct IRav3OMain;
struct IStorage;

// The highest module version the program takes ("XmqGetAppVersion").
inline constexpr int32_t XMQ_MAX_APP_VERSION = 2000;

// ---- records -------------------------------------------------------------------------------------

// Placement of a tool on the ribbon (its item kind); 0: the tool is not shown.
enum : int32_t {
    XMQ_ITEM_GALLERY = 1,            // a gallery in the group, found or made by its caption
    XMQ_ITEM_GALLERY_BUTTON = 2,     // a button inside a gallery of the group ("gallery#item")
    XMQ_ITEM_SMALL_CONTROL_ONLY = 3, // a small button showing its icon only
    XMQ_ITEM_SMALL = 4,              // a small button
    XMQ_ITEM_LARGE = 5,              // a large button
    XMQ_ITEM_GROUP_START = 6,        // the next button starts a new section of the group
    XMQ_ITEM_GALLERY_SEPARATOR = 7,  // a separator inside a gallery of the group
    XMQ_ITEM_ACTION = 99,            // an action without placement
};

// Record kind of a tool record: only tools are taken.
inline constexpr int32_t XMQ_RECORD_TOOL = 1;

// Enable rules of a tool; a positive rule is the number of its condition records.
enum : int32_t {
    XMQ_ENABLE_WITH_DOCUMENT = 0, // enabled when there is a document
    XMQ_ENABLE_ASK_MODULE = -1,   // the module's "ToolsEnabled" decides
    XMQ_ENABLE_ALWAYS = -2,
    XMQ_ENABLE_COMMAND = -3, // a named command: its state comes from the command sets
};

// One condition of a positive enable rule: count of the measure, compared with the value, joined
// to the next condition (1 or, 2 and).
struct SXmqCondition {
    int32_t Measure;
    int32_t Comparison; // 1 >, 2 <, 3 >=, 4 <=, 5 =
    int32_t Value;
    int32_t Joiner;
};
static_assert(sizeof(SXmqCondition) == 16);

// Tool record, wide form.
struct SXmqToolRec2 {
    int32_t ItemKind;
    int32_t ToolNumber;
    char16_t Category[128]; // "tab.group"
    char16_t Caption[128];  // "gallery#item" for the items of a gallery
    char16_t Hint[256];
    char16_t Icon[128]; // resource name of the icon; empty: none
    int32_t RecordKind;
    int32_t EnableRule;
    SXmqCondition* Conditions; // EnableRule records when the rule is positive
    char16_t CommandName[64];  // for rule -3
};
static_assert(offsetof(SXmqToolRec2, Category) == 8);
static_assert(offsetof(SXmqToolRec2, Caption) == 264);
static_assert(offsetof(SXmqToolRec2, Hint) == 520);
static_assert(offsetof(SXmqToolRec2, Icon) == 1032);
static_assert(offsetof(SXmqToolRec2, RecordKind) == 1288);
static_assert(offsetof(SXmqToolRec2, EnableRule) == 1292);
static_assert(offsetof(SXmqToolRec2, Conditions) == 1296);
static_assert(offsetof(SXmqToolRec2, CommandName) == 1304);
static_assert(sizeof(SXmqToolRec2) == 1432);

// Tool record, 8-bit form (no command name).
struct SXmqToolRecA {
    int32_t ItemKind;
    int32_t ToolNumber;
    char Category[128];
    char Caption[128];
    char Hint[256];
    char Icon[128];
    int32_t RecordKind;
    int32_t EnableRule;
    SXmqCondition* Conditions;
};
static_assert(offsetof(SXmqToolRecA, Caption) == 136);
static_assert(offsetof(SXmqToolRecA, Hint) == 264);
static_assert(offsetof(SXmqToolRecA, Icon) == 520);
static_assert(offsetof(SXmqToolRecA, RecordKind) == 648);
static_assert(offsetof(SXmqToolRecA, Conditions) == 656);
static_assert(sizeof(SXmqToolRecA) == 664);

struct IXMQModuleInterface;

// Information record, wide form ("GetXMQInfo2"); the program zeroes it before the call.
struct SXmqInfo2 {
    int32_t ModuleValue;
    char16_t Name[64]; // the name the program addresses the module by, e.g. "Fldbk.xmq"
    uint8_t Flag;      // not used by the program
    int32_t ToolCount;
    SXmqToolRec2* Tools;
    IXMQModuleInterface* Interface; // the program adds its own reference
};
static_assert(offsetof(SXmqInfo2, Name) == 4);
static_assert(offsetof(SXmqInfo2, Flag) == 132);
static_assert(offsetof(SXmqInfo2, ToolCount) == 136);
static_assert(offsetof(SXmqInfo2, Tools) == 144);
static_assert(offsetof(SXmqInfo2, Interface) == 152);
static_assert(sizeof(SXmqInfo2) == 160);

// Information record, 8-bit form ("GetXMQInfo"): such a module has no module interface.
struct SXmqInfoA {
    int32_t ModuleValue;
    char Name[33];
    uint8_t Flag;
    int32_t ToolCount;
    SXmqToolRecA* Tools;
};
static_assert(offsetof(SXmqInfoA, Flag) == 37);
static_assert(offsetof(SXmqInfoA, ToolCount) == 40);
static_assert(offsetof(SXmqInfoA, Tools) == 48);
static_assert(sizeof(SXmqInfoA) == 56);

// What "XmqEntryPoint" (1, context) receives at load.
struct SXmqStartContext {
    int32_t Size;           // sizeof(SXmqStartContext)
    int32_t ProgramVersion; // XMQ_MAX_APP_VERSION
};
static_assert(sizeof(SXmqStartContext) == 8);

// The command context record handed to a module before it updates or executes commands.
struct SXmqCommandContext {
    IRav3OMain* Document;      // the active document, or null
    IInOutManager* PickObject; // the interactive input object of this call, or null
    QWidget* MainWindow;
    ICommandSet* Enabled;
    ICommandSet* Checked;
};
static_assert(sizeof(SXmqCommandContext) == 40);

// ---- notices ("XmqNotify") -----------------------------------------------------------------------

enum : int32_t {
    XMQ_NOTIFY_DOCUMENT_CREATED = 1, // the project made a document
    XMQ_NOTIFY_PROJECT_LOADED = 2,
    XMQ_NOTIFY_PROJECT_CLOSING = 3,
    XMQ_NOTIFY_PROJECT_SAVED = 4,
    XMQ_NOTIFY_APP_CLOSING = 5,
    XMQ_NOTIFY_MODULES_LOADED = 6, // parameter: the main window; callback: the folder callback
    XMQ_NOTIFY_APP_INTERFACE = 7,  // parameter: an SXmqAppRecord
};

// The folder callback of notice 6: copies the text of a folder of the folder table into the buffer
// of length characters (the terminating zero included). 0 when copied; E_INVALIDARG for an unknown
// folder, a null buffer or a text that does not fit (then nothing is written).
using TXmqFolderCallback = HRESULT (*)(int32_t folderId, char16_t* buffer, int32_t length);

struct IGemraAppInterface;
// The parameter of notice 7.
struct SXmqAppRecord {
    IGemraAppInterface* App;
    int32_t Reserved[4]; // zeros
};
static_assert(sizeof(SXmqAppRecord) == 24);

// ---- exports -------------------------------------------------------------------------------------
// "XmqEntryPoint" reasons.
enum : int32_t { XMQ_ENTRY_LOAD = 1, XMQ_ENTRY_UNLOAD = 2 };

extern "C" {
// (out version): a version above XMQ_MAX_APP_VERSION refuses the module. Optional.
using TXmqGetAppVersion = void (*)(int32_t* version);
// (1, SXmqStartContext*) at load, a negative answer refuses the module; (2, null) at unload.
using TXmqEntryPoint = int32_t (*)(int32_t reason, void* context);
// (language folder, language id), at load when the program has a language.
using TXmqSetLang2 = void (*)(const char16_t* folder, int32_t langId);
using TXmqSetLang = void (*)(const char* folder, int32_t langId);
using TGetXMQInfo2 = void (*)(SXmqInfo2* info);
using TGetXMQInfo = void (*)(SXmqInfoA* info);
// Runs a tool (document or null, input object or null, main window, tool number): 0 when it ran.
using TXmqRunTools = int32_t (*)(IRav3OMain* document, IInOutManager* pick, QWidget* window, int32_t tool);
// 1 when the tool is enabled for the document (rule -1).
using TXmqToolsEnabled = int32_t (*)(IRav3OMain* document, int32_t tool);
// The module's data in the project: its own storage "Xmq/<module name>".
using TXmqLoad = void (*)(IProject* project, IStorage* storage);
using TXmqOnLoadFailInit = void (*)(IProject* project);
using TXmqSave = HRESULT (*)(IProject* project, IStorage* storage);
using TXmqNotify = void (*)(IProject* project, int32_t code, intptr_t parameter, TXmqFolderCallback callback);
// Hands out the module's interface with one reference (null when it has none).
using TXmqGetInterface = void (*)(IUnknown** out);
}

// ---- interfaces ----------------------------------------------------------------------------------

// The module's command interface (from its information record).
struct IXMQModuleInterface : IUnknown {
    GEMRA_INTERFACE_ID("{994067C9-21F6-4709-B97C-0ACA7F34D64C}");
    virtual HRESULT SetCommandContext(const SXmqCommandContext* context) = 0;
    virtual HRESULT ClearCommandContext() = 0;
    // Adds the module's commands to the context's enabled and checked sets.
    virtual HRESULT UpdateCommandStates() = 0;
    // True when the module handled the command.
    virtual bool ExecuteCommand(int32_t id, intptr_t parameter) = 0;
};

// The program's names of commands (the ninth operation of IGemraAppInterface). Lives as long as
// the program; not counted.
struct IXMQCommandNames : IUnknown {
    GEMRA_INTERFACE_ID("{70E8A122-893B-46F4-9E10-47E8D7370AA3}");
    // The id registered under the name, or -1.
    virtual int32_t GetCommandId(const char16_t* name) = 0;
    // 1 with the name of the id, 0 (and an empty text) when it has none.
    virtual int32_t GetCommandName(int32_t id, CLWideStr* name) = 0;
};

struct IXMQWindowInterface;

// The module's callback of a hosted window.
struct IXMQWindowCallback : IUnknown {
    GEMRA_INTERFACE_ID("{49C03D74-0110-4925-B5A0-BC972554BA18}");
    virtual HRESULT SetHost(IXMQWindowInterface* host) = 0;
    virtual HRESULT Reserved() = 0; // not called by the program
    virtual HRESULT OnAttached() = 0;
    virtual HRESULT OnDetaching() = 0;
    virtual HRESULT UpdateCommandStates(ICommandSet* enabled, ICommandSet* checked) = 0;
    virtual bool IsCommandChanged(int32_t id) = 0;
    virtual bool ExecuteCommand(int32_t id, intptr_t parameter) = 0;
};

// What the owner object of a hosted window may answer besides the callback: Escape in a window
// without callback asks it to close.
struct IXMQWindowOwner : IUnknown {
    GEMRA_INTERFACE_ID("{C96A6813-AA08-412C-B372-30394CE2B640}");
    virtual HRESULT OnEscape() = 0;
};

// The program's side of a hosted module window.
struct IXMQWindowInterface : IUnknown {
    GEMRA_INTERFACE_ID("{D7594902-748E-401A-81D4-0D6B232BEC29}");
    // Registers a control of the module's window as a command with a new id (above 0x7FFF).
    virtual bool RegisterCommandEx(QObject* component, QWidget* ownerForm, int32_t* id, const char16_t* name) = 0;
    virtual bool RegisterCommand(QObject* component, QWidget* ownerForm, int32_t id, const char16_t* name) = 0;
    virtual HRESULT UnregisterCommand(QObject* component) = 0;
    virtual HRESULT UnregisterAllCommands(QWidget* ownerForm) = 0;
    virtual HRESULT InvalidateCommandStates(bool now) = 0;
    virtual int32_t GetCommandId(const char16_t* name) = 0;
    virtual int32_t GetCommandName(int32_t id, CLWideStr* name) = 0;
    // Through chain: the window's executors and then the main window, not the module's callback.
    virtual bool ExecuteCommand(int32_t id, intptr_t parameter, bool throughChain) = 0;
    virtual bool IsCommandChecked(int32_t id) = 0;
    virtual bool IsCommandCheckedByName(const char16_t* name) = 0;
    // Ends the link: the window no longer calls the module.
    virtual uint32_t Detach() = 0;
    virtual IRav3OMain* GetDocument() = 0;
    virtual HRESULT GetWindowHandles(QWidget** form, QWidget** client) = 0;
    virtual HRESULT SetHostedWindow(QWidget* window) = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19(intptr_t a, intptr_t b, intptr_t c) = 0;
};

// The program itself as modules see it (notice 7). Not counted: it lives as long as the program.
struct IGemraAppInterface : IUnknown {
    GEMRA_INTERFACE_ID("{9914A15D-FB31-48E8-8633-988D5932525F}");
    virtual HRESULT GetAppName(CLWideStr* name) = 0;
    virtual HRESULT GetProgramFolder(CLWideStr* folder) = 0;
    // Hosts the window in a module window; the owner object may give the window callback.
    // 0x80000001 when the program cannot open it now.
    virtual HRESULT OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner) = 0;
    virtual HRESULT GetFolder(int32_t folderId, CLWideStr* text) = 0;
    virtual HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* text) = 0;
    virtual IXMQCommandNames* GetCommandNames() = 0;
    // "*modal*:" and "*modalmax*:" captions show the window modally.
    virtual HRESULT OpenModuleWindowEx(const char16_t* caption, QWidget* window, IXMQWindowCallback* callback) = 0;
};

// The program's answer when it cannot open a module window now.
inline constexpr HRESULT XMQ_E_NOWINDOW = HRESULT(int32_t(0x80000001u));
