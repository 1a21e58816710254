#pragma once
// The rich-text block of the transformation reports: the part of the solved kind, in the user's
// language (then English, then Italian), with the computed parameters in its placeholders.

#include <QString>

struct GfxRotoTransStreamableCoeffs;

// Null parameters give the no-parameters text, a kind without a part the other-kind text. The
// georeferencing report counts kind 14 as no parameters and kinds 11 and 18 as other kinds.
QString FillCalcTechText(const GfxRotoTransStreamableCoeffs* params, const QString& partsFolder, int otherKindText,
                         int noParamsText, bool geoRef);
