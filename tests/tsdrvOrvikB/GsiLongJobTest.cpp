// A long generated GSI job read through the driver gives exactly the job it gave before the
// reader streamed its rows: the digest of every object and value, per model.

#include "platform/numbers/RealValue.h"
#include "tests/tsdrvOrvikB/GsiJobFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A small deterministic generator, so that the job is the same on every machine.
class TLcg {
public:
    uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(m_state >> 33);
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint64_t m_state = 20261214;
};

QByteArray Word16(const char* index, const QByteArray& info, long long data)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%s%c%016lld ", index, info.constData(), data < 0 ? '-' : '+',
                  data < 0 ? -data : data);
    return buf;
}

QByteArray Text16(const char* index, const QByteArray& info, const QByteArray& text)
{
    return QByteArray(index) + info + '+' + text.rightJustified(16, '0') + ' ';
}

// Rows of every kind the reader tells apart: stations and their groups, observations in both
// faces, new set-ups by instrument height, target coordinates, known points, code rows that open
// stations, StatAny groups, free stations, "ZeroSet~" rows, GSI8 rows, block numbers that repeat
// or are not numbers, and a large group with more skipped readings than the skip set holds.
QByteArray LongJob()
{
    TLcg r;
    QByteArray out;
    int block = 1;
    auto info = [&](bool keep = false) {
        if (!keep)
            block = (block + 1) % 10000;
        return QByteArray::number(block).rightJustified(4, '0');
    };
    auto name = [&](const char* prefix, int n) { return QByteArray(prefix) + QByteArray::number(n); };
    auto obs = [&](const QByteArray& inf, const QByteArray& pt) {
        QByteArray row = "*" + Text16("11", inf, pt) + Word16("21", ".102", r.Below(40000000));
        const bool face2 = r.Below(4) == 0;
        row += Word16("22", ".102", face2 ? 20000000 + r.Below(20000000) : r.Below(20000000));
        if (r.Below(5))
            row += Word16("31", "..00", r.Below(3) ? 1000 + r.Below(500000) : 0);
        if (r.Below(3) == 0)
            row += Word16("32", "..00", r.Below(500000));
        if (r.Below(4) == 0)
            row += Word16("87", "..00", 1000 + r.Below(1000));
        if (r.Below(6) == 0)
            row += Word16("88", "..00", 1500 + r.Below(4));
        if (r.Below(5) == 0)
            row += Text16("71", "....", name("C", r.Below(30)));
        if (r.Below(8) == 0)
            row += Text16("72", "....", name("R", r.Below(30)));
        if (r.Below(7) == 0)
            row += Word16("81", "..00", r.Below(9000000)) + Word16("82", "..00", r.Below(9000000)) +
                   Word16("83", "..00", r.Below(90000));
        return row + "\r\n";
    };
    auto station = [&](const QByteArray& inf, const QByteArray& st) {
        QByteArray row = "*" + Text16("11", inf, st) + Word16("84", "..00", r.Below(9000000)) +
                         Word16("85", "..00", r.Below(9000000)) + Word16("86", "..00", r.Below(90000));
        if (r.Below(4))
            row += Word16("88", "..00", 1500 + r.Below(3));
        if (r.Below(3) == 0)
            row += Word16("87", "..00", 1200);
        if (r.Below(3) == 0)
            row += Text16("71", "....", name("SC", r.Below(9)));
        return row + "\r\n";
    };
    out += station(info(), "ST0");
    int pt = 0;
    for (int i = 0; i < 3000; ++i) {
        switch (r.Below(40)) {
        case 0:
        case 1:
            out += station(info(), name("ST", i));
            break;
        case 2: // station group: station row, angle-only reading, a reading repeated with a distance
        {
            const QByteArray inf = info();
            out += station(inf, name("SG", i));
            out += "*" + Text16("11", inf, name("A", i)) + Word16("21", ".102", 5000000) + "\r\n";
            out += "*" + Text16("11", inf, name("B", i)) + Word16("21", ".102", 6000000) +
                   Word16("22", ".102", 9000000) + "\r\n";
            out += "*" + Text16("11", inf, name("B", i)) + Word16("21", ".102", 6000100) + Word16("31", "..00", 10000) +
                   "\r\n";
            break;
        }
        case 3: // three rows, the second a fuller station row
        {
            const QByteArray inf = info();
            out += "*" + Text16("11", inf, name("SH", i)) + Word16("84", "..00", 100) + "\r\n";
            out += station(inf, name("SF", i));
            out += obs(inf, name("P", ++pt));
            break;
        }
        case 4: // StatAny, reopened when the name comes back
        {
            const QByteArray inf = info();
            out += obs(inf, name("Q", ++pt));
            out += obs(inf, name("Q", ++pt));
            out += "*" + Text16("11", inf, name("StatAny~", r.Below(3))) + Word16("84", "..00", 1000) + "\r\n";
            out += obs(inf, name("Q", ++pt));
            out += obs(inf, name("Q", ++pt));
            break;
        }
        case 5: // free station
        {
            out += "*" + Text16("11", "9999", "APPFREESTATION") + "\r\n";
            const int n = 1 + r.Below(20);
            for (int k = 0; k < n; ++k)
                out += obs(info(), name("K", r.Below(50)));
            out += station(info(), name("FS", i));
            break;
        }
        case 6: // code rows
            out += "*" + Text16("41", info(), name("CODE", r.Below(5))) + "\r\n";
            break;
        case 7:
            out += "*" + Text16("41", info(), "TREE") + Text16("42", "....", name("CS", i)) +
                   Word16("43", "....", 1400 + r.Below(100)) + "\r\n";
            break;
        case 8: // known point
            out += "*" + Text16("11", info(), name("KP", r.Below(50))) + Word16("81", "..00", r.Below(9000000)) +
                   Word16("82", "..00", r.Below(9000000)) + Word16("83", "..00", r.Below(90000)) +
                   Text16("71", "....", "PEG") + "\r\n";
            break;
        case 9:
            out += "*" + Text16("11", info(), "ZeroSet~" + QByteArray::number(i)) + "\r\n";
            break;
        case 10: // GSI8
        {
            char row[80];
            std::snprintf(row, sizeof row, "11%04d+%08d 21.102+%08d 22.102+%08d 31..00+%08d\r\n", info().toInt(), ++pt,
                          r.Below(40000000), r.Below(40000000), r.Below(99999));
            out += row;
            break;
        }
        case 11:
            out += obs("....", name("N", ++pt));
            break; // a block that is not a number
        case 12:
            out += obs(info(true), name("D", ++pt));
            break; // the block of the row before
        case 13:   // equal point texts in a row
        {
            const QByteArray inf = info();
            out += obs(inf, name("E", pt));
            out += obs(inf, name("E", pt));
            break;
        }
        default:
            out += obs(info(), name("P", ++pt));
            break;
        }
    }
    // a large station group: more angle-only and repeated readings than the skip set holds
    const QByteArray inf = info();
    out += station(inf, "BIG");
    for (int k = 0; k < 20; ++k) {
        out += "*" + Text16("11", inf, name("G", k)) + Word16("21", ".102", 100 * k) + "\r\n";
        out += "*" + Text16("11", inf, name("H", k)) + Word16("21", ".102", 100 * k) + Word16("22", ".102", 1) + "\r\n";
        out += "*" + Text16("11", inf, name("H", k)) + Word16("21", ".102", 100 * k) + Word16("31", "..00", 5) + "\r\n";
    }
    // a free station without its station row is read as plain rows
    out += "*" + Text16("11", "9999", "APPFREESTATION") + "\r\n";
    for (int k = 0; k < 5; ++k)
        out += obs(info(), name("L", k));
    return out;
}

void Add(QByteArray& text, double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, " %.17g", v);
    text += buf;
}

template <class TObject> void AddObject(QByteArray& text, const TObject& object)
{
    const TDRObjectData& d = object.d;
    text += d.name.ToQString().toUtf8() + '|' + d.code.ToQString().toUtf8() + '|' + d.altText.ToQString().toUtf8() +
            '|' + d.remark.ToQString().toUtf8() + '|' + QByteArray::number(object.flag);
    for (const auto& [id, v] : d.values) {
        text += ' ' + QByteArray::number(id) + '=';
        Add(text, v);
    }
}

// Every object and value of the job, in order, as text.
QByteArray JobText(const TDRJobImp& job)
{
    QByteArray text;
    for (const auto& s : job.Stations()) {
        text += "S ";
        AddObject(text, *s);
        Add(text, s->instrumentHeight);
        Add(text, s->extraValue1);
        Add(text, s->extraValue2);
        text += '\n';
        for (const auto& p : s->points) {
            text += " M ";
            AddObject(text, *p);
            Add(text, p->targetHeight);
            for (const auto& [k, v] : p->extraTexts)
                text += ' ' + QString::fromStdU16String(k).toUtf8() + ':' + QString::fromStdU16String(v).toUtf8();
            text += '\n';
        }
    }
    for (const auto& k : job.KnownPoints()) {
        text += "K ";
        AddObject(text, *k);
        text += '\n';
    }
    for (const auto& r : job.Resections()) {
        text += "R " + QString::fromStdU16String(std::u16string(r->StationName())).toUtf8();
        for (double v : {r->InstrumentHeight(), r->StationE(), r->StationN(), r->StationH()})
            Add(text, v);
        for (int32_t k = 0; k < r->ObservationCount(); ++k) {
            const TDRResectionTarget o = r->Target(k);
            text += " | " + o.name.ToQString().toUtf8();
            for (double v : {o.targetE, o.targetN, o.targetH, o.targetHeight, o.hz, o.v, o.slopeDistance})
                Add(text, v);
        }
        text += '\n';
    }
    return text;
}

} // namespace

TEST_F(GsiJob, ALongJobReadsAsItAlwaysHas)
{
    const QByteArray bytes = LongJob();
    ASSERT_GT(bytes.size(), 300000);
    const struct {
        int32_t model;
        const char* digest;
    } cases[] = {
        {3, "49b7e2532356e0e4faffebd7437e9391"},  {1, "49b7e2532356e0e4faffebd7437e9391"},
        {14, "bbf9504e05e76c3b2cd7f515bbe31044"}, {2, "7f91a2202ccb54f084405ec18ee2667d"},
        {-3, "0c60d7ad7eaf79b652b961f6374ba652"}, // the same rows as a coded job
    };
    for (const auto& c : cases) {
        QByteArray text;
        const QByteArray coded =
            "*" + Text16("41", "0001", "10") + Text16("42", "....", "1") + Text16("43", "....", "J") + "\r\n*" +
            Text16("41", "0002", "11") + Text16("42", "....", "A") + Text16("43", "....", "B") + "\r\n*" +
            Text16("41", "0003", "20") + Text16("42", "....", "RD") + Text16("43", "....", "S1") +
            Text16("44", "....", "1550") + "\r\n*" + Text16("41", "0004", "25") + Text16("42", "....", "1800") + "\r\n";
        TDRJobImp job;
        EXPECT_EQ(c.model < 0 ? Import(-c.model, coded + bytes, job) : Import(c.model, bytes, job), S_OK);
        text = JobText(job);
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(32);
        if (digest != c.digest) {
            // left for a diff against the reader of before
            QFile f(QDir::tempPath() + QStringLiteral("/gsi-long-job-model%1.txt").arg(c.model));
            if (f.open(QIODevice::WriteOnly))
                f.write(text);
        }
        EXPECT_EQ(digest, c.digest) << "model " << c.model << ", " << text.count('\n') << " objects";
    }
}
