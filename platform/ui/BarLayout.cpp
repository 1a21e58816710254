/*
 * Turns a tool bar's actions into a comma-separated list of object names and back. Saving writes
 * the list, its length and the visibility under one section; loading resolves each name to an
 * action, compares the result with the bar and rebuilds it only if they differ. Both sides build
 * the section name through the same helper, so they must be given the same base.
 */
#include "platform/ui/BarLayout.h"

#include "platform/ini/IniFile.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>

namespace {

const QString NotFound = QStringLiteral("**NOTFOUND**");

QString Section(const QString& base)
{
    return base + QStringLiteral("Bar0");
}

} // namespace

void SaveBarLayout(QToolBar* bar, const QString& iniPath, const QString& base)
{
    if (!bar)
        return;
    const QList<QAction*> items = bar->actions();
    QStringList names;
    // Names are the only link back to the actions, so they need to be unique in the bar and free
    // of commas.
    for (QAction* a : items)
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    TIniFile ini(iniPath);
    ini.BeginUpdate();
    ini.EraseSection(Section(base));
    ini.WriteInteger(Section(base), QStringLiteral("ItemLinkCount"), int(items.size()));
    ini.WriteString(Section(base), QStringLiteral("Items"), names.join(u','));
    // Asks whether the bar would show if its parent did, so saving under a hidden window keeps the
    // user's choice.
    ini.WriteBool(Section(base), QStringLiteral("Visible"), bar->isVisibleTo(bar->parentWidget()));
    ini.EndUpdate();
}

bool LoadBarLayout(QToolBar* bar, const QString& iniPath, const QString& base, int, bool force)
{
    if (!bar || !QFileInfo(iniPath).isFile())
        return false;
    const TIniFile ini(iniPath);
    const QString count = ini.ReadString(Section(base), QStringLiteral("ItemLinkCount"), NotFound);
    if (count == NotFound)
        return false;
    const QList<QAction*> present = bar->actions();
    // Separators count too: 12 stored against 13 present is refused unless forced.
    if (!force && TIniFile::ParseInteger(count, 0) != present.size())
        return false;
    // Items the bar no longer has are skipped; a user bar takes its actions from the window.
    QWidget* window = bar->window();
    const QStringList names = ini.ReadString(Section(base), QStringLiteral("Items")).split(u',', Qt::SkipEmptyParts);
    QList<QAction*> ordered;
    for (const QString& name : names) {
        if (name == u'-') {
            // A null entry stands for a separator.
            ordered << nullptr;
            continue;
        }
        QAction* a = nullptr;
        for (QAction* p : present)
            if (p->objectName() == name)
                a = p;
        if (!a && force && window)
            a = window->findChild<QAction*>(name);
        if (a)
            ordered << a;
    }
    // A bar already in the stored order keeps its buttons: making them again is a good part of
    // the main window's start-up.
    bool same = ordered.size() == present.size();
    for (qsizetype i = 0; same && i < present.size(); ++i)
        same = ordered[i] ? ordered[i] == present[i] : present[i]->isSeparator();
    if (!same) {
        // Removes the actions without deleting them, so the pointers in ordered stay usable.
        bar->clear();
        for (QAction* a : ordered) {
            if (a)
                bar->addAction(a);
            else
                bar->addSeparator();
        }
    }
    bar->setVisible(ini.ReadBool(Section(base), QStringLiteral("Visible"), true));
    return true;
}
