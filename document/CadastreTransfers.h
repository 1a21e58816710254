#pragma once
// The point lists a field-book module hands to the document's cadastre transfers
// (TransformMapExtractPoints, CopyPointsToProposal), in this program's 64-bit layouts.

#include "platform/core/StdCode.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class CDocument;
class CEntityImage;
struct GfxRotoTransStreamableCoeffs;
struct IFBPoint;


#pragma pack(push, 1)
// 52 bytes: 4 bytes the transfer does not use, the input X, Y, Z and the output X, Y, Z.
struct SMapExtractPoint {
    uint32_t Unused = 0;
    double InX = 0, InY = 0, InZ = 0;
    double OutX = 0, OutY = 0, OutZ = 0;
};
#pragma pack(pop)
static_assert(sizeof(SMapExtractPoint) == 52);
static_assert(offsetof(SMapExtractPoint, InX) == 4 && offsetof(SMapExtractPoint, OutX) == 28);

struct SMapExtractPointList {
    int32_t Count = 0;
    SMapExtractPoint* Points = nullptr;
};
static_assert(sizeof(SMapExtractPointList) == 16 && offsetof(SMapExtractPointList, Points) == 8);

// A field-book point to copy into the proposal: its code and the book's point (which names its
// drawing point and takes a shortened code).
struct SProposalPoint {
    CodesDB::TBrvStdCode Code;
    IFBPoint* Point = nullptr;
    uint64_t Unused = 0;
};
static_assert(sizeof(SProposalPoint) == 40 && offsetof(SProposalPoint, Point) == 24);

struct SProposalPointList {
    int32_t Count = 0;
    SProposalPoint* Points = nullptr;
};
static_assert(sizeof(SProposalPointList) == 16 && offsetof(SProposalPointList, Points) == 8);

// The framing row of the map extract file for an image ("6|INQUADRAMENTO|..."); empty when the
// entity holds no picture.
QString MapExtractFramingRow(const CEntityImage* image);
