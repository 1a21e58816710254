// Clearing the map extract before an import, and moving parcels drawn in drawing zero into it.

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "document/CreatePointsParams.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Empties the map extract drawing on request, and moves selected closed polylines that belong to
// no drawing into it, with their points and labels. A first pass reads the selection and counts
// defects; any defect other than missing points ends the transfer with a message before a polyline
// is changed. Missing points are then created if the user agrees, labels are added, and a second
// pass over the selection does the move. The last point code of the manager is borrowed for the
// new points and put back at the end.
constexpr int32_t kMapExtractBlock = 11;
// Applied to X and Y separately, and both must be below it: offsets of 0.0005 and 0.0005 make a
// doubled vertex, 0.0005 and 0.001 do not.
constexpr double kDoubledVertexTol = 0.0006;
constexpr int kMsgDoubledVertex = 1322;
constexpr int kMsgInvalidPLine = 1321;
constexpr int kMsgOneOpen = 1312;
constexpr int kMsgManyOpen = 1314;
constexpr int kMsgCreatePoints = 1315;
const tagCOLORSTRUCT kParcelColor = tagCOLORSTRUCT::Palette(3);

// The selected polylines of drawing zero (no drawing).
std::vector<CEntityPLine*> SelectedDrawingZeroPLines(CCadManager* m)
{
    std::vector<CEntityPLine*> out;
    // The pointers are gathered before anything is changed, so giving a polyline its new drawing
    // later does not disturb this walk.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && !e->GetDrawing())
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

// Totals over the whole selection. A polyline adds at most one to open and at most one to either
// invalid or doubled, while missingPoints rises once per vertex.
struct SChecks {
    int open = 0, missingPoints = 0, invalid = 0, doubled = 0;
};

SChecks Check(const std::vector<CEntityPLine*>& lines)
{
    SChecks c;
    for (CEntityPLine* p : lines) {
        if (!p->IsClosed())
            ++c.open;
        const int n = p->GetVertexCount();
        SVertex prev;
        bool prevValid = false;
        // The last vertex serves as predecessor of the first, so an outline that repeats its start
        // at the end counts as doubled, even when it is open. A polyline with a single vertex is
        // compared with itself and counts as doubled too.
        if (n > 0 && p->GetVertexByPosition(n - 1, prev))
            prevValid = IsUsableReal(prev.X) && IsUsableReal(prev.Y);
        // Distinct vertices: a closed outline needs three of them to enclose anything.
        int distinct = 0;
        // Keeps a polyline already counted as invalid or doubled from being counted again by the
        // closing test below.
        bool refused = false;
        for (int i = 0; i < n; ++i) {
            SVertex v;
            p->GetVertexByPosition(i, v);
            if (!v.pPoint)
                ++c.missingPoints;
            if (!IsUsableReal(v.X) || !IsUsableReal(v.Y)) {
                ++c.invalid;
                refused = true;
                break;
            }
            if (prevValid && std::fabs(v.X - prev.X) < kDoubledVertexTol &&
                std::fabs(v.Y - prev.Y) < kDoubledVertexTol) {
                ++c.doubled;
                refused = true;
                break;
            }
            // Only neighbours have been compared: an outline running A, B, A, B reaches four here
            // and is left to the area test.
            ++distinct;
            prev = v;
            prevValid = true;
        }
        // A closed outline of fewer than three distinct vertices or of no area would be dropped
        // by the rows' writer without a word: it counts as invalid here.
        if (!refused && p->IsClosed() && (distinct < 3 || !(p->GetArea() > 0)))
            ++c.invalid;
    }
    return c;
}

// Works for polylines and points alike. With a null font each label keeps the one it has.
void MoveLabels(CBaseEntity* e, CDrawing* drawing, CLayer* layer, CFont* font)
{
    for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t)) {
        t->SetDrawing(drawing);
        t->SetLayer(layer);
        if (font)
            t->SetFont(font);
    }
}

} // namespace

void CCatastoObject::ClearMapExtract()
{
    ClearDrawingAndBlock(kDrawingEstratto, kMapExtractBlock);
}

// False means no document or manager, a blocking defect, or a refusal to create points. An empty
// selection passes every check and gives true.
bool CCatastoObject::AddParcelsToMapExtract(QWidget* owner)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return false;
    CDrawing* extract = GetDrawing(kDrawingEstratto);
    if (!extract) {
        extract = new CDrawing(m, 6);
        extract->AutoCreateEUID();
        extract->SetName(QString::fromLatin1(kDrawingEstratto));
    }
    // Saved because creating points below starts from another code.
    const QString savedCode = m->GetLastCode(ECodeKind::Point);
    const SChecks c = Check(SelectedDrawingZeroPLines(m));
    auto refuse = [&](const QString& text, unsigned icon) {
        brvMsgBox(owner, text, QCoreApplication::applicationName(), MB_OK | icon | MB_TOPMOST);
        return false;
    };
    // Only the first kind of defect found in this order is reported: with two doubled outlines and
    // one open, the user hears of the doubled ones alone.
    if (c.doubled > 0)
        return refuse(LoadLangString(kMsgDoubledVertex), MB_ICONINFORMATION);
    if (c.invalid > 0)
        return refuse(LoadLangString(kMsgInvalidPLine), MB_ICONINFORMATION);
    if (c.open == 1)
        return refuse(LoadLangString(kMsgOneOpen), MB_ICONERROR);
    if (c.open > 1)
        return refuse(LoadLangMessage(HInstance, kMsgManyOpen, c.open), MB_ICONERROR);
    // Points are needed because the move skips an outline with any vertex lacking one. Any answer
    // but yes stops here, before the last code is changed.
    if (c.missingPoints > 0) {
        if (brvMsgBox(owner, LoadLangString(kMsgCreatePoints), QCoreApplication::applicationName(),
                      MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
            return false;
        m->SetLastCode(ECodeKind::Point, QStringLiteral("0%"));
        SCreatePointsParams params;
        params.CharPoints = true;
        params.ElevationMode = 1;
        params.SymbolSize = 0.002;
        // The cast gives null when entity 101 is absent or is not a point symbol.
        params.Symbol = dynamic_cast<CPointSymbol*>(m->FindEntityByEUID(101));
        params.Color = m->GetDefaultColor();
        params.OverlapDistance = 0.001;
        m_Document->CreatePointsOnSelection(params);
    }
    // Done before the move, so that labels attached here are among those MoveLabels takes along.
    m_Document->AddLabelsToSelection(nullptr, m->GetLayerSelected(), m->GetFontSelected(), m->GetDefaultColor(), 0, 0,
                                     QStringLiteral("[CODICE]"), 0, 3500.0f, 17, 0, false);
    CLayer* pointLabels = m_Document->GetOrCreateLayer(QStringLiteral("EMP_LabelPunti"), nullptr);
    CLayer* figureLabels = m_Document->GetOrCreateLayer(QStringLiteral("EMP_LabelFigure"), nullptr);
    CLayer* parcels = m_Document->GetOrCreateLayer(QStringLiteral("EMP_Particelle"), nullptr);
    CFont* font = dynamic_cast<CFont*>(m->GetObjectByName(QStringLiteral("EMP_Font"), EObjectList::Fonts));
    {
        // The inner block ends the lock before the views are redrawn.
        TUpdateLock lock(m);
        for (CEntityPLine* p : SelectedDrawingZeroPLines(m)) {
            const int n = p->GetVertexCount();
            // Tested again because point creation may not have reached every vertex; the loop
            // below uses each vertex's point without a null test.
            bool allPoints = p->IsClosed();
            for (int i = 0; i < n && allPoints; ++i) {
                SVertex v;
                allPoints = p->GetVertexByPosition(i, v) && v.pPoint;
            }
            if (!allPoints)
                continue;
            p->SetLayer(parcels);
            p->SetDrawing(extract);
            MoveLabels(p, extract, figureLabels, font);
            p->SetColor(kParcelColor);
            for (int i = 0; i < n; ++i) {
                SVertex v;
                p->GetVertexByPosition(i, v);
                // The vertex was read into a local structure, so the colour has to go through its
                // handle to reach the polyline.
                v.hVertex->Color = kParcelColor;
                CEntityPoint* point = v.pPoint;
                point->SetDrawing(extract);
                MoveLabels(point, extract, pointLabels, font);
                // A point shared by two parcels comes by twice: "12" becomes "12%" the first time
                // and stays so the second. Empty codes stay empty.
                const QString code = point->GetCode();
                if (!code.isEmpty() && !code.endsWith(u'%'))
                    point->SetCode(code + u'%');
            }
        }
    }
    m->SetLastCode(ECodeKind::Point, savedCode);
    m->InvalidateAllView();
    return true;
}
