#pragma once
// Cases of one damaged field in a driver's fixture: the bytes a cable or a card damaged, and the
// job the reader then gives, as the clean job's compact JSON with just the damaged part changed
// (a value missing, a code left empty, a point or station with its row gone).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdint>

struct TDamagedFieldCase {
    const char* what;
    int32_t model;
    const char* fixture;
    QByteArray from, to; // the first `from` of the fixture becomes `to` (which may hold a NUL)
    int64_t unread;      // the rows the read tells
    QByteArray jsonFrom, jsonTo; // the clean job's JSON with each jsonFrom replaced by jsonTo
};

inline QByteArray CompactJson(const QJsonObject& job)
{
    return QJsonDocument(job).toJson(QJsonDocument::Compact);
}

// The fixture with its first `from` replaced by `to`.
inline QByteArray DamagedBytes(const QByteArray& fixture, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = fixture.indexOf(from);
    EXPECT_GE(at, 0) << from.constData();
    QByteArray bytes = fixture;
    return at < 0 ? bytes : bytes.replace(at, from.size(), to);
}

// The job a case expects: the clean one with its damaged part changed.
inline QByteArray ExpectedDamagedJson(const TDamagedFieldCase& c, const QJsonObject& clean)
{
    QByteArray expected = CompactJson(clean);
    EXPECT_TRUE(expected.contains(c.jsonFrom)) << c.jsonFrom.constData() << " in " << expected.constData();
    return expected.replace(c.jsonFrom, c.jsonTo);
}
