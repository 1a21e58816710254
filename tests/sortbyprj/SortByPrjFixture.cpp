/*
 * Turns plain coordinates and SPtSpec records into entities constructed on the caller's manager.
 * BuildKerb draws on both helpers and selects each entity as soon as it exists, so the polyline
 * comes ahead of the points in the selection.
 */
#include "SortByPrjFixture.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

CEntityPLine* AddPLine(CCadManager& m, const std::vector<std::vector<double>>& xyz)
{
    auto* pl = new CEntityPLine(&m);
    // Each vertex needs at least x and y; a pair without z is added with -1e100 in its place.
    for (const auto& v : xyz)
        pl->AddVertex(-3, v[0], v[1], v.size() > 2 ? v[2] : -1e100);
    pl->AutoCreateEUID();
    return pl;
}

CEntityPoint* AddPoint(CCadManager& m, const SPtSpec& p)
{
    auto* pt = new CEntityPoint(&m);
    pt->SetXYZ(p.X, p.Y, p.Z);
    pt->SetCode(p.Code);
    // An empty comment, as for P2, leaves the name unset.
    if (!p.Comment.isEmpty())
        pt->SetName(p.Comment);
    pt->AutoCreateEUID();
    return pt;
}

void BuildKerb(CCadManager& m, std::vector<CEntityPoint*>* points)
{
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {50, 0, 10.5}, {100, 0, 11}});
    // X runs 30, 10, 20, 48.001, 90, so creation order differs from the order along the kerb; P1
    // alone has a negative Y.
    const std::vector<SPtSpec> specs = {
        {30, 1, 10.2, QStringLiteral("P3"), QStringLiteral("0.30")},
        {10, -1, 10.1, QStringLiteral("P1"), QStringLiteral("1,25 m#x")},
        {20, 0.2, 10.15, QStringLiteral("P2"), QString()},
        {48.001, 0.1, 10.4, QStringLiteral("P4"), QStringLiteral("PZ#-0.30")},
        {90, 2, 10.9, QStringLiteral("P5"), QStringLiteral("x#2")},
    };
    m.SelectOneEntity(pl);
    for (const SPtSpec& s : specs) {
        CEntityPoint* p = AddPoint(m, s);
        m.SelectOneEntity(p);
        if (points)
            points->push_back(p);
    }
}
