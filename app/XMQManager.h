#pragma once
// The add-on module host: loads the listed ".xmq" modules from the module folder at start, reads
// their information and tool records, keeps the tools' icons, and calls the modules' exports to
// run and enable tools, to load and save their data with the project, to tell them of project and
// application events, to hand out their interfaces and to update or execute their commands. The
// main window owns the one host.

#include "app/XMQModuleLookup.h"
#include "app/XmqInterface.h"
#include "document/XMQProjectHost.h"
#include "platform/core/Module.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One loaded module, in load order.
struct TXMQModuleRec {
    QString Path;
    TModule Module;
    QString Name;
    IXMQModuleInterface* Interface = nullptr; // one reference held
    TXmqRunTools RunTools = nullptr;
    TXmqToolsEnabled ToolsEnabled = nullptr;
    TXmqLoad Load = nullptr;
    TXmqOnLoadFailInit OnLoadFailInit = nullptr;
    TXmqSave Save = nullptr;
    TXmqNotify Notify = nullptr;
    TXmqGetInterface GetInterface = nullptr;
};

// One tool of a module, in load order.
struct TXMQExtensionRec {
    int32_t ModuleValue = 0;
    int32_t ItemKind = 0;
    int32_t ToolNumber = 0;
    QString ModuleName;
    QString Category;
    QString Caption;
    QString Hint;
    int ModuleIndex = -1;
    int32_t EnableRule = 0;
    std::vector<SXmqCondition> Conditions; // the host's copy
    QString CommandName;
    int ImageIndex = -1;
};

// The list of module files and their roles, read from "XmqList.ini" in the module folder.
struct TXMQModuleList {
    QStringList Files; // load order, without folder
    QString TypologiesModule;
    QString CorrectionGridModule;
    QString TestModule;
    QString TestMarker;
    // The list of that folder; without "XmqList.ini" the built-in list.
    static TXMQModuleList Read(const QString& folder);
};

class CXMQManager : public IXMQModuleLookup, public IXMQProjectHost {
public:
    static constexpr int MaxTools = 1024;
    static constexpr int MaxModules = 1024;

    // The icon lists (either may be null): small icons and their large ("x32") forms.
    CXMQManager(QList<QIcon>* largeImages, QList<QIcon>* smallImages);
    ~CXMQManager() override;
    CXMQManager(const CXMQManager&) = delete;
    CXMQManager& operator=(const CXMQManager&) = delete;

    void SetLanguageId(int32_t id) { m_LanguageId = id; }
    void SetLanguageFolder(const QString& folder) { m_LanguageFolder = folder; }
    // Unloads everything, then loads the listed modules of the folder (the test module last, only
    // with its marker).
    void LoadModules(const QString& folder);
    // Loads one module file; false when it was refused, could not be loaded or is loaded already.
    bool LoadModule(const QString& path);
    void UnloadAll();

    // ---- tools (neutral answers out of range) ----
    int GetToolCount() const { return int(m_Tools.size()); }
    int32_t GetToolItemKind(int n) const;
    QString GetToolKey(int n) const;
    QString GetToolCommandName(int n) const;
    QString GetToolCaption(int n) const;
    QString GetToolCategory(int n) const;
    QString GetToolHint(int n) const;
    int GetToolImageIndex(int n) const;
    int32_t GetToolNumber(int n) const;
    const TXMQExtensionRec* GetTool(int n) const;

    // ---- modules ----
    int GetModuleCount() const override { return int(m_Modules.size()); }
    QString GetModuleName(int index) const override;
    bool ModuleCanSave(int index) const override;
    int FindModule(const QString& name) const override;
    int FindModuleByFileName(const QString& fileName) const;
    bool IsModuleLoaded(const QString& fileName) const override { return FindModuleByFileName(fileName) >= 0; }
    bool CorrectionGridModuleLoaded() const { return m_CorrGridLoaded; }
    const TXMQModuleList& ModuleList() const { return m_List; }

    // ---- calls into the modules ----
    // The module's "RunTools": 0 when the tool ran; 1 out of range or without the export.
    int32_t RunTool(IRav3OMain* document, IInOutManager* pick, int n, QWidget* window);
    int32_t RunModuleTool(const QString& module, IRav3OMain* document, int32_t tool, QWidget* window,
                          IInOutManager* pick);
    bool IsToolEnabled(int n, IRav3OMain* document);
    void LoadModulesData(IProject* project, IStorage* storage);
    void NotifyLoadFailed(IProject* project);
    void SaveModulesData(IProject* project, IStorage* storage);
    void LoadModuleData(int index, IProject* project, IStorage* storage) override;
    HRESULT SaveModuleData(int index, IProject* project, IStorage* storage) override;
    void NotifyModules(IProject* project, int32_t code, intptr_t parameter, TXmqFolderCallback callback) override;
    void GetModuleInterface(const QString& name, IUnknown** out) override;
    void UpdateModuleCommandStates(const SXmqCommandContext* context);
    bool ExecuteModuleCommand(const SXmqCommandContext* context, int32_t id, intptr_t parameter);

    // Where the pick object learns the module it serves before a run (the input service connects
    // it; without it the object is handed over as it is).
    using TPickOwnerHook = void (*)(IInOutManager* pick, const TModule* module);
    static void SetPickOwnerHook(TPickOwnerHook hook);

private:
    void AddTools(int moduleIndex, const SXmqInfo2& info, const SXmqToolRecA* ansiTools);
    void AddIcon(TXMQExtensionRec& tool, const QString& moduleFile, const QString& icon);
    void ReportFailure(const QString& path) const;

    std::vector<std::unique_ptr<TXMQExtensionRec>> m_Tools;
    std::vector<std::unique_ptr<TXMQModuleRec>> m_Modules;
    QList<QIcon>* m_SmallImages;
    QList<QIcon>* m_LargeImages;
    int32_t m_LanguageId = -1;
    QString m_LanguageFolder;
    bool m_CorrGridLoaded = false;
    TXMQModuleList m_List;
};

// The folder callback of notice 6 over the program's folder table.
HRESULT XmqFolderCallback(int32_t folderId, char16_t* buffer, int32_t length);
