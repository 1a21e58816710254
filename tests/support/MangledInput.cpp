#include "tests/support/MangledInput.h"

#include "tests/support/JobPart.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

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

// Where a match lies in the file: its first byte and the byte after it.
struct TPlace {
    qsizetype from = -1, to = -1;
};

// The rows between line ends (CR LF, LF or a lone CR), the last one also without its line end,
// the row nearest to the file's middle first, then outwards.
std::vector<std::pair<qsizetype, qsizetype>> RowsFromTheMiddle(const QByteArray& fixture)
{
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
    const size_t middle = rows.size() / 2;
    std::vector<std::pair<qsizetype, qsizetype>> order;
    order.reserve(rows.size());
    std::vector<size_t> index(rows.size());
    for (size_t k = 0; k < index.size(); ++k)
        index[k] = k;
    const auto distance = [middle](size_t k) { return k > middle ? k - middle : middle - k; };
    std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    for (const size_t k : index)
        order.push_back(rows[k]);
    return order;
}

// One character a byte, so that places in the text are places in the file.
QString RowText(const QByteArray& fixture, std::pair<qsizetype, qsizetype> row)
{
    return QString::fromLatin1(fixture.mid(row.first, row.second - row.first));
}

// The match of the pattern (its capture group) nearest to the middle of the row nearest to the
// file's middle that holds one; from is -1 when no row does.
TPlace NearTheMiddle(const QByteArray& fixture, const QRegularExpression& pattern, int group = 0)
{
    for (const auto& r : RowsFromTheMiddle(fixture)) {
        const QString row = RowText(fixture, r);
        TPlace best;
        double bestOff = 0;
        for (auto it = pattern.globalMatch(row); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double off = std::abs((m.capturedStart(group) + m.capturedEnd(group)) / 2.0 - row.size() / 2.0);
            if (best.from < 0 || off < bestOff) {
                best = {r.first + m.capturedStart(group), r.first + m.capturedEnd(group)};
                bestOff = off;
            }
        }
        if (best.from >= 0)
            return best;
    }
    return {};
}

// The byte of a name or code to damage: the middle one of its significant part (padding zeros
// left out, as in a GSI word), in the first name of the row nearest to the file's middle that
// holds one. A name holds a letter and two characters or more; a row's first run of letters is
// its record type, and a run glued to a decimal point belongs to a number. -1 when no row has one.
qsizetype NamePlace(const QByteArray& fixture)
{
    static const QRegularExpression run(QStringLiteral("[A-Za-z0-9_\\-]+"));
    for (const auto& r : RowsFromTheMiddle(fixture)) {
        const QString row = RowText(fixture, r);
        int k = 0;
        for (auto it = run.globalMatch(row); it.hasNext(); ++k) {
            const QRegularExpressionMatch m = it.next();
            const QString text = m.captured();
            const qsizetype s = m.capturedStart(), e = m.capturedEnd();
            if (k == 0 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
                continue;
            if (e + 1 < row.size() && row[e] == u'.' && row[e + 1].isDigit())
                continue;
            if (s > 0 && row[s - 1] == u'.')
                continue;
            qsizetype lead = 0;
            while (lead < text.size() && text[lead] == u'0')
                ++lead;
            const QStringView significant = QStringView(text).mid(lead);
            if (significant.size() < 2 ||
                std::none_of(significant.begin(), significant.end(), [](QChar c) { return c.isLetter(); }))
                continue;
            return r.first + s + lead + significant.size() / 2;
        }
    }
    return -1;
}

// Where to damage a label, in the row nearest to the file's middle that holds one: a NUL after
// the first character of a label in front of a number (E 1000.000, ZE270.3, 38=1020.456), else
// in place of a GSI word index's second digit. from is -1 when no row has a label.
struct TLabelDamage {
    qsizetype from = -1;
    bool insert = true;
};
TLabelDamage LabelDamage(const QByteArray& fixture)
{
    static const QRegularExpression lettered(
        QStringLiteral("(?<![A-Za-z0-9_.\\-])([A-Za-z]{1,3})[ =:]*(?=[+-]?[0-9]+\\.[0-9])"));
    static const QRegularExpression numbered(QStringLiteral("(?<![A-Za-z0-9_.\\-])([0-9]{1,3})=(?=[+-]?[0-9])"));
    static const QRegularExpression gsiWord(QStringLiteral("(?:^|(?<=[ *]))([0-9]{2})[0-9.]{4}[+-]"));
    for (const auto& r : RowsFromTheMiddle(fixture)) {
        const QByteArray row = fixture.mid(r.first, r.second - r.first);
        for (const QRegularExpression* label : {&lettered, &numbered, &gsiWord}) {
            const TPlace p = NearTheMiddle(row, *label, 1);
            if (p.from >= 0)
                return {r.first + p.from + 1, label != &gsiWord};
        }
    }
    return {};
}

} // namespace

std::vector<TMangledInput> DamagedNumberInputs(const QByteArray& fixture)
{
    static const QRegularExpression decimal(QStringLiteral("[+-]?[0-9]+\\.[0-9]+"));
    static const QRegularExpression digits(QStringLiteral("[0-9]{3,}"));
    // a number: not a GSI word index in front of its sign (22.102+0000...), nor the data of a GSI
    // text word (point number 11-19, code block 41-49, remark 71-79), which may hold letters; at
    // first one not glued to a letter before it, which may be a name's end (P1 and 25.000 in
    // fixed columns, P125.000) rather than a label (ZE270.3)
    static const QString notGsiText = QStringLiteral("(?<![0-9])(?<![147][0-9][0-9.]{4}[+-])");
    static const QString apart = QStringLiteral("(?<![A-Za-z])");
    static const QString edgeDecimal = QStringLiteral("[+-]?[0-9]+\\.[0-9]+(?![0-9.]*[+-])");
    static const QString edgeDigits = QStringLiteral("[0-9]{3,}(?![0-9.]*[+-])");
    static const QRegularExpression edgePatterns[] = {
        QRegularExpression(apart + notGsiText + edgeDecimal), QRegularExpression(apart + notGsiText + edgeDigits),
        QRegularExpression(notGsiText + edgeDecimal), QRegularExpression(notGsiText + edgeDigits)};
    std::vector<TMangledInput> cases;
    const auto damaged = [&](const char* label, qsizetype at, char byte, bool insert) {
        QByteArray bytes = fixture;
        if (insert)
            bytes.insert(at, byte);
        else
            bytes[at] = byte;
        cases.push_back({QLatin1String(label), bytes});
    };
    const TPlace point = NearTheMiddle(fixture, decimal);
    if (point.from >= 0)
        damaged("a letter for the decimal point", fixture.indexOf('.', point.from), 'x', false);
    const TPlace number = point.from >= 0 ? point : NearTheMiddle(fixture, digits);
    if (number.from >= 0) {
        const qsizetype signs = fixture[number.from] == '+' || fixture[number.from] == '-' ? 1 : 0;
        damaged("a NUL in a number", number.from + signs + 1, '\0', true);
    }
    TPlace edge;
    for (const QRegularExpression& pattern : edgePatterns)
        if ((edge = NearTheMiddle(fixture, pattern)).from >= 0)
            break;
    if (edge.from >= 0) {
        const qsizetype first = edge.from + (fixture[edge.from] == '+' || fixture[edge.from] == '-' ? 1 : 0);
        const qsizetype last = edge.to - 1;
        damaged("a NUL for a number's first digit", first, '\0', false);
        damaged("a letter for a number's first digit", first, 'x', false);
        damaged("a NUL for a number's last digit", last, '\0', false);
        damaged("a letter for a number's last digit", last, 'x', false);
        // one flipped bit makes a digit a control byte (0x10-0x19), which no trim may take away
        damaged("a control byte for a number's first digit", first, char(fixture[first] ^ 0x20), false);
        damaged("a control byte for a number's last digit", last, char(fixture[last] ^ 0x20), false);
        damaged("a NUL at the start of a field", edge.from, '\0', true);
    }
    if (const qsizetype name = NamePlace(fixture); name >= 0)
        damaged("a NUL in a name", name, '\0', false);
    if (const TLabelDamage label = LabelDamage(fixture); label.from >= 0)
        damaged("a damaged label", label.from, '\0', label.insert);
    return cases;
}

namespace {

bool IsWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

// One place where a name or code stands in the file.
struct TTextPlace {
    qsizetype at = 0;   // its first byte
    qsizetype size = 0; // its bytes
    qsizetype lead = 0; // padding zeros of a GSI word in front of it, not counted in at
    QString text, role;
    QString sort; // what it names, the record and the field where it stands
    qsizetype row = 0;
};

// The text's bytes as the file holds them: Windows-1252 where it has the letters, else UTF-8.
QByteArray FileBytes(const QString& text)
{
    const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    return latin ? text.toLatin1() : text.toUtf8();
}

// Every place where the text stands as a whole word of the file.
void FindPlaces(const QByteArray& fixture, const TJobText& t, std::vector<TTextPlace>& places)
{
    const QByteArray needle = FileBytes(t.text);
    if (needle.isEmpty())
        return;
    const bool number = std::all_of(needle.begin(), needle.end(), [](char c) { return IsDigitByte(c) || c == '.'; });
    for (qsizetype at = fixture.indexOf(needle); at >= 0; at = fixture.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end < fixture.size() && IsWordByte(fixture[end]) && IsWordByte(needle.back()))
            continue;
        // padding zeros in front of a GSI word's data belong to no name
        qsizetype from = at;
        if (needle.front() != '0')
            while (from > 0 && fixture[from - 1] == '0')
                --from;
        if (from > 0 && IsWordByte(fixture[from - 1]) && IsWordByte(needle.front()))
            continue;
        // a run of digits glued to a decimal point is a part of a number
        if (number && ((from > 0 && fixture[from - 1] == '.') ||
                       (end + 1 < fixture.size() && fixture[end] == '.' && IsDigitByte(fixture[end + 1]))))
            continue;
        TTextPlace p;
        p.at = at;
        p.size = needle.size();
        p.lead = at - from;
        p.text = t.text;
        p.role = t.role;
        qsizetype rowStart = at;
        while (rowStart > 0 && fixture[rowStart - 1] != '\n' && fixture[rowStart - 1] != '\r')
            --rowStart;
        int field = 0;
        for (qsizetype k = rowStart; k < from; ++k)
            if (IsWordByte(fixture[k]) && (k == rowStart || !IsWordByte(fixture[k - 1])))
                ++field;
        p.sort = QStringLiteral("%1 in %2 field %3")
                     .arg(t.role, QString::fromLatin1(fixture.mid(rowStart, 2).toHex()))
                     .arg(field);
        p.row = 1 + fixture.left(at).count('\n');
        places.push_back(p);
    }
}

// A control byte in place of the character: a bit of a digit flipped (0x10-0x19), the bits of a
// letter above the fifth cleared; never a blank, a line end, ^Z or a separator byte (0x1C-0x1F),
// which other rules take.
char ControlFor(char c)
{
    if (IsDigitByte(c))
        return char(c ^ 0x20);
    const char b = char(c & 0x1F);
    return b == 0 || b == '\t' || b == '\n' || b == '\r' || b == 0x1A || b >= 0x1C ? char(0x01) : b;
}

} // namespace

std::vector<TMangledInput> DamagedNameInputs(const QByteArray& fixture, const std::vector<TJobText>& texts,
                                             size_t perKind)
{
    std::vector<TTextPlace> found;
    for (const TJobText& t : texts)
        FindPlaces(fixture, t, found);
    std::stable_sort(found.begin(), found.end(), [](const TTextPlace& a, const TTextPlace& b) { return a.at < b.at; });
    // a place is damaged once, whatever the text names there (a station's name is also a point's)
    std::vector<TTextPlace> places;
    for (const TTextPlace& p : found) {
        if (!places.empty() && places.back().at == p.at) {
            TTextPlace& same = places.back();
            if (p.size > same.size)
                same = p;
            else if (!same.role.contains(p.role)) {
                same.role += QStringLiteral(", ") + p.role;
                same.sort += QStringLiteral(", ") + p.role;
            }
            continue;
        }
        places.push_back(p);
    }
    // one place of every sort first, then one of every text, then the rest spread evenly
    std::vector<size_t> order;
    std::vector<bool> taken(places.size(), false);
    std::set<QString> sorts, named;
    for (size_t k = 0; k < places.size(); ++k)
        if (sorts.insert(places[k].sort).second) {
            order.push_back(k);
            taken[k] = true;
            named.insert(places[k].text);
        }
    for (size_t k = 0; k < places.size(); ++k)
        if (!taken[k] && named.insert(places[k].text).second) {
            order.push_back(k);
            taken[k] = true;
        }
    std::vector<size_t> rest;
    for (size_t k = 0; k < places.size(); ++k)
        if (!taken[k])
            rest.push_back(k);
    const size_t room = perKind > order.size() ? perKind - order.size() : 0;
    for (size_t n = 0; n < std::min(room, rest.size()); ++n)
        order.push_back(rest[n * rest.size() / std::min(room, rest.size())]);
    if (order.size() > std::max(perKind, sorts.size()))
        order.resize(std::max(perKind, sorts.size()));

    std::vector<TMangledInput> cases;
    const auto add = [&](const char* label, const TTextPlace& p, qsizetype at, char byte) {
        QByteArray bytes = fixture;
        bytes[at] = byte;
        cases.push_back({QLatin1String(label), bytes,
                         QStringLiteral("%1 \"%2\" in row %3").arg(p.role, p.text).arg(p.row)});
    };
    for (const char* kind : {"a NUL in a name or code", "a control byte for a name's or code's first character",
                             "a control byte for a name's or code's last character"})
        for (const size_t k : order) {
            const TTextPlace& p = places[k];
            // the significant part: a name's own padding zeros (0012) are left alone
            qsizetype lead = 0;
            while (lead + 1 < p.size && fixture[p.at + lead] == '0')
                ++lead;
            const qsizetype first = p.at + lead, last = p.at + p.size - 1;
            if (kind[2] == 'N')
                add(kind, p, first + (last - first + 1) / 2, '\0');
            else if (std::strstr(kind, "first"))
                add(kind, p, first, ControlFor(fixture[first]));
            else
                add(kind, p, last, ControlFor(fixture[last]));
        }
    return cases;
}

std::vector<TPaddedInput> PaddedInputs(const QByteArray& fixture)
{
    std::vector<TPaddedInput> cases;
    QByteArray ended = fixture;
    while (ended.endsWith('\x1A'))
        ended.chop(1);
    QByteArray bare = ended;
    while (bare.endsWith('\n') || bare.endsWith('\r'))
        bare.chop(1);
    if (bare.isEmpty())
        return cases;
    if (ended.size() == bare.size())
        ended += "\r\n";
    const auto add = [&](const char* label, const QByteArray& clean, const QByteArray& tail) {
        cases.push_back({{QLatin1String(label), clean + tail}, clean});
    };
    add("64 NULs after the last line end", ended, QByteArray(64, '\0'));
    add("a ^Z after the last line end", ended, "\x1A");
    add("NULs, blanks, line ends and ^Z after the last line end", ended,
        QByteArray(20, '\0') + "\r\n  \t" + QByteArray(9, '\0') + "\n\x1A" + QByteArray(30, '\0'));
    add("a ^Z after the last row without its line end", bare, "\x1A");
    return cases;
}

TMangledInput NulForTheLastCharacter(const QByteArray& fixture)
{
    qsizetype at = fixture.size() - 1;
    while (at >= 0 && (fixture[at] == '\r' || fixture[at] == '\n' || fixture[at] == '\x1A' || fixture[at] == ' ' ||
                       fixture[at] == '\t'))
        --at;
    QByteArray bytes = fixture;
    if (at >= 0 && IsWordByte(fixture[at]))
        bytes[at] = '\0';
    return {QStringLiteral("a NUL for the last letter or digit"), bytes};
}

TMangledInput NulRowInside(const QByteArray& fixture)
{
    const qsizetype end = fixture.indexOf('\n');
    QByteArray bytes = fixture;
    if (end >= 0 && end + 1 < fixture.size())
        bytes.insert(end + 1, QByteArray(64, '\0') + (fixture.mid(end - 1, 2) == "\r\n" ? "\r\n" : "\n"));
    return {QStringLiteral("a row of NULs between the first rows"), bytes};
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
