#include "tests/support/MangledInput.h"

#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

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
