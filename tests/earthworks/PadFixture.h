#pragma once
// A document with a TIN of the tilted plane z = 100 + 0.1 x over 0..100 x 0..100 (a vertex
// every 5), polylines made at will, and a message-box hook that records the boxes.

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/geometry/GeoTypes.h"
#include "platform/ui/MessageBox.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class PadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    CEntityTriangles* TiltedTin();
    // A TIN over 0..100 x 0..100 (a vertex every 5) of the elevation z(x, y).
    CEntityTriangles* GridTin(const QString& name, const std::function<double(double, double)>& z);
    CEntityPLine* NewPLine(const std::vector<T_POINT3D>& pts, bool closed, int32_t tag = 0);
    // The square pad from (40, 40) to (60, 60) at one elevation, clockwise or not.
    CEntityPLine* Pad(double z, bool clockwise);
    std::vector<CEntityPLine*> PLines() const;

    std::unique_ptr<CDocument> m_Doc;
    QStringList m_Boxes;
    TMsgBoxHook m_OldBox;
};
