#pragma once
// The manager of the document drivers (".dvq" plug-ins): loading them from the program folder,
// their language, look-ups by GUID and index, the dialog filters built from them, the driver
// selected for the next load or save, and what the loaded set can do with symbols. The main
// window owns one for its whole life.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct IGemraDocDriver;
struct IRav3OMain;
struct IProgressInterface;
class TModule;

class CDriversManager {
public:
    // Driver kinds, as the filters and the file dialogs name them.
    enum : int32_t { dkImport = 1, dkExport = 2, dkSymbolLoad = 16, dkSymbolSave = 32 };

    struct TDriverInfo {
        GUID Id{};
        QString Name;
        QString Extension;      // the default one, with its dot
        QStringList Extensions; // all it reads, with their dots
        QString FileName;       // the plug-in file
        int32_t Kinds = 0;
        IGemraDocDriver* Driver = nullptr; // null for a record without plug-in (tests)
    };

    CDriversManager();
    ~CDriversManager();
    CDriversManager(const CDriversManager&) = delete;
    CDriversManager& operator=(const CDriversManager&) = delete;

    void SetLangPath(const QString& folder) { m_langPath = folder; }
    const QString& GetLangPath() const { return m_langPath; }
    void SetLang(int32_t languageId) { m_lang = languageId; }
    int32_t GetLang() const { return m_lang; }

    // Loads every ".dvq" of the folder; a file that is no driver of this interface is skipped
    // with a line in LoadLog. Returns how many drivers are known afterwards.
    int LoadDrivers(const QString& folder);
    const QStringList& LoadLog() const { return m_loadLog; }
    // Adds a driver record (plug-ins do this as they are loaded; tests too).
    void AddDriver(const TDriverInfo& info) { m_drivers.push_back(info); }
    int GetDriverCount() const { return int(m_drivers.size()); }
    const TDriverInfo* GetDriver(int index) const;
    int GetDriverIndexByGUID(const GUID& id) const;
    GUID GetDriverGUID(int index) const;
    // Whether a driver of that file name is loaded.
    bool IsUsable(const QString& fileName) const;

    // The drivers the filters list: all of them, or those named (a list that starts with "-"
    // means all drivers but those named).
    void SetFilter(const QStringList& drivers) { m_filter = drivers; }
    void ResetFilter() { m_filter.clear(); }
    // The same from a comma-separated list ("a.dvq,b.dvq", "-a.dvq"); empty: all drivers.
    void ExcludeOrIncludeDrivers(const QString& list);
    // "Name (*.ext)|*.ext|..." of the filtered drivers of a kind, and their indexes in that order.
    QString GetFilter(int32_t kind, std::vector<int>* indexes = nullptr) const;
    QString MakeFilter(int32_t kind) const { return GetFilter(kind); }
    // Relative indexes: the place of a driver in the filter of a kind (0-based).
    int GetDrvIndexByGUID(int32_t kind, const GUID& id) const;
    GUID GetDrvGUIDByIndex(int32_t kind, int relIndex) const;
    // The name with the default extension of the filter's driver (1-based filter index).
    QString AddFileNameExtension(int32_t kind, int filterIndex, const QString& name) const;

    // The driver the next Load or Save uses.
    bool SetSelectedRel(int32_t kind, int relIndex);
    // By the plug-in's file name; false when not loaded.
    bool SetSelectedByName(int32_t kind, const QString& fileName);
    // The first filtered driver of the kind that reads the file's extension; false when none.
    bool SetSelectedByDocFileExt(const QString& path, int32_t kind);
    // Absolute index of the selected driver; -1 when none.
    int GetSelected() const { return m_selected; }

    // Runs the selected driver; 0 when it succeeded. Its error text (also the rows a partial
    // load left out) is in LastErrorText.
    HRESULT Load(const QString& path, IRav3OMain* document, void* window, int32_t mode,
                 IProgressInterface* progress = nullptr);
    HRESULT Save(const QString& path, IRav3OMain* document, void* window, int32_t mode,
                 IProgressInterface* progress = nullptr);
    const QString& LastErrorText() const { return m_lastError; }

    bool CanLoadSymbols() const { return HasKind(dkSymbolLoad); }
    bool CanSaveSymbols() const { return HasKind(dkSymbolSave); }

private:
    // Load or Save through the selected driver, its error text kept for LastErrorText.
    HRESULT RunSelected(bool save, const QString& path, IRav3OMain* document, void* window, int32_t mode,
                        IProgressInterface* progress);
    bool HasKind(int32_t kind) const;
    bool PassesFilter(const TDriverInfo& d) const;
    std::vector<int> Listed(int32_t kind) const;
    void UnloadDrivers();

    QString m_langPath;
    int32_t m_lang = -1;
    QString m_folder;
    std::vector<TDriverInfo> m_drivers;
    std::vector<std::unique_ptr<TModule>> m_modules;
    QStringList m_filter;
    QStringList m_loadLog;
    int m_selected = -1;
    QString m_lastError;
};
