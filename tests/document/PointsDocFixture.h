#pragma once
// A document with its CAD manager and the build's message files, for the tests of the questions
// the engine's tools ask and of the points and elevations made from the selection.

#include "document/Document.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class PointsDocTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }

    CEntityPoint* NewPoint(double x, double y, double z = 0);
    CEntityPLine* NewPLine(const std::vector<T_POINT3D>& pts, bool closed = false);
    CEntityArc* NewArc(double cx, double cy, double cz, double r, double a, double b, bool circle);
    CEntityText* NewText(const QString& text, double x, double y, double z);
    // The point entities in drawing order.
    std::vector<CEntityPoint*> Points() const;

    std::unique_ptr<CDocument> m_Doc;
};
