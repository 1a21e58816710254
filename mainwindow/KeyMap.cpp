/*
 * Keeps a list of records, each a command name with a shortcut code, and moves it between an ini
 * file and the main window's actions. Load reads the file and ApplyToActions hands the codes to
 * the actions; FillFromActions goes the other way and Save writes the records out. Records are
 * tied to commands by name, compared without regard to case, and the command's number is looked up
 * only when the map is applied. A code of 0 means no shortcut.
 */
#include "mainwindow/KeyMap.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/core/AppFolders.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <set>

namespace {
const QString Header = QStringLiteral("Header");
const QString KeyMapSection = QStringLiteral("KeyMap");
constexpr int FolderConfig = 10100;
} // namespace

std::unique_ptr<TKeyMap> TKeyMap::Load(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    const TIniFile ini(path);
    if (ini.ReadString(Header, QStringLiteral("Version")) != QLatin1String(Version))
        return nullptr;
    auto map = std::make_unique<TKeyMap>();
    const int count = ini.ReadInteger(Header, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString entry = ini.ReadString(KeyMapSection, QStringLiteral("Key%1").arg(i));
        // An entry reads "code,name": "16451,Copy" gives 16451 and Copy. A name with a comma in it
        // would make three fields and be skipped.
        const QStringList fields = entry.split(u',');
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const int code = fields[0].trimmed().toInt(&ok);
        const QString name = fields[1].trimmed();
        // Save also writes records with code 0, and they are dropped here. No shortcut changes by
        // that: ShortcutOf gives 0 for a missing record too, and ApplyToActions clears every
        // command first.
        if (!ok || code <= 0 || code > 0xFFFF || name.isEmpty() || name.size() > MaxNameLength)
            continue;
        map->m_recs.push_back({name, TShortCut(code)});
    }
    return map;
}

bool TKeyMap::Save(const QString& path) const
{
    // The previous file is copied, not moved away, and the new one is written beside it and
    // renamed over it: whatever fails, the user's shortcuts are still where the program looks.
    if (QFileInfo(path).isFile()) {
        const QString old =
            QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".ini.old");
        // QFile::copy does not overwrite, so the earlier copy has to go first.
        QFile::remove(old);
        QFile::copy(path, old);
    }
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    {
        // The ini object lives only in this block, so that it is gone before the file is renamed.
        TIniFile ini(temp);
        ini.BeginUpdate();
        ini.WriteString(Header, QStringLiteral("Version"), QLatin1String(Version));
        ini.WriteInteger(Header, QStringLiteral("Count"), Count());
        for (int i = 0; i < Count(); ++i)
            ini.WriteString(KeyMapSection, QStringLiteral("Key%1").arg(i),
                            QStringLiteral("%1,%2").arg(m_recs[size_t(i)].ShortCut).arg(m_recs[size_t(i)].Name));
        if (!ini.EndUpdate()) {
            QFile::remove(temp);
            return false;
        }
    }
    // On POSIX systems rename() replaces an existing file in one step, while QFile::rename refuses
    // to.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

int TKeyMap::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_recs.size(); ++i)
        if (m_recs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TKeyMap::ClearShortcut(TShortCut shortCut)
{
    for (TKeyMapRec& r : m_recs)
        if (r.ShortCut == shortCut)
            r.ShortCut = 0;
}

void TKeyMap::SetShortcut(const QString& name, TShortCut shortCut)
{
    // Clearing comes before setting, or the command would lose its new code at once. If A has 100
    // and B is given 100, A ends with 0 and B with 100. Any number of commands may have 0, so that
    // is not cleared.
    if (shortCut)
        ClearShortcut(shortCut);
    const int i = IndexOf(name);
    if (i >= 0)
        m_recs[size_t(i)].ShortCut = shortCut;
    else
        m_recs.push_back({name, shortCut});
}

TShortCut TKeyMap::ShortcutOf(const QString& name) const
{
    const int i = IndexOf(name);
    return i < 0 ? 0 : m_recs[size_t(i)].ShortCut;
}

void TKeyMap::FillFromActions(TCommandMainForm* form)
{
    Clear();
    std::set<int32_t> seen;
    for (const auto& entry : form->GetCommandList(QString(), false)) {
        if (!seen.insert(entry.Id).second)
            continue;
        const QString name = form->GetCommandName(entry.Id);
        if (name.isEmpty() || IndexOf(name) >= 0)
            continue;
        TShortCut code = 0;
        int index = -1;
        // The first action of the command that has a shortcut decides. A command without one is
        // still recorded, with 0.
        for (QAction* a = form->FindCommandAction(entry.Id, index); a && !code;
             a = form->FindNextCommandAction(entry.Id, index))
            code = KeySequenceToShortCut(a->shortcut());
        m_recs.push_back({name, code});
    }
}

void TKeyMap::ApplyToActions(TCommandMainForm* form) const
{
    form->ClearCommandShortcuts();
    for (const TKeyMapRec& r : m_recs) {
        const int32_t id = form->GetCommandId(r.Name);
        if (id == -1)
            continue;
        int index = -1;
        for (QAction* a = form->FindCommandAction(id, index); a; a = form->FindNextCommandAction(id, index))
            a->setShortcut(ShortCutToKeySequence(r.ShortCut));
    }
}

QString KeyMapFilePath()
{
    return GetAppFolder(FolderConfig) + QStringLiteral("Shortcuts.ini");
}

void LoadAndApplyKeyMap(TCommandMainForm* form)
{
    if (std::unique_ptr<TKeyMap> map = TKeyMap::Load(KeyMapFilePath()))
        map->ApplyToActions(form);
}
