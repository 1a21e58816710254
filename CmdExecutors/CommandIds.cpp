/*
 * Translates between fixed command ids and their names: id to name by binary search over the
 * table, name to id through a hash built from the same table on first use.
 */
#include "CmdExecutors/CommandIds.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <iterator>

// The binary search in StdCommandName needs ascending ids, so a misplaced entry stops the build.
static_assert(std::is_sorted(std::begin(g_CommandIdNames), std::end(g_CommandIdNames),
                             [](const TCommandIdName& a, const TCommandIdName& b) { return a.Id < b.Id; }));

QStringView StdCommandName(int32_t id)
{
    const auto it = std::lower_bound(std::begin(g_CommandIdNames), std::end(g_CommandIdNames), id,
                                     [](const TCommandIdName& e, int32_t v) { return e.Id < v; });
    if (it == std::end(g_CommandIdNames) || it->Id != id)
        return {};
    return QStringView(it->Name);
}

int32_t StdCommandId(QStringView name)
{
    static const QHash<QString, int32_t> byName = [] {
        QHash<QString, int32_t> h;
        for (const auto& e : g_CommandIdNames)
            h.insert(QString::fromUtf16(e.Name), e.Id);
        return h;
    }();
    return byName.value(name.toString(), -1);
}
