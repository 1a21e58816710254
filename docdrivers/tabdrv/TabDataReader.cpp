/*
 * Turns the bytes of a point table into STabPoint values and hands them one by one to a sink.
 * ReadFile maps or reads the file and passes the bytes to ReadText, which first checks the whole
 * text for binary content and overlong lines, so a refused file has put nothing into the sink. A
 * second pass takes each line through SplitRow and ParseRow, with the separator fixed by the first
 * line that is neither blank nor a comment. The fields are views into the caller's bytes and one
 * STabPoint is refilled for every row, so a sink that keeps a point must copy it.
 */
#include "docdrivers/tabdrv/TabDataReader.h"

#include <QFile>

#include <charconv>

namespace {

// The whole field must be a finite number: "12m" fails because the parse stops before the end, and
// "inf" fails the isfinite test. v may be overwritten even when the answer is false, so callers go
// by the result alone.
bool ParseNumber(QByteArrayView f, double& v)
{
    if (f.isEmpty())
        return false;
    const char* b = f.data();
    const char* e = b + f.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*b == '+')
        ++b;
    auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e)
        return std::isfinite(v);
    // A decimal comma, as spreadsheets in many countries write (only when it is not the
    // separator, which the split already removed).
    if (f.size() > 64)
        return false;
    // Reached when the plain parse did not use up the field. "12,5" stops at the comma, is copied
    // as "12.5" and parsed again; "1,234,5" and "1,234.5" are turned down, since their comma
    // cannot be told from a thousands mark.
    QByteArray copy(b, e - b);
    const qsizetype comma = copy.indexOf(',');
    if (comma < 0 || copy.indexOf(',', comma + 1) >= 0 || copy.contains('.'))
        return false;
    copy[comma] = '.';
    r = std::from_chars(copy.constData(), copy.constData() + copy.size(), v);
    return r.ec == std::errc() && r.ptr == copy.constData() + copy.size() && std::isfinite(v);
}

// The result is a view into the same bytes. An input of blanks alone gives an empty view, because
// the second loop stops at b.
QByteArrayView TrimBlanks(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t' || v[b] == '\r'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t' || v[e - 1] == '\r'))
        --e;
    return v.sliced(b, e - b);
}

// A field without its blanks and the quotes around it.
QByteArrayView Trim(QByteArrayView v)
{
    QByteArrayView t = TrimBlanks(v);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Blanks inside the quotes survive this step.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.sliced(1, t.size() - 2);
    return t;
}

// The field's text into out, reusing out's buffer for plain ASCII (every row sets the same fields).
void AssignText(QString& out, QByteArrayView f)
{
    // One byte of 0x80 or above sends the whole field through the UTF-8 decoder, since bytes and
    // characters no longer match one to one.
    for (char c : f)
        if (uchar(c) >= 0x80) {
            out = QString::fromUtf8(f);
            return;
        }
    out.resize(f.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < f.size(); ++i)
        d[i] = QLatin1Char(f[i]);
}

// One NUL in the first 64 KB is enough, which also turns away UTF-16 text with plain Latin letters
// there. Up to eight other control characters are tolerated; the ninth makes the text binary.
bool IsBinary(QByteArrayView text)
{
    // NUL bytes and control characters other than the white space a text file has.
    const qsizetype n = std::min<qsizetype>(text.size(), 64 * 1024);
    int odd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = uchar(text[i]);
        if (c == 0)
            return true;
        if (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            ++odd;
    }
    return odd > 8;
}

} // namespace

// The first candidate from the left wins, so "A1;100,5;200,5" gives the semicolon and leaves the
// commas to ParseNumber as decimal marks.
char TTabDataReader::DetectSeparator(QByteArrayView line)
{
    for (char c : line)
        if (c == ',' || c == ';' || c == '\t')
            return c;
    return ' ';
}

// The views in fields stay valid only as long as the bytes behind line do.
void TTabDataReader::SplitRow(QByteArrayView line, char sep, QList<QByteArrayView>& fields)
{
    fields.clear();
    if (sep != ' ') {
        qsizetype start = 0;
        for (;;) {
            const qsizetype at = line.indexOf(sep, start);
            // Every separator closes a field, so empty ones keep their place: "A,,3" gives three
            // fields and "A,1,2," gives four, the last one empty. ParseRow relies on these
            // positions.
            fields.push_back(Trim(line.sliced(start, (at < 0 ? line.size() : at) - start)));
            if (at < 0)
                break;
            start = at + 1;
        }
        return;
    }
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        // A run of blanks counts as one separator here, so this mode never yields an empty field
        // between two others.
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= n)
            break;
        const qsizetype b = i;
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        fields.push_back(Trim(line.sliced(b, i - b)));
    }
}

// The checks run in a fixed order and the first failure is the answer, which ReadText uses to
// recognize a header row. Code, elevation and description are set only after both coordinates
// parsed, so out is meaningful only with ERowError::None.
TTabDataReader::ERowError TTabDataReader::ParseRow(const QList<QByteArrayView>& fields, STabPoint& out)
{
    if (fields.size() < 3)
        return ERowError::TooFewFields;
    if (fields[0].isEmpty())
        return ERowError::EmptyCode;
    if (!ParseNumber(fields[1], out.East))
        return ERowError::BadEast;
    if (!ParseNumber(fields[2], out.North))
        return ERowError::BadNorth;
    AssignText(out.Code, fields[0]);
    out.HasElevation = false;
    out.Elevation = 0;
    out.Description.truncate(0); // the buffer is kept for the next row
    // An empty fourth field means no elevation and is no error: "A,1,2,,oak" is a point with the
    // description "oak".
    if (fields.size() > 3 && !fields[3].isEmpty()) {
        if (!ParseNumber(fields[3], out.Elevation)) {
            // A fourth field that is not a number is the description of a point without elevation.
            if (fields.size() > 4)
                return ERowError::BadElevation;
            AssignText(out.Description, fields[3]);
            return ERowError::None;
        }
        out.HasElevation = true;
    }
    // The usual full row goes through AssignText and keeps its buffer. Blanks can still be there
    // if they stood inside quotes, hence the trim.
    if (fields.size() == 5) {
        AssignText(out.Description, fields[4]);
        if (!out.Description.isEmpty() && (out.Description.front().isSpace() || out.Description.back().isSpace()))
            out.Description = out.Description.trimmed();
    } else if (fields.size() > 4) {
        // The description may hold the separator itself: everything after the elevation.
        QStringList rest;
        // The pieces are joined with a blank, whatever the separator was: "A,1,2,3,old,oak" ends
        // up as "old oak".
        for (qsizetype i = 4; i < fields.size(); ++i)
            rest << QString::fromUtf8(fields[i]);
        out.Description = rest.join(QLatin1Char(' ')).trimmed();
    }
    return ERowError::None;
}

// Each text is paired with its id explicitly, so the order of this table does not matter, but a
// new text needs a row here to be translated.
void STabTexts::Take(const std::function<QString(int)>& text)
{
    const std::pair<int, QString*> texts[] = {
        {IdRowLine, &RowLine},         {IdMoreRows, &MoreRows},     {IdTooFewFields, &TooFewFields},
        {IdBadEast, &BadEast},         {IdBadNorth, &BadNorth},     {IdBadElevation, &BadElevation},
        {IdEmptyCode, &EmptyCode},     {IdCannotRead, &CannotRead}, {IdBinary, &Binary},
        {IdLineTooLong, &LineTooLong},
    };
    for (const auto& [id, out] : texts) {
        const QString t = text(id);
        if (!t.isEmpty())
            *out = t;
    }
}

QString TTabDataReader::RowErrorText(ERowError e, const STabTexts& texts)
{
    switch (e) {
    case ERowError::TooFewFields:
        return texts.TooFewFields;
    case ERowError::BadEast:
        return texts.BadEast;
    case ERowError::BadNorth:
        return texts.BadNorth;
    case ERowError::BadElevation:
        return texts.BadElevation;
    case ERowError::EmptyCode:
        return texts.EmptyCode;
    case ERowError::None:
        break;
    }
    return {};
}

STabReadResult TTabDataReader::ReadFile(const QString& path, const TSink& sink, const TProgress& progress,
                                        const STabTexts& texts)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        STabReadResult r;
        r.Refused = true;
        r.Error = texts.CannotRead.arg(f.errorString());
        return r;
    }
    // Mapped rather than read: a million rows are read once, straight from the page cache.
    const qint64 size = f.size();
    // A file of no bytes cannot be mapped. It is read as an empty text: not refused, with no rows
    // loaded.
    if (size == 0)
        return ReadText(QByteArray(), sink, progress, texts);
    // fromRawData does not copy, so the mapping has to last until ReadText returns. The result may
    // outlive it because its strings are built anew and hold no views.
    if (uchar* data = f.map(0, size)) {
        const STabReadResult r = ReadText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)),
                                          sink, progress, texts);
        f.unmap(data);
        return r;
    }
    // Where the file cannot be mapped, its content is read into memory instead.
    return ReadText(f.readAll(), sink, progress, texts);
}

namespace {
// Where the line from start ends, and where the next begins: LF, CR LF and a lone CR each end a
// line, so a file saved with old Mac line ends is read row by row, not as one line.
qsizetype LineEnd(QByteArrayView text, qsizetype start, qsizetype& next)
{
    qsizetype i = start;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r')
        ++i;
    // On a last line without a line end, next becomes text.size() + 1, which still ends the
    // callers' "start < text.size()" loops. For "a\r\nb" the first call returns 1 and sets next to
    // 3, past both characters.
    next = i + 1;
    if (i < text.size() && text[i] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    return i;
}
} // namespace

STabReadResult TTabDataReader::ReadText(const QByteArray& bytes, const TSink& sink, const TProgress& progress,
                                        const STabTexts& texts)
{
    STabReadResult r;
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (IsBinary(text)) {
        r.Refused = true;
        r.Error = texts.Binary;
        return r;
    }
    // Refused before anything is loaded: a line no table has means this is no table file.
    {
        // This pass finds lines with the same LineEnd as the loading pass, so line numbers agree
        // in both. The length is taken before trimming: 65536 bytes pass, 65537 refuse the file.
        qsizetype start = 0;
        int line = 1;
        while (start < text.size()) {
            qsizetype next = 0;
            const qsizetype end = LineEnd(text, start, next);
            if (end - start > MaxLineLength) {
                r.Refused = true;
                r.Error = texts.LineTooLong.arg(QString::number(line), QString::number(MaxLineLength));
                return r;
            }
            start = next;
            ++line;
        }
    }
    // Zero means not yet known; the first line with data sets it once for the whole file, even if
    // that line turns out to be the header.
    char sep = 0;
    bool firstData = true;
    int badCount = 0;
    int lineNo = 0;
    QList<QByteArrayView> fields;
    STabPoint pt;
    qsizetype start = 0;
    int lastPercent = -1;
    while (start < text.size()) {
        qsizetype next = 0;
        const qsizetype end = LineEnd(text, start, next);
        QByteArrayView line = TrimBlanks(text.sliced(start, end - start));
        start = next;
        // Blank and comment lines are counted too, so the reported number is the one an editor
        // shows.
        ++lineNo;
        // The callback is considered once every 16384 lines and called only when the whole
        // percentage has changed, so it costs little on long files. The division is sound because
        // the loop runs only on a text that is not empty.
        if (progress && (lineNo & 0x3FFF) == 0) {
            const int percent = int(start * 100 / text.size());
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress(percent)) {
                    r.Cancelled = true;
                    return r;
                }
            }
        }
        if (line.isEmpty() || line.front() == '#')
            continue;
        if (!sep)
            sep = DetectSeparator(line);
        SplitRow(line, sep, fields);
        const ERowError err = ParseRow(fields, pt);
        if (firstData) {
            firstData = false;
            // The header row: names where the coordinates go.
            if (err == ERowError::BadEast || err == ERowError::BadNorth)
                continue;
            // A short first row is a header only if nothing after its first field is a number:
            // "code east" is skipped in silence, while "A1 100" goes on to be reported as a bad
            // row.
            if (err == ERowError::TooFewFields) {
                double v = 0;
                bool numeric = false;
                for (qsizetype i = 1; i < fields.size(); ++i)
                    numeric |= ParseNumber(fields[i], v);
                if (!numeric)
                    continue;
            }
        }
        // Bad rows are all counted but only the first 100 are listed; with 103 of them the closing
        // line says 3 more.
        if (err != ERowError::None) {
            if (++badCount <= MaxBadRowsListed)
                r.BadRows << texts.RowLine.arg(QString::number(lineNo), RowErrorText(err, texts));
            continue;
        }
        // Counted before the sink answers, so a row on which the sink stops the read is included.
        ++r.Loaded;
        if (!sink(pt)) {
            r.Cancelled = true;
            return r;
        }
    }
    if (badCount > MaxBadRowsListed)
        r.BadRows << texts.MoreRows.arg(badCount - MaxBadRowsListed);
    return r;
}
