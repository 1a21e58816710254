#pragma once
// The CSV's cells told once for the two ways they are written: the UTF-16 texts of a line (the
// cells of the tests and of SortPtsCsvLine) and the UTF-8 bytes of the file. A sink takes
// Integer(int64_t), Code(row) for the point's code between double quotes, Number(form, value) for
// the number text of a form ("---" when unusable), Nan(), and Comment(row) for PointComment's text.

#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/RealValue.h"
#include "survey/sortbyprj/SortPtsByPrjCalc.h"

template <class Sink>
void PutCsvCell(Sink& sink, const SSortPtsByPrjRow& row, int rowIndex, int field, const SSortPtsValueContext& ctx,
                const SCsvNumberForms& forms)
{
    // the fields that are a value of the row as it stands, in their kind's text
    static constexpr struct {
        SNumRealTextForm SCsvNumberForms::*Form;
        double SSortPtsByPrjRow::*Value;
    } kPlain[] = {{&SCsvNumberForms::East, &SSortPtsByPrjRow::Chainage},
                  {&SCsvNumberForms::East, &SSortPtsByPrjRow::PartialChainage},
                  {&SCsvNumberForms::East, &SSortPtsByPrjRow::Deflection},
                  {&SCsvNumberForms::East, &SSortPtsByPrjRow::X},
                  {&SCsvNumberForms::North, &SSortPtsByPrjRow::Y},
                  {&SCsvNumberForms::Elevation, &SSortPtsByPrjRow::Z}};
    if (field >= 3 && field <= 8)
        return sink.Number(forms.*kPlain[field - 3].Form, row.*kPlain[field - 3].Value);
    const auto defined = [](double x) { return IsUsableReal(x, USABLE_LIMIT_DIALOG); };
    const double v = ((defined(row.ZVar) ? row.ZVar : 0.0) + ctx.Manual) * ctx.Sign;
    switch (field) {
    case 0:
        return sink.Integer(row.SelPos);
    case 1:
        return sink.Integer(rowIndex);
    case 2:
        return sink.Code(row);
    case 9:
        return sink.Number(forms.Elevation, v);
    case 10:
        return defined(row.Z) ? sink.Number(forms.Elevation, row.Z + v) : sink.Nan();
    case 11:
        return sink.Number(forms.Elevation, -v);
    case 12:
        return sink.Comment(row);
    case 13:
        return defined(row.Z) && defined(row.LineZ) ? sink.Number(forms.Elevation, row.Z + v - row.LineZ) : sink.Nan();
    case 14:
        return defined(row.Offset) ? sink.Number(forms.East, row.Offset) : sink.Nan();
    case 15:
        return defined(row.LineZ) ? sink.Number(forms.Elevation, row.LineZ) : sink.Nan();
    default:
        return;
    }
}
