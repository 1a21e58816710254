// Copying the selection as an undo step: copies are made at once, selected, with their labels,
// and vertices that referred to a copied point refer to its copy.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Text_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/CopySelOptions.h"
#include "document/CreateParamsLike.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/numbers/RealValue.h"
#include "platform/cadengine/UpdateLock.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr std::array<ECodeKind, 7> kSavedCodes = {ECodeKind::Point, ECodeKind::PLine, ECodeKind::Text,
                                                  ECodeKind::Arc,   ECodeKind::Image, ECodeKind::Reference,
                                                  ECodeKind::Group};

class TCopier {
public:
    TCopier(CDocument* doc, CCadManager* m, const SCopySelOptions& o, TCommandPerformerGroup* g)
        : m_Doc(doc), m_Mgr(m), m_Opt(o), m_Group(g)
    {
        // Only polylines look point copies up: without one selected none are kept, and with one
        // the list is made once at its size.
        m_KeepPointCopies = o.PLines && m->GetSelPLineCount() > 0;
        if (m_KeepPointCopies)
            m_PointCopies.reserve(size_t(m->GetSelPointCount()));
    }

    // The next code of a kind, as MakeNextIncrementalCode gives it; after the first, a code with a
    // plain trailing number is counted on in place rather than parsed again, and the CAD manager
    // learns the last one at FlushCodes. Valid until the next call.
    QStringView Code(const CCadEntity* source, ECodeKind kind)
    {
        if (m_Opt.KeepCodes) {
            const QStringView code = source->GetCodeView();
            m_Kept.assign(code.utf16(), size_t(code.size()));
            m_Kept += u'*';
            return QStringView(m_Kept.data(), qsizetype(m_Kept.size()));
        }
        TCodeRun& run = m_Runs[size_t(kind)];
        if (!run.Counting) {
            QString code = m_Mgr->GetLastCode(kind);
            m_Mgr->MakeNextIncrementalCode(code, kind);
            run.Start(code);
        } else {
            run.Next();
        }
        return QStringView(run.Last.data(), qsizetype(run.Last.size()));
    }

    // The last counted code of each kind becomes the CAD manager's last code.
    void FlushCodes()
    {
        for (size_t kind = 0; kind < m_Runs.size(); ++kind) {
            TCodeRun& run = m_Runs[kind];
            if (run.Counted) {
                m_Mgr->SetLastCode(ECodeKind(kind), QString::fromUtf16(run.Last.data(), qsizetype(run.Last.size())));
                run.Counted = false;
            }
        }
    }

    template <class Cmd> Cmd* Add(Cmd* cmd)
    {
        if (m_Opt.Drawing)
            cmd->SetDrawing(m_Opt.Drawing->GetEUID());
        m_Group->Add(cmd);
        return cmd;
    }

    void Point(CEntityPoint* p)
    {
        CUCmd_Point_CreateEntity_Params r;
        r.CadManager = m_Mgr;
        r.Name = p->GetName();
        p->GetXYZ(r.X, r.Y, r.Z);
        r.Color = p->GetColor();
        r.PenThick = p->GetPenThick();
        r.SymbolSize = p->GetSymbolSize();
        r.PointFlag = p->GetPublicFlags();
        r.UseInTriangulation = p->GetUseInTriangulation();
        r.PointSymbol = EuidOrZero(p->GetSymbol());
        r.Layer = EuidOrZero(p->GetLayer());
        r.Select = true;
        r.UserValue = m_Doc->GetCreationTag();
        auto* cmd = Add(new CUCmd_Point_CreateEntity(r));
        cmd->SetCode(Code(p, ECodeKind::Point)); // no string made per point
        if (m_KeepPointCopies) {
            m_PointCopies.emplace_back(p->GetEUID(), cmd);
            m_PointCopiesSorted = false;
        }
        if (p->GetFirstLabel())
            Labels(p, cmd);
    }

    void PLine(CEntityPLine* p)
    {
        CUCmd_PLine_CreateEntity_Params r = PLineCreateParamsLike(m_Mgr, p);
        r.Code = Code(p, ECodeKind::PLine).toString();
        r.UserValue = m_Doc->GetCreationTag();
        auto* cmd = Add(new CUCmd_PLine_CreateEntity(r));
        for (const CCadVertex* v = p->VertexAt(0); v; v = v->Next) {
            auto* vc = new CUCmd_Vertex_Create(m_Mgr, v->GetX(), v->GetY(), v->GetZ(), gcVERTEXPOS_LAST, cmd, 0,
                                               v->Color, v->Thick);
            if (v->Point && v->Point->ISSelected()) {
                if (CCmdEntityPerformer* copy = PointCopy(v->Point->GetEUID()))
                    vc->SetPointRefCommand(copy);
            }
            m_Group->Add(vc);
        }
        Labels(p, cmd);
    }

    void Text(CEntityText* t)
    {
        Add(new CUCmd_Text_CreateEntity(TextRecord(t, nullptr, t->GetCode(), t->GetColor(), false)));
    }

    void Arc(CEntityArc* a)
    {
        CUCmd_Arc_CreateEntity_Params r = ArcCreateParamsLike(m_Mgr, a);
        r.Code = Code(a, ECodeKind::Arc).toString();
        r.UserValue = m_Doc->GetCreationTag();
        auto* cmd = Add(new CUCmd_Arc_CreateEntity(r));
        Labels(a, cmd);
    }

    // The selected labels of a copied entity go with the copy.
    void Labels(CCadEntity* source, CCmdEntityPerformer* parent)
    {
        double px = 0, py = 0, pz = 0;
        const bool placed = source->GetReferencePoint(px, py, pz);
        for (CEntityText* t = source->GetFirstLabel(); t; t = source->GetNextLabel(t)) {
            if (!t->ISSelected())
                continue;
            CUCmd_Text_CreateEntity_Params r = TextRecord(t, parent, source->GetCode(), source->GetColor(), true);
            // A new label is given as its offset from its parent.
            if (placed) {
                r.X -= px;
                r.Y -= py;
                r.Z = IsUsableReal(pz) && IsUsableReal(r.Z) ? r.Z - pz : 0.0;
            }
            Add(new CUCmd_Text_CreateEntity(r));
        }
    }

private:
    struct TCodeRun {
        bool Counting = false;
        bool Counted = false; // Last is ahead of the CAD manager's last code
        std::u16string Last;  // the code given last
        size_t Prefix = 0;    // length of the part before the number
        // Counting goes on from a code ending in at most 18 plain digits; any other code is given
        // by the CAD manager every time.
        void Start(const QString& code)
        {
            Last.assign(QStringView(code).utf16(), size_t(code.size()));
            qsizetype start = code.size();
            while (start > 0 && code[start - 1] >= u'0' && code[start - 1] <= u'9')
                --start;
            const qsizetype digits = code.size() - start;
            if (digits == 0 || digits > 18 || (start > 0 && code[start - 1].isDigit()))
                return;
            Prefix = size_t(start);
            Counting = true;
        }
        // The number goes up by one in place and keeps its width unless it needs one more digit
        // ("A009" -> "A010", "99" -> "100").
        void Next()
        {
            size_t i = Last.size();
            while (i > Prefix && Last[i - 1] == u'9')
                Last[--i] = u'0';
            if (i > Prefix)
                ++Last[i - 1];
            else
                Last.insert(Last.begin() + std::ptrdiff_t(Prefix), u'1');
            Counted = true;
        }
    };

    // The command that copies a point, by the point's EUID.
    CCmdEntityPerformer* PointCopy(uint32_t euid)
    {
        const auto byEuid = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!m_PointCopiesSorted) {
            std::sort(m_PointCopies.begin(), m_PointCopies.end(), byEuid);
            m_PointCopiesSorted = true;
        }
        const std::pair<uint32_t, CCmdEntityPerformer*> key(euid, nullptr);
        auto it = std::lower_bound(m_PointCopies.begin(), m_PointCopies.end(), key, byEuid);
        return it != m_PointCopies.end() && it->first == euid ? it->second : nullptr;
    }

    CUCmd_Text_CreateEntity_Params TextRecord(CEntityText* t, CCmdEntityPerformer* parent, const QString& code,
                                              tagCOLORSTRUCT color, bool label)
    {
        CUCmd_Text_CreateEntity_Params r;
        r.ParentCommand = parent;
        r.CadManager = m_Mgr;
        r.Name = t->GetName();
        r.Code = label ? code : Code(t, ECodeKind::Text).toString();
        r.Text = t->GetUnparsedText();
        t->GetXYZ(r.X, r.Y, r.Z);
        r.Color = color;
        r.Escapement = t->GetEscapement();
        r.FontSize = t->GetFontSize();
        r.Alignment = t->GetTextAlign();
        r.TextFlags = t->GetTextFlags();
        r.Font = EuidOrZero(t->GetFont());
        r.Layer = EuidOrZero(t->GetLayer());
        r.Select = true;
        r.UserValue = m_Doc->GetCreationTag();
        return r;
    }

    CDocument* m_Doc;
    CCadManager* m_Mgr;
    const SCopySelOptions& m_Opt;
    TCommandPerformerGroup* m_Group;
    // Point copies are looked up only by polylines that follow them: a list, sorted at the first
    // look-up, costs the copy of a big survey far less than a map filled point by point.
    std::vector<std::pair<uint32_t, CCmdEntityPerformer*>> m_PointCopies;
    bool m_PointCopiesSorted = true;
    bool m_KeepPointCopies = false;
    std::array<TCodeRun, 16> m_Runs;
    std::u16string m_Kept;
};
} // namespace

void CDocument::CopySelectionToDrawing(TCommandPerformerGroup* group, const SCopySelOptions& options)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !group)
        return;
    auto outer = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, QString());
    auto inner = std::make_unique<TCommandPerformerGroup>(cpfDefault, QString());
    {
        TUpdateLock lock(m);
        std::array<QString, kSavedCodes.size()> saved;
        for (size_t i = 0; i < kSavedCodes.size(); ++i)
            saved[i] = m->GetLastCode(kSavedCodes[i]);
        TCopier copier(this, m, options, inner.get());
        if (options.Points) {
            for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e;
                 e = m->NextSelectEntityObjByType(e, EWalkClass::Point))
                copier.Point(static_cast<CEntityPoint*>(e));
        }
        // The other kinds in a second walk, skipped when none is selected: a survey's copy is
        // points alone, and a walk over them all again would only look at each and pass on.
        const bool others = m->GetSelCountByType(ECadObjType::PLine) || m->GetSelCountByType(ECadObjType::Text) ||
                            m->GetSelCountByType(ECadObjType::Arc) || m->GetSelCountByType(ECadObjType::Image);
        for (CCadEntity* e = others ? m->FirstSelectEntityObj() : nullptr; e; e = m->NextSelectEntityObj(e)) {
            switch (e->GetObjectID()) {
            case ECadObjType::PLine:
                if (options.PLines)
                    copier.PLine(static_cast<CEntityPLine*>(e));
                break;
            case ECadObjType::Text:
                if (options.Texts && !static_cast<CEntityText*>(e)->GetParent())
                    copier.Text(static_cast<CEntityText*>(e));
                break;
            case ECadObjType::Arc:
                if (options.Arcs)
                    copier.Arc(static_cast<CEntityArc*>(e));
                break;
            case ECadObjType::Image:
                if (options.Images)
                    CopyImage(inner.get(), e, options, copier.Code(e, ECodeKind::Image).toString());
                break;
            default:
                break;
            }
        }
        copier.FlushCodes();
        UnselectAll();
        outer->Add(inner.release());
        group->Add(outer.release());
        if (options.KeepCodes) {
            for (size_t i = 0; i < kSavedCodes.size(); ++i)
                m->SetLastCode(kSavedCodes[i], saved[i]);
        }
    }
    m->DoRepaint();
    m->DoRemakeDispList();
    m->DoRemakeDispListSel();
    m->TestAndRepaint();
}

void CDocument::CopySelectionInPlace(TCommandPerformerGroup* group)
{
    CopySelectionToDrawing(group, SCopySelOptions{});
}

void CDocument::SelectMarkedCopies()
{
    CCadManager* m = GetCadManager();
    if (!m)
        return;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetTag() == -1) {
            e->SetTag(0);
            e->SetSelected(true, false);
        }
    }
}

namespace {
// What a line or an arc looks like: name, symbols, layer, thicknesses, sizes and colour.
template <class TParams, class TEntity> void LookLike(TParams& r, const TEntity* e)
{
    r.Name = e->GetName();
    r.PenSymbol = EuidOrZero(e->GetPenSymbol());
    r.BrushSymbol = EuidOrZero(e->GetBrushSymbol());
    r.Layer = EuidOrZero(e->GetLayer());
    r.PenThick = e->GetPenThick();
    r.BrushThick = e->GetBrushThick();
    r.PenSymbolSize = e->GetPenSymbolSize();
    r.BrushSymbolSize = e->GetBrushSymbolSize();
    r.Color = e->GetColor();
}
} // namespace

void TakePLineLook(CUCmd_PLine_CreateEntity_Params& r, const CEntityPLine* p)
{
    LookLike(r, p);
    r.SmoothLevel = p->GetSmoothLevel();
    r.VertexDrawFlags = p->GetVertexDrawFlags();
    r.VertexDrawSize = p->GetVertexDrawSize();
    for (int i = 0; i < 4; ++i)
        r.Flags[i] = (p->GetTinFlags() >> i) & 1;
}

CUCmd_PLine_CreateEntity_Params PLineCreateParamsLike(CCadManager* m, const CEntityPLine* p)
{
    CUCmd_PLine_CreateEntity_Params r;
    r.CadManager = m;
    TakePLineLook(r, p);
    r.Closed = p->IsClosed();
    r.Select = true;
    return r;
}

CUCmd_Arc_CreateEntity_Params ArcCreateParamsLike(CCadManager* m, const CEntityArc* a)
{
    CUCmd_Arc_CreateEntity_Params r;
    r.CadManager = m;
    LookLike(r, a);
    a->GetVertex_1(r.Vertex1);
    a->GetVertex_2(r.Vertex2);
    a->GetVertex_3(r.Vertex3);
    r.Mode = int32_t(a->GetArcMode());
    r.Circle = a->IsCircle();
    r.Radius = a->GetRay();
    r.StartAngle = a->GetAlfa();
    r.EndAngle = a->GetBeta();
    r.Invert = a->GetInvert();
    r.Select = true;
    return r;
}
