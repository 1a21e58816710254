// Selection by rules and the entity operations the document offers to add-on modules: select by
// rules, tag and EUID, delete one entity as an undo step, destroy a range of tagged entities, the
// largest tag, the extents of the selection and fitting a view to them.

#include "app/core/LangSupport.h"
#include "document/CommandPerformer.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/SelectByRules.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {
constexpr HRESULT kNoWindow = HResultFromBits(0x80000001u);
// Bits of a polyline's GetTinFlags. DocumentTin.cpp tests the same two bits as kPLUse and
// kPLBreakline, so the values must stay equal there.
constexpr uint8_t kPLineUseInTin = 0x1;
constexpr uint8_t kPLineConstraint = 0x2;

QString Q(const CLWideStr& s)
{
    return s.ToQString();
}

// A polyline answers from its flag bits, every other kind from GetUseInTriangulation, so callers
// must come through here instead of asking the entity directly.
bool UseInTriangulation(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine)
        return (static_cast<const CEntityPLine*>(e)->GetTinFlags() & kPLineUseInTin) != 0;
    return e->GetUseInTriangulation();
}

// The elevations an entity has: a point's, a polyline's lowest and highest vertex, a text's or
// an arc's reference elevation.
bool Elevations(const CCadEntity* e, double& low, double& high)
{
    // Only a polyline yields two different values. For the rest low and high are the same number,
    // which lets the range test treat both cases alike.
    if (e->GetObjectID() == ECadObjType::PLine) {
        const auto* p = static_cast<const CEntityPLine*>(e);
        low = p->GetQuotaMinima();
        high = p->GetQuotaMassima();
    } else {
        double x, y, z;
        if (!e->GetReferencePoint(x, y, z))
            return false;
        low = high = z;
    }
    return IsUsableReal(low) && IsUsableReal(high);
}

// For a polyline one vertex without a usable Z is enough, so the vertices are walked instead of
// trusting the lowest and highest elevation. A polyline with no vertices counts as valid.
bool InvalidHeight(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine) {
        SVertex v;
        const auto* p = static_cast<const CEntityPLine*>(e);
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
            if (!IsUsableReal(v.Z))
                return true;
        return false;
    }
    double low, high;
    return !Elevations(e, low, high);
}

// The whole entity must lie within the range, limits included: with 100 to 110 a polyline running
// from 95 to 105 fails, one from 100 to 110 passes. An entity without a usable elevation fails
// too.
bool InHeightRange(const CCadEntity* e, double zmin, double zmax)
{
    double low, high;
    return Elevations(e, low, high) && low >= zmin && high <= zmax;
}

// Kinds 0 and 1 compare by their three components, so a kind 0 and a kind 1 colour of 10, 20, 30
// match. Kinds 2 and 3 compare by the first value alone. What is left needs equal kinds, so an RGB
// colour never matches a palette one, and the remaining kinds ignore their values.
bool ColorMatches(const tagCOLORSTRUCT& a, const tagCOLORSTRUCT& b)
{
    const bool rgbA = a.kind <= 1, rgbB = b.kind <= 1;
    const bool palA = a.kind == 2 || a.kind == 3, palB = b.kind == 2 || b.kind == 3;
    if (rgbA && rgbB)
        return a.value[0] == b.value[0] && a.value[1] == b.value[1] && a.value[2] == b.value[2];
    if (palA && palB)
        return a.value[0] == b.value[0];
    return a.kind == b.kind;
}

// The rules prepared once for a walk over the whole drawing: the constructor converts the strings
// and looks up the source model, then Matches runs per entity. It keeps a reference to the rules,
// which must outlive it.
class TRuleMatcher {
public:
    TRuleMatcher(CCadManager* m, const SSelectByRules& r) : m_Manager(m), m_Rules(r)
    {
        // The source model is either the special marker for contour lines whose model is gone, or
        // a name that is resolved to a unique ID here, so that the per-entity test is a plain
        // comparison.
        if (r.UseSourceModel) {
            m_DeletedModels = Q(r.SourceModel) == QStringLiteral("*$DELETED$*");
            if (!m_DeletedModels) {
                I3DModelsList* list = m->IGet3DModelsList();
                const QString name = Q(r.SourceModel);
                for (int32_t i = 0, n = list->I3DModelsList_GetCount(); i < n; ++i) {
                    I3DModel* model = list->I3DModelsList_GetModelByIndex(i, nullptr);
                    if (model && model->I3DModel_GetName() == name) {
                        // A model of the right name that is not a drawing entity has no ID to
                        // compare, so the search goes on to the next one.
                        if (auto* e = dynamic_cast<CCadEntity*>(model)) {
                            m_ModelID = e->GetGCADUniqueID();
                            break;
                        }
                    }
                }
            }
        }
        m_CodeStarts = Q(r.CodeStarts);
        m_CodeContains = Q(r.CodeContains);
        m_CodeEnds = Q(r.CodeEnds);
        m_Layer = Q(r.Layer);
        m_Typology = Q(r.Typology);
    }

    // Kind goes first: it rejects with a few flag tests what the string comparisons of the common
    // rules would otherwise have to look at.
    bool Matches(const CCadEntity* e) const { return MatchesKind(e) && MatchesCommon(e); }

private:
    // constraintRule may be true for polylines only, because the constraint bit is read through a
    // cast to CEntityPLine that nothing checks.
    bool TinRules(const CCadEntity* e, bool constraintRule) const
    {
        if (m_Rules.UseInTriangulationRule && UseInTriangulation(e) != m_Rules.UseInTriangulation)
            return false;
        if (constraintRule && m_Rules.UseAsConstraintRule) {
            const bool c = (static_cast<const CEntityPLine*>(e)->GetTinFlags() & kPLineConstraint) != 0;
            if (c != m_Rules.UseAsConstraint)
                return false;
        }
        return true;
    }

    // Decides by entity type and by the rules that make sense for that type alone. Types without a
    // case here are never selected, whatever the other rules say.
    bool MatchesKind(const CCadEntity* e) const
    {
        const SSelectByRules& r = m_Rules;
        switch (e->GetObjectID()) {
        case ECadObjType::Point: {
            if (!r.Points)
                return false;
            if (r.UseTypology &&
                static_cast<const CEntityPoint*>(e)->GetPCodeValue().compare(m_Typology, Qt::CaseInsensitive) != 0)
                return false;
            return TinRules(e, false);
        }
        case ECadObjType::PLine: {
            const auto* p = static_cast<const CEntityPLine*>(e);
            // An ordinary polyline is done here. What follows is for contour lines, which have
            // their own switch and can also be filtered by the model they were computed from.
            if (!p->IsCDL())
                return r.PLines && TinRules(e, true);
            if (!r.ContourLines || !TinRules(e, true))
                return false;
            if (!r.UseSourceModel)
                return true;
            // Zero means that no source model is recorded, so such a contour line belongs neither
            // to a named model nor to a deleted one.
            const gcUNIQUEID source = p->GetUIDOfEntityUsedToComputeThisIsoLine();
            if (source == 0)
                return false;
            // The contour line still carries the ID of its model, but the drawing no longer has an
            // entity with that ID.
            if (m_DeletedModels)
                return m_Manager->FindEntityByUniqueID(source) == nullptr;
            // m_ModelID stays 0 when no model has the requested name, and then no contour line
            // matches.
            return m_ModelID != 0 && source == m_ModelID;
        }
        case ECadObjType::Text: {
            if (!r.Texts)
                return false;
            const auto* t = static_cast<const CEntityText*>(e);
            // A text is chosen by what it belongs to: none makes it a free text, a point,
            // polyline, contour line or arc each has its own switch, and a text of any other
            // parent is refused.
            const auto* parent = dynamic_cast<const CCadEntity*>(t->GetParent());
            bool kindOk = false;
            if (!parent) {
                kindOk = r.FreeTexts;
            } else {
                switch (parent->GetObjectID()) {
                case ECadObjType::Point:
                    kindOk = r.TextsOfPoints;
                    break;
                case ECadObjType::PLine:
                    kindOk =
                        static_cast<const CEntityPLine*>(parent)->IsCDL() ? r.TextsOfContourLines : r.TextsOfPLines;
                    break;
                case ECadObjType::Arc:
                    kindOk = r.TextsOfArcs;
                    break;
                default:
                    break;
                }
            }
            if (!kindOk)
                return false;
            if (r.UseText && !TextMatches(r.WholeWords, t->GetUnparsedText(), Q(r.Text)))
                return false;
            return TinRules(e, false);
        }
        // Arcs are not put to the triangulation rules, so those rules neither select nor exclude
        // them.
        case ECadObjType::Arc:
            return r.Arcs;
        default:
            return false;
        }
    }

    // The rules that hold for all types. Each switched-on rule can only reject, so they combine as
    // a logical and; with none switched on everything passes.
    bool MatchesCommon(const CCadEntity* e) const
    {
        const SSelectByRules& r = m_Rules;
        if (r.UseLayer) {
            // An entity that has no layer is not rejected by this rule.
            const CLayer* l = e->GetLayer();
            if (l && l->GetName().compare(m_Layer, Qt::CaseInsensitive) != 0)
                return false;
        }
        if (r.UseColor && !ColorMatches(e->GetColor(), r.Color))
            return false;
        if (r.UseRemark && !TextMatches(r.WholeWords, e->GetName(), Q(r.Remark)))
            return false;
        // The code is looked at in place: nothing is allocated per entity.
        if (r.UseCodeStarts && !e->GetCodeView().startsWith(m_CodeStarts, Qt::CaseInsensitive))
            return false;
        if (r.UseCodeContains && !e->GetCodeView().contains(m_CodeContains, Qt::CaseInsensitive))
            return false;
        if (r.UseCodeEnds && !e->GetCodeView().endsWith(m_CodeEnds, Qt::CaseInsensitive))
            return false;
        if (r.InvalidHeight && !InvalidHeight(e))
            return false;
        if (r.UseHeightRange && !InHeightRange(e, r.ZMin, r.ZMax))
            return false;
        return true;
    }

    CCadManager* m_Manager;
    // A reference, not a copy: the caller's structure is read again for every entity.
    const SSelectByRules& m_Rules;
    bool m_DeletedModels = false;
    // 0 stands for no model found.
    gcUNIQUEID m_ModelID = 0;
    QString m_CodeStarts, m_CodeContains, m_CodeEnds, m_Layer, m_Typology;
};
} // namespace

// Adds the matching entities to the current selection and tells the user how many matched.
// Entities selected earlier stay selected, and one of them that matches is counted again.
HRESULT CDocument::SelectEntitiesByRules(const SSelectByRules* rules)
{
    if (!rules)
        return E_INVALIDARG;
    CCadManager* m = GetCadManager();
    if (!m)
        return E_FAIL;
    int count = 0;
    {
        TUpdateLock lock(m);
        const TRuleMatcher matcher(m, *rules);
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
            if (matcher.Matches(e)) {
                e->SetSelected(true, false);
                ++count;
            }
        }
        // The selection display is rebuilt once after the walk, not for each entity. The block
        // then ends the update lock before the message box waits for the user.
        m->DoRemakeDispListSel();
    }
    // The caption is the command's own text without the dots that announce a dialog.
    QString caption = LoadLangString(20404);
    caption.remove(QStringLiteral("..."));
    const QString text = count > 0 ? FormatLangString(928, count) : LoadLangString(929);
    brvMsgBox(nullptr, text, caption, MB_OK);
    return S_OK;
}

CAttributesDB* CDocument::GetSelCommonAttributes(int32_t cls)
{
    CCadManager* m = GetCadManager();
    return m ? m->GetSelEntitiesCommonAttributes(cls) : nullptr;
}

// Deletes through the undo list, so without one nothing is deleted. S_OK is returned in that case
// as well, and callers cannot tell from the result whether the entity existed.
HRESULT CDocument::DeleteEntity(uint32_t euid)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return S_OK;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3023));
    if (auto* e = dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid)))
        AddEntityDeleteCommands(group.get(), e, true);
    // The group is handed over with release: from here on the undo side owns it.
    AddCommand(group.release());
    return S_OK;
}

// Any nonzero value selects, zero deselects. An unknown EUID is not an error and leaves the
// display alone.
HRESULT CDocument::SelectEntity(uint32_t euid, int32_t select)
{
    CCadManager* m = GetCadManager();
    auto* e = m ? dynamic_cast<CCadEntity*>(m->FindEntityByEUID(euid)) : nullptr;
    if (!e)
        return S_OK;
    e->SetSelected(select != 0, false);
    m->DoRepaint();
    m->DoRemakeDispListSel();
    m->TestAndRepaint();
    return S_OK;
}

HRESULT CDocument::SelectByTag(int32_t from, int32_t to)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return S_OK;
    TUpdateLock lock(m);
    m->SelectAllEntityTag(EPickMask::All, from, to);
    return S_OK;
}

// Destroys the entities directly, without commands, so this cannot be undone. Entities marked as
// not deletable are left in place, and a reversed range does nothing.
HRESULT CDocument::DeleteEntitiesByTagRange(int32_t first, int32_t last)
{
    CCadManager* m = GetCadManager();
    if (!m || first > last)
        return S_OK;
    // Both ends belong to the range: 10 to 20 takes tags 10 and 20. All walks below share this
    // test, so the first one and the destroying ones agree on what goes.
    const auto doomed = [&](const CCadEntity* e) {
        return e->GetTag() >= first && e->GetTag() <= last && !e->IsNoDelete();
    };
    TUpdateLock lock(m);
    // They go references first (they point at the rest), then everything but texts, then the
    // texts, each in drawing order. A first walk tells which of the three there are, so that a
    // drawing without references or texts among them is walked twice, not four times.
    bool references = false, others = false, texts = false;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (!doomed(e))
            continue;
        const ECadObjType type = e->GetObjectID();
        references |= type == ECadObjType::Reference;
        texts |= type == ECadObjType::Text;
        others |= type != ECadObjType::Text;
    }
    const auto destroy = [&](auto which) {
        // The successor is read before the entity is deleted, since it could not be asked for
        // afterwards.
        for (CCadEntity *e = m->FirstEntityObj(), *next = nullptr; e; e = next) {
            next = m->NextEntityObj(e); // destroying an entity destroys no other
            if (doomed(e) && which(e->GetObjectID()))
                delete e;
        }
    };
    if (references)
        destroy([](ECadObjType t) { return t == ECadObjType::Reference; });
    // The test lets references through as well, but the pass before has already destroyed those in
    // the range.
    if (others)
        destroy([](ECadObjType t) { return t != ECadObjType::Text; });
    if (texts)
        destroy([](ECadObjType t) { return t == ECadObjType::Text; });
    // The change is in the drawing but not in the undo history: closing must still ask to save.
    if (references || others || texts)
        SetModifiedFlag();
    return S_OK;
}

// The search starts from 0, so an empty drawing and one with only negative tags both give 0.
HRESULT CDocument::GetMaxEntityTag(int32_t* tag)
{
    if (!tag)
        return E_POINTER;
    *tag = 0;
    if (CCadManager* m = GetCadManager())
        for (const CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
            *tag = std::max(*tag, e->GetTag());
    return S_OK;
}

// Unites the extents of the selected entities, or takes those of the first one that has any, and
// scales the box about its centre. S_FALSE means there was nothing to measure, and the rectangle
// is then not a usable box.
HRESULT CDocument::GetSelectionExtents(SRavRect* rect, double scale, int32_t firstOnly)
{
    if (!rect)
        return E_INVALIDARG;
    // An inside-out box: the first real extents replace all four sides, and if none come, the
    // minimum stays above the maximum, which is the test for an empty result below.
    constexpr double big = std::numeric_limits<double>::max();
    *rect = SRavRect{big, big, -big, -big};
    CCadManager* m = GetCadManager();
    if (m) {
        for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
            // An entity without extents is passed over before firstOnly is looked at, so firstOnly
            // stops at the first entity that could be measured.
            double x1, y1, x2, y2;
            if (!e->GetExtents(x1, y1, x2, y2))
                continue;
            rect->MinX = std::min(rect->MinX, x1);
            rect->MinY = std::min(rect->MinY, y1);
            rect->MaxX = std::max(rect->MaxX, x2);
            rect->MaxY = std::max(rect->MaxY, y2);
            if (firstOnly)
                break;
        }
    }
    if (rect->MinX > rect->MaxX || rect->MinY > rect->MaxY)
        return S_FALSE;
    // Zero and absurdly large scales mean no scaling. FitViewToRect relies on this when it passes
    // 0.
    if (scale == 0 || std::fabs(scale) > 1e45)
        scale = 1;
    if (scale != 1) {
        // Half sizes are scaled and the centre stays: X from 0 to 10 with scale 2 has centre 5 and
        // half size 10, which gives -5 to 15.
        const double cx = (rect->MinX + rect->MaxX) / 2, cy = (rect->MinY + rect->MaxY) / 2;
        const double hx = (rect->MaxX - rect->MinX) / 2 * scale, hy = (rect->MaxY - rect->MinY) / 2 * scale;
        *rect = SRavRect{cx - hx, cy - hy, cx + hx, cy + hy};
    }
    return S_OK;
}

// Without a rectangle the view is fitted to the selection. If nothing measurable is selected the
// view stays as it is and the result is still S_OK; only a missing view is an error.
HRESULT CDocument::FitViewToRect(const char16_t* viewName, const SRavRect* rect)
{
    CCadManager* m = GetCadManager();
    auto* view = m && viewName ? dynamic_cast<CGCadView*>(m->GetViewByName(QString::fromUtf16(viewName))) : nullptr;
    if (!view)
        return kNoWindow;
    SRavRect r{};
    if (rect)
        r = *rect;
    else if (GetSelectionExtents(&r, 0, 0) != S_OK)
        return S_OK;
    view->FitWindowEx(SCadBox{r.MinX, r.MinY, r.MaxX, r.MaxY});
    return S_OK;
}
