#pragma once
// The user's keyboard shortcuts, stored by command name in "Shortcuts.ini" of the configuration
// folder and applied to the main window's command actions.

#include "platform/ui/ShortcutCodes.h"

#include <QString>

#include <memory>
#include <vector>

class TCommandMainForm;

struct TKeyMapRec {
    QString Name; // 1 to 62 characters
    TShortCut ShortCut = 0;
};

class TKeyMap {
public:
    static constexpr const char* Version = "BrvCmdKeyMap0102";
    static constexpr int MaxNameLength = 62;

    // Null when the file is missing or of another version; unreadable entries are skipped.
    static std::unique_ptr<TKeyMap> Load(const QString& path);
    // Keeps the previous file as ".ini.old" and writes the map; false when it could not be written.
    bool Save(const QString& path) const;

    int IndexOf(const QString& name) const;
    // Takes the shortcut from every command that has it (the records stay).
    void ClearShortcut(TShortCut shortCut);
    // Gives the command the shortcut, adding a record when it has none.
    void SetShortcut(const QString& name, TShortCut shortCut);
    TShortCut ShortcutOf(const QString& name) const;
    void Clear() { m_recs.clear(); }
    int Count() const { return int(m_recs.size()); }
    const TKeyMapRec& operator[](int i) const { return m_recs[size_t(i)]; }
    void Add(const TKeyMapRec& rec) { m_recs.push_back(rec); }

    // The shortcuts the commands of the main window have now.
    void FillFromActions(TCommandMainForm* form);
    // Clears every command shortcut, then gives each known command of the map its shortcut.
    void ApplyToActions(TCommandMainForm* form) const;

private:
    std::vector<TKeyMapRec> m_recs;
};

// The map's file in the configuration folder.
QString KeyMapFilePath();
// Start-up: applies a stored map; without one the designed shortcuts stay.
void LoadAndApplyKeyMap(TCommandMainForm* form);
