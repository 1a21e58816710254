#pragma once
// Tables of texts read through a driver: each read must tell the host just the rows it could not
// read (a row dropped without a word, or one told though it was placed, fails that row's case),
// and the names of what the reads placed, to compare with the table's.

#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the host was told of the rows it could not read, kind by kind.
using TUnreadKinds = std::vector<std::pair<QString, int64_t>>;

// What the host holds after reads that could not read `rows` rows in all.
inline TUnreadKinds UnreadableRows(int64_t rows)
{
    return {{QStringLiteral("unreadable rows"), rows}};
}

// Hands each case to read, which imports the case's text and checks the job it gives, and
// expects that import to have told the host of just the case's `unread` rows; failures name the
// case by its `what`. Gives the rows the whole table told.
template <class TCases, class TRead> int64_t ReadEachTellingUnread(TDRHostImp& host, const TCases& cases, TRead&& read)
{
    int64_t total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t before = host.UnreadTotal();
        read(c);
        EXPECT_EQ(host.UnreadTotal() - before, c.unread);
        total += c.unread;
    }
    return total;
}

// The names of a job's stations, points or observations, in order, joined by commas.
template <class T> QString Names(const std::vector<TSmartRef<T>>& objects)
{
    QStringList names;
    for (const auto& o : objects)
        names << o->d.name.ToQString();
    return names.join(',');
}

// The same of their JSON, as drdtool prints a job.
inline std::string JsonNames(const QJsonArray& objects)
{
    QStringList names;
    for (const QJsonValue& o : objects)
        names << o.toObject().value("name").toString();
    return names.join(',').toStdString();
}
