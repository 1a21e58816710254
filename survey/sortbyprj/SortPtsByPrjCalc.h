#pragma once
// The computations of the sort-by-projection dialog on its rows, and the texts of the 16 output
// fields in the grid and in the CSV.

#include "platform/numbers/NumTextOf.h"
#include "survey/sortbyprj/SortPtsByPrjRow.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <string>

class CEntityPLine;

// Where the comment holds the elevation change: 0 the whole comment, 1 after the first '#',
// 2 before it.
enum ESortPtsZOfsOrigin { ZOFS_WHOLE = 0, ZOFS_AFTER_HASH = 1, ZOFS_BEFORE_HASH = 2 };

// The longest prefix of 0-9 + , - . characters.
QString LeadingNumber(const QString& text);
// The elevation change a comment gives, undefined when it gives none.
double ReadZVariation(const QString& comment, int origin);
// The point's comment: the entity's name text.
QString PointComment(const CEntityPoint* point);
// The same text where it is kept, valid while the point's name stays as it is.
QStringView PointCommentView(const CEntityPoint* point);

// Chainage (from startChainage), offset, foot, line Z and Z variation of every row.
void ComputeProjections(std::vector<SSortPtsByPrjRow*>& rows, const CEntityPLine& pline, double startChainage,
                        int origin);
// Defined chainages first, smaller first; equal chainages keep their order.
void SortRowsByChainage(std::vector<SSortPtsByPrjRow*>& rows);
void ComputePartialChainages(std::vector<SSortPtsByPrjRow*>& rows);
void ComputeDeflections(std::vector<SSortPtsByPrjRow*>& rows);

struct SRowLimitCheck {
    bool PartialOk = true;
    bool DeflectionOk = true;
    bool Ok() const { return PartialOk && DeflectionOk; }
};
// A limit that is undefined passes its check.
SRowLimitCheck CheckRowLimits(const SSortPtsByPrjRow& row, double partialMax, double deflectionMax);

// Values of the edits that the fields use: manual Z variation (undefined read as 0) and sign.
struct SSortPtsValueContext {
    double Manual = 0;
    double Sign = -1;  // -1 when the sign is inverted
    QString Undefined; // the grid's text of an undefined value
};
QString GridCellText(const SSortPtsByPrjRow& row, int rowIndex, int field, const SSortPtsValueContext& ctx);
QString CsvCellText(const SSortPtsByPrjRow& row, int rowIndex, int field, const SSortPtsValueContext& ctx);
// The number texts of the CSV's three kinds, resolved once for a whole file.
struct SCsvNumberForms {
    SNumRealTextForm East, North, Elevation;
};
SCsvNumberForms CsvNumberForms();
// The same text appended to a line being built.
void AppendCsvCell(std::u16string& out, const SSortPtsByPrjRow& row, int rowIndex, int field,
                   const SSortPtsValueContext& ctx, const SCsvNumberForms& forms);

// Outside double quotes, ',' becomes the locale's list separator and '.' its decimal separator
// (as asked). The list separator is ';' where the decimal separator is ',', else ','.
QString LocaliseCsvSeparators(const QString& text, bool replaceDecimalPoint, bool replaceComma,
                              const QLocale& locale = QLocale());
QChar CsvListSeparator(const QLocale& locale);
// The two separators of a locale, taken once for a whole file, and the same localisation in place.
struct SCsvSeparators {
    char16_t List = u',';
    char16_t Decimal = u'.';
};
SCsvSeparators CsvSeparators(const QLocale& locale);
// inQuotes (when given) holds whether the text starts inside double quotes and gets whether it
// ends inside them, for a line localised a piece at a time; untouched where nothing is replaced.
void LocaliseCsvSeparators(char16_t* begin, char16_t* end, bool replaceDecimalPoint, bool replaceComma,
                           SCsvSeparators separators, bool* inQuotes = nullptr);
