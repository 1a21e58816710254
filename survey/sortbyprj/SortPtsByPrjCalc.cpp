/*
 * Computes where points fall along a polyline and turns the results into cell texts for the grid
 * and the CSV. ComputeProjections must run first, since it fills the chainages; SortRowsByChainage
 * then orders the row pointers. ComputePartialChainages and ComputeDeflections compare a row with
 * those before it, so they must run after the sort and again after a new one. The results stay in
 * the rows, where the text functions and the limit check read them.
 */
#include "survey/sortbyprj/SortPtsByPrjCalc.h"

#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PLineProjection.h"
#include "platform/geometry/Line2D.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumTextOf.h"
#include "survey/sortbyprj/SortPtsCsvCells.h"

#include <algorithm>
#include <charconv>

namespace {
bool Defined(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

QString GridNumber(double v, int kind, const SSortPtsValueContext& ctx)
{
    return Defined(v) ? _Double2StrW(v, kind) : ctx.Undefined;
}

// The longest 64-bit value takes 20 characters with its sign, so 24 are enough. to_chars writes no
// terminating zero, hence the loop up to its end pointer.
void AppendInteger(std::u16string& out, int64_t v)
{
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    for (const char* c = buf; c != end; ++c)
        out += char16_t(*c);
}

} // namespace

// Characters are tested one by one, not for their order: "1.25m" gives "1.25", but "1-2" is passed
// on whole. A text that starts with any other character gives an empty result.
QString LeadingNumber(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size()) {
        const QChar c = text[n];
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u',' || c == u'-' || c == u'.'))
            break;
        ++n;
    }
    return text.left(n);
}

// With ZOFS_AFTER_HASH, "P7 # -0,35 m" is cut to " -0,35 m", trimmed, shortened to "-0,35" and
// read as -0.35 once the comma is a point. Both hash origins give undefined when there is no '#',
// and so does an unknown origin.
double ReadZVariation(const QString& comment, int origin)
{
    const QString whole = comment.trimmed();
    QString part;
    const qsizetype hash = whole.indexOf(u'#');
    switch (origin) {
    case ZOFS_WHOLE:
        part = whole;
        break;
    case ZOFS_AFTER_HASH:
        if (hash < 0)
            return UNDEFINED_REAL;
        part = whole.mid(hash + 1);
        break;
    case ZOFS_BEFORE_HASH:
        if (hash < 0)
            return UNDEFINED_REAL;
        part = whole.left(hash);
        break;
    default:
        return UNDEFINED_REAL;
    }
    QString number = LeadingNumber(part.trimmed());
    number.replace(u',', u'.');
    if (number.isEmpty())
        return UNDEFINED_REAL;
    const double v = _Str2DoubleW(number, NUM_KIND_ELEVATION);
    return Defined(v) ? v : UNDEFINED_REAL;
}

QString PointComment(const CEntityPoint* point)
{
    // the text of the name property, which no manager answers in the engine's stead, read as the
    // point list reads it: without the property's round trip, once for every row of an export
    return point ? point->GetName() : QString();
}

QStringView PointCommentView(const CEntityPoint* point)
{
    return point ? point->GetNameView() : QStringView();
}

void ComputeProjections(std::vector<SSortPtsByPrjRow*>& rows, const CEntityPLine& pline, double startChainage,
                        int origin)
{
    // An undefined start counts as 0. One projector serves all the rows.
    const CPLineProjector projector(pline, Defined(startChainage) ? startChainage : 0.0);
    for (SSortPtsByPrjRow* r : rows) {
        SPLineProjection p;
        // Starts p afresh, so that nothing a failed call wrote into it reaches the row.
        if (!projector.Project(r->X, r->Y, p))
            p = SPLineProjection();
        r->Chainage = p.Chainage;
        r->Offset = p.Offset;
        r->FootX = p.FootX;
        r->FootY = p.FootY;
        r->LineZ = Defined(r->Chainage) ? projector.QuotaByProg(r->Chainage) : UNDEFINED_REAL;
        r->FootZ = r->LineZ;
        r->ZVar = ReadZVariation(PointComment(r->point), origin);
    }
}

void SortRowsByChainage(std::vector<SSortPtsByPrjRow*>& rows)
{
    // NaN compares false with everything, so a plain < would give the sort no consistent order.
    // Rows without a chainage count as equal to each other and go last.
    std::stable_sort(rows.begin(), rows.end(), [](const SSortPtsByPrjRow* a, const SSortPtsByPrjRow* b) {
        const bool da = !numRealIsNAN(a->Chainage), db = !numRealIsNAN(b->Chainage);
        if (da && db)
            return a->Chainage < b->Chainage;
        return da && !db;
    });
}

// The first row has no predecessor and takes its own chainage: 10, 25 and 40 give 10, 15 and 15.
// An undefined chainage leaves its own row and the next one without a partial value.
void ComputePartialChainages(std::vector<SSortPtsByPrjRow*>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            rows[i]->PartialChainage = rows[i]->Chainage;
            continue;
        }
        const double a = rows[i - 1]->Chainage, b = rows[i]->Chainage;
        rows[i]->PartialChainage = numRealIsNAN(a) || numRealIsNAN(b) ? UNDEFINED_REAL : b - a;
    }
}

// The deflection is the distance of a row from the straight line through the two rows before it,
// so the first two rows have none. Points (0,0), (10,0) and (20,3) give the third one 3. The value
// is cleared first, so that one from an earlier order can't remain when no line can be made.
void ComputeDeflections(std::vector<SSortPtsByPrjRow*>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->Deflection = UNDEFINED_REAL;
        if (i < 2)
            continue;
        T_LINE2D line;
        if (!line.From2P({rows[i - 2]->X, rows[i - 2]->Y}, {rows[i - 1]->X, rows[i - 1]->Y}))
            continue;
        const double d = line.PtDistance(rows[i]->X, rows[i]->Y, LINE2D_ABS_DISTANCE);
        if (!numRealIsNAN(d))
            rows[i]->Deflection = d;
    }
}

// The comparison is strict, so a value equal to its limit passes. An undefined value in the row
// passes too, which lets the first two rows through the deflection check.
SRowLimitCheck CheckRowLimits(const SSortPtsByPrjRow& row, double partialMax, double deflectionMax)
{
    SRowLimitCheck c;
    if (Defined(partialMax) && Defined(row.PartialChainage) && row.PartialChainage > partialMax)
        c.PartialOk = false;
    if (Defined(deflectionMax) && Defined(row.Deflection) && row.Deflection > deflectionMax)
        c.DeflectionOk = false;
    return c;
}

QString GridCellText(const SSortPtsByPrjRow& row, int rowIndex, int field, const SSortPtsValueContext& ctx)
{
    const double s = ctx.Sign;
    const bool hasVar = Defined(row.ZVar);
    // The manual and the comment's variation share one sign, and a missing comment variation adds
    // nothing. Z 100, Manual 0.5, ZVar 0.2 and Sign -1 give 99.3; field 9 then shows -0.2 and
    // field 11 shows 0.2. This is computed even for an undefined Z, so the fields that use it test
    // row.Z first.
    const double finalZ = row.Z + s * ctx.Manual + (hasVar ? s * row.ZVar : 0.0);
    // These numbers are the FieldId values kept in the ini file, so renumbering a case would
    // change what saved tables show.
    switch (field) {
    case 0:
        return QString::number(row.SelPos + 1);
    case 1:
        return QString::number(rowIndex + 1);
    case 2:
        return row.point ? row.point->GetCode() : QString();
    case 3:
        return GridNumber(row.Chainage, NUM_KIND_EAST, ctx);
    case 4:
        return GridNumber(row.PartialChainage, NUM_KIND_EAST, ctx);
    case 5:
        return GridNumber(row.Deflection, NUM_KIND_EAST, ctx);
    case 6:
        return GridNumber(row.X, NUM_KIND_EAST, ctx);
    case 7:
        return GridNumber(row.Y, NUM_KIND_NORTH, ctx);
    case 8:
        return GridNumber(row.Z, NUM_KIND_ELEVATION, ctx);
    case 9:
        return hasVar ? GridNumber(s * row.ZVar, NUM_KIND_ELEVATION, ctx) : ctx.Undefined;
    case 10:
        return Defined(row.Z) ? GridNumber(finalZ, NUM_KIND_ELEVATION, ctx) : ctx.Undefined;
    case 11:
        return hasVar ? GridNumber(-(s * row.ZVar), NUM_KIND_ELEVATION, ctx) : ctx.Undefined;
    case 12:
        return PointComment(row.point);
    case 13:
        return Defined(row.Z) && Defined(row.LineZ) ? GridNumber(finalZ - row.LineZ, NUM_KIND_ELEVATION, ctx)
                                                    : ctx.Undefined;
    case 14:
        return GridNumber(row.Offset, NUM_KIND_EAST, ctx);
    case 15:
        return GridNumber(row.LineZ, NUM_KIND_ELEVATION, ctx);
    default:
        return QString();
    }
}

SCsvNumberForms CsvNumberForms()
{
    // as _Double2StrExW(v, kind, false) writes them
    return {NumRealTextFormOf(NUM_KIND_EAST, false), NumRealTextFormOf(NUM_KIND_NORTH, false),
            NumRealTextFormOf(NUM_KIND_ELEVATION, false)};
}

namespace {
// The sink through which PutCsvCell writes UTF-16; its members must keep the names that PutCsvCell
// calls. A code goes between double quotes, which later shield its commas and points from
// localising, while a comment goes in bare.
struct SCsvU16Cells {
    std::u16string& out;
    void Integer(int64_t v) { AppendInteger(out, v); }
    void Code(const SSortPtsByPrjRow& row) { Quoted(row.point ? row.point->GetCodeView() : QStringView(), true); }
    void Quoted(QStringView text, bool quotes)
    {
        if (quotes)
            out += u'"';
        // The length is passed along because a view need not end in a zero.
        out.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        if (quotes)
            out += u'"';
    }
    void Number(const SNumRealTextForm& form, double v) { NumRealTextAppend(form, v, out); }
    void Nan() { out += u"NAN"; }
    void Comment(const SSortPtsByPrjRow& row) { Quoted(PointCommentView(row.point), false); }
};
} // namespace

void AppendCsvCell(std::u16string& out, const SSortPtsByPrjRow& row, int rowIndex, int field,
                   const SSortPtsValueContext& ctx, const SCsvNumberForms& forms)
{
    SCsvU16Cells sink{out};
    PutCsvCell(sink, row, rowIndex, field, ctx, forms);
}

QString CsvCellText(const SSortPtsByPrjRow& row, int rowIndex, int field, const SSortPtsValueContext& ctx)
{
    std::u16string text;
    AppendCsvCell(text, row, rowIndex, field, ctx, CsvNumberForms());
    return QString::fromStdU16String(text);
}

QChar CsvListSeparator(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

SCsvSeparators CsvSeparators(const QLocale& locale)
{
    // A decimal separator longer than one UTF-16 unit doesn't fit the field, and '.' is used
    // instead.
    const QString dec = locale.decimalPoint();
    return {CsvListSeparator(locale).unicode(), dec.size() == 1 ? dec[0].unicode() : u'.'};
}

void LocaliseCsvSeparators(char16_t* begin, char16_t* end, bool replaceDecimalPoint, bool replaceComma,
                           SCsvSeparators separators, bool* inQuotes)
{
    // where the separators are the written ones (a '.' locale) there is nothing to replace
    if ((!replaceComma || separators.List == u',') && (!replaceDecimalPoint || separators.Decimal == u'.'))
        return;
    bool quoted = inQuotes && *inQuotes;
    // Both replacements share one pass, so a '.' that has become ',' is not then taken for a list
    // separator: with ';' and ',', the text 1.5,"A.b",2 becomes 1,5;"A.b";2. A doubled quote flips
    // the state twice and so leaves it as it was.
    for (char16_t* c = begin; c != end; ++c) {
        if (*c == u'"')
            quoted = !quoted;
        else if (!quoted && replaceComma && *c == u',')
            *c = separators.List;
        else if (!quoted && replaceDecimalPoint && *c == u'.')
            *c = separators.Decimal;
    }
    if (inQuotes)
        *inQuotes = quoted;
}

QString LocaliseCsvSeparators(const QString& text, bool replaceDecimalPoint, bool replaceComma, const QLocale& locale)
{
    QString out = text;
    // The non-const data() detaches the copy, so the caller's text stays unchanged. Replacements
    // are one unit for one, so the length holds.
    char16_t* begin = reinterpret_cast<char16_t*>(out.data());
    LocaliseCsvSeparators(begin, begin + out.size(), replaceDecimalPoint, replaceComma, CsvSeparators(locale));
    return out;
}
