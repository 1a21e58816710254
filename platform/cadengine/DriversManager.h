#pragma once
// The manager of the document drivers (".dvq" plug-ins): their language, where they are loaded
// from, look-ups by GUID and index, the dialog filters built from them and what the loaded set
// can do with symbols. The main window owns one for its whole life.

#include "platform/com/Guid.h"

#include <QString>
#include <QStringList>

#include <vector>

class CDriversManager {
public:
    // Driver kinds, as the filters and the file dialogs name them.
    enum : int32_t { dkImport = 1, dkExport = 2, dkSymbolLoad = 16, dkSymbolSave = 32 };

    struct TDriverInfo {
        GUID Id{};
        QString Name;
        QString Extension; // with its dot
        QString FileName;  // the plug-in file
        int32_t Kinds = 0;
    };

    void SetLangPath(const QString& folder) { m_langPath = folder; }
    const QString& GetLangPath() const { return m_langPath; }
    void SetLang(int32_t languageId) { m_lang = languageId; }
    int32_t GetLang() const { return m_lang; }

    // Looks for the plug-ins in the folder; returns how many drivers are known afterwards.
    int LoadDrivers(const QString& folder);
    // Adds a driver record (plug-ins do this as they are loaded; tests too).
    void AddDriver(const TDriverInfo& info) { m_drivers.push_back(info); }
    int GetDriverCount() const { return int(m_drivers.size()); }
    const TDriverInfo* GetDriver(int index) const;
    int GetDriverIndexByGUID(const GUID& id) const;
    GUID GetDriverGUID(int index) const;

    // The drivers the filters list: all of them, or those named (a list that starts with "-"
    // means all drivers but those named).
    void SetFilter(const QStringList& drivers) { m_filter = drivers; }
    void ResetFilter() { m_filter.clear(); }
    // "Name (*.ext)|*.ext|..." of the filtered drivers of a kind, and their indexes in that order.
    QString GetFilter(int32_t kind, std::vector<int>* indexes = nullptr) const;

    bool CanLoadSymbols() const { return HasKind(dkSymbolLoad); }
    bool CanSaveSymbols() const { return HasKind(dkSymbolSave); }

private:
    bool HasKind(int32_t kind) const;
    bool PassesFilter(const TDriverInfo& d) const;

    QString m_langPath;
    int32_t m_lang = -1;
    QString m_folder;
    std::vector<TDriverInfo> m_drivers;
    QStringList m_filter;
};
