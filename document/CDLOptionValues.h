#pragma once
// The values of the contour-line options dialog, as the contour-line manager hands them over and
// takes them back.

struct SCDLOptionValues {
    double MinElevation = 0.0;
    double MaxElevation = 100.0;
    double OrdinaryStep = 10.0;
    double IndexStep = 50.0;
    bool DeleteOld = true;
    double MinLength = 10.0;
    double MinArea = 50.0;
    bool FillGaps = false;
};
