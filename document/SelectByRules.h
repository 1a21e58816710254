#pragma once
// The rules of the select-by-rules dialog, read by CDocument::SelectEntitiesByRules: which kinds
// of entity, then rules every entity must pass. A rule applies only when its flag is set.

#include "platform/cadengine/CadTypes.h"
#include "platform/strings/WideStr.h"

struct SSelectByRules {
    bool Points = false;
    bool PLines = false;       // polylines that are not contour lines
    bool Arcs = false;         // arcs and circles
    bool ContourLines = false; // polylines that are contour lines
    bool Texts = false;
    bool FreeTexts = false;
    bool TextsOfPoints = false;
    bool TextsOfPLines = false;
    bool TextsOfArcs = false;
    bool TextsOfContourLines = false;
    bool UseLayer = false;
    CLWideStr Layer;
    bool UseColor = false;
    tagCOLORSTRUCT Color{};
    bool UseText = false;
    CLWideStr Text;
    bool UseRemark = false;
    CLWideStr Remark;
    bool UseCodeStarts = false;
    CLWideStr CodeStarts;
    bool UseCodeContains = false;
    CLWideStr CodeContains;
    bool UseCodeEnds = false;
    CLWideStr CodeEnds;
    bool UseTypology = false;
    CLWideStr Typology;
    bool UseSourceModel = false;
    CLWideStr SourceModel; // "*$DELETED$*": the model no longer exists
    bool UseInTriangulationRule = false;
    bool UseInTriangulation = false;
    bool UseAsConstraintRule = false;
    bool UseAsConstraint = false;
    bool InvalidHeight = false;
    bool UseHeightRange = false;
    double ZMin = 0.0;
    double ZMax = 0.0;
    bool WholeWords = false;
};
