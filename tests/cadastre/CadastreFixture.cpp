/*
 * Builds the document that the cadastre tests work on and fills it with drawings, symbols, parcels
 * and points. SetUp must run first, since the makers all create their objects in the CAD manager
 * it sets up. Drawings are made by name and found again by the same name, and parcels and points
 * are attached to one only when it is given.
 */
#include "tests/cadastre/CadastreFixture.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/PenSymbol.h"
#include "tests/support/TestEnv.h"

void CadastreTest::SetUp()
{
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    m_Doc = NewDocument();
    m_Doc->CreateCadManager(nullptr);
}

// Called from SetUp, after construction, so an override in a derived fixture takes effect. SetUp
// creates the CAD manager itself, so an override need only return the document.
std::unique_ptr<CDocument> CadastreTest::NewDocument()
{
    return std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
}

CDrawing* CadastreTest::AddDrawing(const char* name)
{
    auto* d = new CDrawing(Mgr(), 6);
    d->AutoCreateEUID();
    d->SetName(QString::fromLatin1(name));
    return d;
}

// Returns null when no drawing has this name, which tests of missing drawings can rely on.
CDrawing* CadastreTest::Drawing(const char* name) const
{
    return dynamic_cast<CDrawing*>(Mgr()->GetObjectByName(QString::fromLatin1(name), EObjectList::Drawings));
}

void CadastreTest::AddCadastreSymbols()
{
    // A new drawing already holds some of them (the continuous pen is 201); the others are made.
    for (uint32_t euid : {201u, 202u, 203u}) {
        if (dynamic_cast<CPenSymbol*>(Mgr()->FindEntityByEUID(euid)))
            continue;
        auto* s = new CPenSymbol(nullptr, Mgr());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(s->SetEUID(euid));
        s->SetName(QStringLiteral("pen%1").arg(euid));
    }
    for (uint32_t euid : {300u, 301u}) {
        if (dynamic_cast<CBrushSymbolBrevant*>(Mgr()->FindEntityByEUID(euid)))
            continue;
        auto* s = new CBrushSymbolBrevant(nullptr, Mgr());
        ASSERT_TRUE(s->SetEUID(euid));
        s->SetName(QStringLiteral("brush%1").arg(euid));
    }
}

CEntityPLine* CadastreTest::NewParcel(std::initializer_list<T_POINT2D> pts, CDrawing* drawing, const QString& code)
{
    auto* p = new CEntityPLine(Mgr());
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    // Closing the polyline supplies the last side, so callers list each corner once: three points
    // make a triangle.
    p->SetClosed(true);
    p->SetCode(code);
    p->AutoCreateEUID();
    if (drawing)
        p->SetDrawing(drawing);
    return p;
}

CEntityPoint* CadastreTest::NewPoint(double x, double y, const QString& code, CDrawing* drawing)
{
    auto* p = new CEntityPoint(Mgr());
    p->SetXYZ(x, y, 0);
    p->SetCode(code);
    p->AutoCreateEUID();
    if (drawing)
        p->SetDrawing(drawing);
    return p;
}
