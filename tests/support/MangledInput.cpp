#include "tests/support/MangledInput.h"

#include "tests/support/TestEnv.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

QByteArray WithLineEnds(const QByteArray& fixture, const QByteArray& eol)
{
    QByteArray out;
    out.reserve(fixture.size() + fixture.size() / 8);
    for (qsizetype i = 0; i < fixture.size(); ++i) {
        const char c = fixture[i];
        if (c == '\r') {
            if (i + 1 < fixture.size() && fixture[i + 1] == '\n')
                ++i;
            out += eol;
        } else if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

std::vector<TMangledInput> LineEndVariants(const QByteArray& fixture)
{
    return {{QStringLiteral("CR LF line ends"), WithLineEnds(fixture, "\r\n")},
            {QStringLiteral("LF line ends"), WithLineEnds(fixture, "\n")},
            {QStringLiteral("CR line ends"), WithLineEnds(fixture, "\r")}};
}

std::vector<TMangledInput> MangledInputs(const QByteArray& fixture)
{
    std::vector<TMangledInput> cases = LineEndVariants(fixture);
    for (qsizetype n = 0; n < fixture.size(); ++n)
        cases.push_back({QStringLiteral("cut after %1 bytes").arg(n), fixture.left(n)});
    cases.push_back({QStringLiteral("empty file"), QByteArray()});
    cases.push_back({QStringLiteral("a listing of another layout"),
                     "For R5|Adr 0001|KD1     P1             TREE|SD        12.345 m   |Hz     123.4567 gon  |\r\n"
                     "P1|1000.000|2000.000|100.000|TREE\r\n"});
    cases.push_back({QStringLiteral("1 MB line"), QByteArray(1 << 20, '7')});
    cases.push_back({QStringLiteral("1 MB line after the fixture"), fixture + "\r\n" + QByteArray(1 << 20, 'A')});
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    cases.push_back({QStringLiteral("bytes 0x80-0xFF"), high + "\r\n" + high});
    QByteArray withHigh = fixture;
    for (qsizetype i = 0; i < withHigh.size(); i += 7)
        if (withHigh[i] != '\r' && withHigh[i] != '\n')
            withHigh[i] = char(0x80 + (i % 0x80));
    cases.push_back({QStringLiteral("fixture with bytes 0x80-0xFF"), withHigh});
    QByteArray nul = fixture;
    for (qsizetype i = 3; i < nul.size(); i += 11)
        nul[i] = '\0';
    cases.push_back({QStringLiteral("fixture with NUL bytes"), nul});
    std::mt19937 random(20261214);
    for (int k = 0; k < 8; ++k) {
        QByteArray noise(1 + int(random() % 4096), '\0');
        for (char& c : noise)
            c = char(random() & 0xFF);
        cases.push_back({QStringLiteral("random bytes %1").arg(k), noise});
        QByteArray flipped = fixture;
        for (int j = 0; j < 16 && !flipped.isEmpty(); ++j)
            flipped[qsizetype(random() % uint32_t(flipped.size()))] = char(random() & 0xFF);
        cases.push_back({QStringLiteral("fixture with random bytes %1").arg(k), flipped});
    }
    return cases;
}

namespace {

// Where a number of the pattern lies: its first byte and the byte after it.
struct TNumberPlace {
    qsizetype from = -1, to = -1;
};

// The number of the pattern nearest to the middle of the row nearest to the file's middle that
// holds one; from is -1 when no row does.
TNumberPlace NumberNearTheMiddle(const QByteArray& fixture, const QRegularExpression& pattern)
{
    // rows between line ends (CR LF, LF or a lone CR), the last one also without its line end
    std::vector<std::pair<qsizetype, qsizetype>> rows;
    qsizetype start = 0;
    for (qsizetype i = 0; i < fixture.size(); ++i) {
        if (fixture[i] != '\r' && fixture[i] != '\n')
            continue;
        rows.emplace_back(start, i);
        if (fixture[i] == '\r' && i + 1 < fixture.size() && fixture[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < fixture.size())
        rows.emplace_back(start, fixture.size());
    if (rows.empty())
        return {};
    std::vector<size_t> order(rows.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    const size_t middle = rows.size() / 2;
    const auto distance = [middle](size_t k) { return k > middle ? k - middle : middle - k; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    for (const size_t k : order) {
        const auto [a, b] = rows[k];
        // one character a byte, so that places in the text are places in the file
        const QString row = QString::fromLatin1(fixture.mid(a, b - a));
        TNumberPlace best;
        double bestOff = 0;
        for (auto it = pattern.globalMatch(row); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double off = std::abs((m.capturedStart() + m.capturedEnd()) / 2.0 - row.size() / 2.0);
            if (best.from < 0 || off < bestOff) {
                best = {a + m.capturedStart(), a + m.capturedEnd()};
                bestOff = off;
            }
        }
        if (best.from >= 0)
            return best;
    }
    return {};
}

} // namespace

std::vector<TMangledInput> DamagedNumberInputs(const QByteArray& fixture)
{
    static const QRegularExpression decimal(QStringLiteral("[+-]?[0-9]+\\.[0-9]+"));
    static const QRegularExpression digits(QStringLiteral("[0-9]{3,}"));
    std::vector<TMangledInput> cases;
    const TNumberPlace point = NumberNearTheMiddle(fixture, decimal);
    if (point.from >= 0) {
        QByteArray letter = fixture;
        letter[fixture.indexOf('.', point.from)] = 'x';
        cases.push_back({QStringLiteral("a letter for the decimal point"), letter});
    }
    const TNumberPlace number = point.from >= 0 ? point : NumberNearTheMiddle(fixture, digits);
    if (number.from >= 0) {
        const qsizetype signs = fixture[number.from] == '+' || fixture[number.from] == '-' ? 1 : 0;
        QByteArray nul = fixture;
        nul.insert(number.from + signs + 1, '\0');
        cases.push_back({QStringLiteral("a NUL in a number"), nul});
    }
    return cases;
}

void ForEachMangledInput(const QByteArray& fixture, const std::function<void(const TMangledInput&)>& check)
{
    for (const TMangledInput& c : MangledInputs(fixture))
        check(c);
}

std::vector<TMangledInput> ForeignLayoutInputs()
{
    std::vector<TMangledInput> inputs;
    for (const char* name :
         {"foreign/zeiss_r5.txt", "foreign/coordinates.txt", "foreign/pipes.txt", "gsi/station_job.gsi",
          "nikon/tripod.raw", "nikon/traverse.rw5", "others/field.csv", "geotronics/job.job", "pardel/job_comma.dat"}) {
        QFile f(TestDataDir() + QLatin1Char('/') + QLatin1String(name));
        if (f.open(QIODevice::ReadOnly))
            inputs.push_back({QLatin1String(name), f.readAll()});
        else
            ADD_FAILURE() << "missing fixture " << name;
    }
    return inputs;
}

bool NameHasColumnSeparator(const QString& name)
{
    return name.contains(u'|') || name.contains(u';') || name.contains(u',') || name.contains(u'\t');
}
