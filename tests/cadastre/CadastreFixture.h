#pragma once
// A document with its CAD manager and the three cadastre drawings on request, the pen and brush
// symbols the cadastre looks up by EUID, and makers of parcels.

#include "cadastre/CatastoObject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

class CadastreTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The document the fixture works on (a plain one unless a test needs more of it).
    virtual std::unique_ptr<CDocument> NewDocument();
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    CDrawing* AddDrawing(const char* name);
    CDrawing* Drawing(const char* name) const;
    // The symbols 201, 202, 203 (pens) and 300, 301 (brushes).
    void AddCadastreSymbols();
    CEntityPLine* NewParcel(std::initializer_list<T_POINT2D> pts, CDrawing* drawing, const QString& code = {});
    CEntityPoint* NewPoint(double x, double y, const QString& code, CDrawing* drawing);

    std::unique_ptr<CDocument> m_Doc;
};
