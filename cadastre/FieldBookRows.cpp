// The map extract and the proposal as rows of the field book (blocks 11 and 12): points, text
// points, orientation pairs, lines and parcel outlines, each field followed by "|".
//
// Parcels go out largest first, each as a block: the parcels inside it (by their inner point),
// written as parts of it, then the parcel itself with what remains of its area. The parcels are
// sorted once by area and indexed by their inner points and their boxes, so finding the parcels
// inside one, or the parcels around a building, costs a look-up in an R-tree, not a scan of the
// whole map; the order of the rows is the one the plain scans give.

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumTextOf.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BPointEntry = std::pair<BPoint, size_t>; // index into the parcels, largest first
using BBoxEntry = std::pair<BBox, size_t>;

constexpr int32_t kMapExtractBlock = 11;
constexpr int32_t kProposalBlock = 12;
// Areas closer than this count as equal, so two outlines of the same parcel don't count as one
// inside the other.
constexpr double kAreaTol = 0.01;
constexpr int kMsgProvisionalCodes = 1316;
constexpr int kMsgBadRowText = 33020;
constexpr char16_t kHeaderRow[] = u"0|AUTOALLESTITO|0|0|0|0|0|0|0|0|";

bool IsPLine(const CCadEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::PLine;
}

uint32_t PenEUID(const CCadEntity* e)
{
    const CPenSymbol* pen = e->GetPenSymbol();
    // 0 stands for no pen; such an outline is taken neither as a parcel nor as a line.
    return pen ? pen->GetEUID() : 0;
}

// A vertex of a polyline of the drawing refers to the point.
bool IsVertexOfLineIn(const CEntityPoint* point, const CDrawing* drawing)
{
    for (const CCadVertex* v = point->GetFirstVertex(); v; v = v->NextLinked)
        if (IsPLine(v->Owner) && v->Owner->GetDrawing() == drawing)
            return true;
    return false;
}

bool BreaksRow(QStringView text)
{
    // These characters end a field or a row, and the writer has no way to escape them, so a text
    // with one of them is reported.
    for (QChar c : text)
        if (c == u'|' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

// A parcel taking part in the blocks: its outline, inner point and area, and its two marks.
struct SParcel {
    CEntityPLine* Line = nullptr;
    QStringView Code; // the outline's own, which the writer leaves as it is
    double Area = 0;
    T_POINT2D Inner{};
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    // Filled by Ring() at the first inside test, so outlines that are never tested cost nothing.
    std::vector<T_POINT2D> Ring;
    // Cleared once the parcel has been counted inside a building; from then on it is neither
    // deducted from a parcel around it nor taken as one that holds a building.
    bool Selected = true;
    // Cleared when the parcel has its block or is written as a part of another, so that the main
    // loop passes over it.
    bool Waiting = true;
};

// Writes the rows one after another into one text, each ended by a zero, fields and numbers
// appended in place: a block of a hundred thousand rows grows one buffer instead of making a
// string per field and per row.
class CRowWriter {
public:
    CRowWriter(CCadManager* m, CDrawing* target, CDrawing* extract, bool mapExtract, std::u16string& text,
               std::vector<size_t>& starts)
        : m_Mgr(m), m_Target(target), m_Extract(extract), m_MapExtract(mapExtract), m_Text(text), m_Starts(starts),
          m_NumberForm(NumRealTextFormOf(NUM_KIND_PLAIN, false)), m_BuildingKey(BuildingFlagKey(m))
    {
    }

    void Run(const QStringList& orientationRows)
    {
        Begin();
        Put(m_MapExtract ? u"6|ESTRATTO DI MAPPA|" : u"6|ESTRATTO DI MAPPA AGGIORNATO|");
        End();
        std::vector<CEntityPoint*> targetPoints, extractPoints;
        // One walk sorts the entities into lists, because the rows come in groups while the
        // drawing mixes the kinds. Within a group the drawing's order is kept.
        std::vector<CEntityPLine*> extractLines, targetLines;
        size_t targetVertices = 0, parcels = 0;
        for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = m_Mgr->NextEntityObj(e)) {
            if (e->GetObjectID() == ECadObjType::Point) {
                auto* p = static_cast<CEntityPoint*>(e);
                if (e->GetDrawing() == m_Target)
                    targetPoints.push_back(p);
                // Not an else: for the map extract, target and extract are the same drawing, and a
                // point then belongs in both lists.
                if (m_Extract && e->GetDrawing() == m_Extract)
                    extractPoints.push_back(p);
            } else if (IsPLine(e)) {
                auto* p = static_cast<CEntityPLine*>(e);
                const uint32_t pen = PenEUID(e);
                if (e->GetDrawing() == m_Target) {
                    targetVertices += size_t(std::max(p->GetVertexCount(), 0));
                    parcels += pen == gcEUID_PEN_SOLID;
                }
                if (pen != 0 && pen != gcEUID_PEN_SOLID) {
                    if (m_Extract && e->GetDrawing() == m_Extract)
                        extractLines.push_back(p);
                    if (e->GetDrawing() == m_Target)
                        targetLines.push_back(p);
                }
            }
        }
        // Room for the usual rows up front: the text then grows without being copied over and
        // over, and pages it never writes are never touched.
        const size_t points = targetPoints.size() + extractPoints.size();
        // Estimates only: a wrong guess costs a reallocation, not a wrong row.
        m_Text.reserve(m_Text.size() + 48 * points + 16 * targetVertices + 64 * parcels);
        m_Starts.reserve(m_Starts.size() + points + targetVertices / 4 + 2 * parcels);
        m_Parcels.reserve(parcels);
        for (CEntityPoint* p : targetPoints)
            if (IsVertexOfLineIn(p, m_Target))
                PointRow(p);
        for (CEntityPoint* p : extractPoints)
            if (p->GetCodeView().contains(u'L') && IsVertexOfLineIn(p, m_Extract))
                PointRow(p);
        for (CEntityPoint* p : extractPoints)
            if (p->GetCodeView().contains(u'T'))
                TextPointRow(p);
        for (CEntityPoint* p : targetPoints)
            if (p->GetCodeView().contains(u"PF"))
                PointRow(p);
        // These rows bring their own separators, so they go in as they are and past Check, which
        // would report each "|".
        for (const QString& row : orientationRows) {
            Begin();
            Put(row);
            End();
        }
        // The last argument sets how green is written: R for lines of the extract, N for those of
        // the target.
        for (CEntityPLine* p : extractLines)
            PolylineRows(p, p->GetCodeView(), p->GetArea(), true, false);
        for (CEntityPLine* p : targetLines)
            PolylineRows(p, p->GetCodeView(), p->GetArea(), true, true);
        Parcels();
    }

    const QString& BadText() const { return m_BadText; }

private:
    void Check(QStringView text)
    {
        // Only the first bad text is kept. Emptiness can serve as the sign for none so far, since
        // an empty text breaks no row. Writing goes on; the caller decides what to do with the
        // rows.
        if (m_BadText.isEmpty() && BreaksRow(text))
            m_BadText = text.toString();
    }

    // An offset is kept, not a pointer, because the text may move in memory as it grows.
    void Begin() { m_Starts.push_back(m_Text.size()); }
    void End() { m_Text.push_back(u'\0'); }
    // The row begun last taken back.
    void Drop()
    {
        // Cuts the text at the start of the last row, so it may be used only while nothing after
        // that row is to be kept.
        m_Text.resize(m_Starts.back());
        m_Starts.pop_back();
    }
    void Put(QStringView text) { m_Text.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())); }
    void Put(const char16_t* text) { m_Text.append(text); }
    void Put(QChar c) { m_Text.push_back(c.unicode()); }
    void Field(QStringView text)
    {
        Put(text);
        m_Text.push_back(u'|');
    }
    void Number(double v)
    {
        NumRealTextAppend(m_NumberForm, v, m_Text);
        m_Text.push_back(u'|');
    }
    void Integer(qint64 v)
    {
        // The longest 64-bit number takes 20 characters with its sign, so 24 are enough and the
        // result needs no error test.
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        m_Text.append(static_cast<const char*>(digits), end);
        m_Text.push_back(u'|');
    }

    // "8|code|north|east|", the row left open for what a text point adds.
    void BeginPointRow(const CEntityPoint* p)
    {
        Begin();
        Put(u"8|");
        Field(p->GetCodeView());
        Number(p->GetY());
        Number(p->GetX());
    }

    void PointRow(const CEntityPoint* p)
    {
        Check(p->GetCodeView());
        BeginPointRow(p);
        End();
    }

    void TextPointRow(const CEntityPoint* p)
    {
        const CEntityText* label = p->GetFirstLabel();
        // The escapement is in tenths of a degree: 900 is 90 degrees, and 900 * pi / 1800 gives pi
        // / 2. A point without a label gets the angle 0.
        const double angle = label ? label->GetEscapement() * M_PI / 1800.0 : 0.0;
        const QString name = p->GetName();
        Check(p->GetCodeView());
        Check(name);
        BeginPointRow(p);
        Number(angle);
        Field(name);
        End();
    }

    void PolylineRows(CEntityPLine* line, QStringView code, double area, bool withoutParcelData, bool greenIsBlack)
    {
        const int n = line->GetVertexCount();
        if (n <= 0)
            return;
        // A member reused from outline to outline, so the buffer is not allocated for each one.
        // Its content holds only until the next call.
        m_Vertices.resize(size_t(n));
        // All vertices are read before the first character is written, so an outline with a vertex
        // lacking a point leaves no half-written row.
        for (int i = 0; i < n; ++i)
            if (!line->GetVertexByPosition(i, m_Vertices[size_t(i)]) || !m_Vertices[size_t(i)].pPoint)
                return;
        // Holds the string that `parent` then looks into, so it must outlive the rows below.
        // Without parcel data the parent is the row's own code.
        QString parentData;
        QStringView parent = code;
        if (!withoutParcelData && HasDatiParticellaCatasto(line)) {
            SDatiParticellaCatasto data;
            GetDatiParticellaCatasto(line, &data);
            parentData = data.COD_P_MADRE;
            parent = parentData;
        }
        Check(code);
        Check(parent);
        const uint32_t pen = PenEUID(line);
        const QChar type = pen == 202 ? u'T' : pen == 203 ? u'P' : u'C';
        // A closed outline names its first corner again at the end: four corners give 5, and the
        // index modulo n turns the last step back to vertex 0.
        const int count = n + (line->IsClosed() ? 1 : 0);
        // Code, parent and area are owed once per outline and go into its first row; the types T
        // and P never carry them.
        bool owed = type == u'C';
        QChar current;
        Begin();
        Put(u"7|");
        Integer(count);
        int inRow = 0;
        // Ends the row with the colour and type of its segments and at once opens a continuation,
        // whose count is 0 because the first row has already given the whole number.
        auto close = [&] {
            Put(current);
            Put(type);
            Put(u'|');
            if (owed) {
                Field(code);
                Field(parent);
                // Rounded to the nearest whole number, halves upwards: 249.5 is written as 250.
                Integer(qint64(std::floor(area + 0.5)));
                owed = false;
            }
            End();
            Begin();
            Put(u"7|0|");
            inRow = 0;
        };
        for (int walked = 0; walked < count; ++walked) {
            const SVertex& v = m_Vertices[size_t(walked % n)];
            QChar letter = ColorLetter(line, v.Color);
            if (letter == u'V')
                letter = greenIsBlack ? u'N' : u'R';
            // A vertex carries the colour of the segment that ends in it, so the first vertex's
            // colour belongs to the closing segment and can't break the row at the second. A
            // closed outline with the letters R N N R gives v0 v1 v2 with N, then v3 v0 with R.
            // The inRow test avoids an empty row just after a full one.
            if (letter != current && inRow >= 1 && walked >= 2)
                close();
            current = letter;
            const QStringView vertexCode = v.pPoint->GetCodeView();
            Check(vertexCode);
            Field(vertexCode);
            // At most ten vertices go into a row: a closed outline of 12 corners in one colour, 13
            // with the repeated one, gives rows of 10 and 3.
            if (++inRow == 10)
                close();
        }
        // Nothing is left when the last vertex filled a row of ten; that row was closed inside the
        // loop.
        if (inRow > 0)
            close();
        Drop(); // the row the last close began, still without a vertex
    }

    // ---- parcel blocks ----
    void Parcels()
    {
        for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = m_Mgr->NextEntityObj(e)) {
            if (!IsPLine(e) || e->GetDrawing() != m_Target || PenEUID(e) != gcEUID_PEN_SOLID)
                continue;
            auto* p = static_cast<CEntityPLine*>(e);
            if (!p->IsClosed())
                continue;
            const double area = p->GetArea();
            // Written as a negation so that an area that is not a number is left out along with
            // zero and negative ones.
            if (!(area > 0))
                continue;
            SParcel s;
            s.Line = p;
            s.Code = p->GetCodeView();
            s.Area = area;
            if (!p->GetInnerPoint(s.Inner.X, s.Inner.Y))
                s.Inner = {UNDEFINED_REAL, UNDEFINED_REAL};
            p->GetExtents(s.MinX, s.MinY, s.MaxX, s.MaxY);
            m_Parcels.push_back(std::move(s));
        }
        // Largest first; of equal areas the first in the drawing.
        std::stable_sort(m_Parcels.begin(), m_Parcels.end(),
                         [](const SParcel& a, const SParcel& b) { return a.Area > b.Area; });
        // The indexes store positions in m_Parcels, so from here on the vector must be neither
        // reordered nor shortened. The references held during the recursion also need it not to
        // grow.
        std::vector<BPointEntry> inner;
        std::vector<BBoxEntry> boxes;
        for (size_t i = 0; i < m_Parcels.size(); ++i) {
            const SParcel& p = m_Parcels[i];
            if (std::isfinite(p.Inner.X) && std::isfinite(p.Inner.Y))
                inner.emplace_back(BPoint(p.Inner.X, p.Inner.Y), i);
            if (std::isfinite(p.MinX) && std::isfinite(p.MinY) && std::isfinite(p.MaxX) && std::isfinite(p.MaxY))
                boxes.emplace_back(BBox(BPoint(p.MinX, p.MinY), BPoint(p.MaxX, p.MaxY)), i);
        }
        m_ByInner = decltype(m_ByInner)(inner.begin(), inner.end());
        m_ByBox = decltype(m_ByBox)(boxes.begin(), boxes.end());
        for (size_t i = 0; i < m_Parcels.size(); ++i) {
            SParcel& p = m_Parcels[i];
            // Tested at each turn and not filtered beforehand, since the block of a larger parcel
            // clears the mark of the smaller ones it takes in.
            if (!p.Waiting)
                continue;
            ParcelBlock(p.Code, i);
            // A building standing on no other parcel gets a second block. It starts again from the
            // full area, and the parcels taken by the first block no longer wait: a building of
            // 300 with a parcel of 50 inside is written with 250, then under the code with "+"
            // with 300.
            if (IsTopLevelBuilding(i))
                ParcelBlock(Suffixed(p.Code, u"+"), i);
        }
    }

    const std::vector<T_POINT2D>& Ring(SParcel& p)
    {
        if (p.Ring.empty()) {
            const int n = p.Line->GetVertexCount();
            p.Ring.reserve(size_t(n));
            for (int i = 0; i < n; ++i) {
                SVertex v;
                p.Line->GetVertexByPosition(i, v);
                p.Ring.push_back({v.X, v.Y});
            }
        }
        return p.Ring;
    }

    bool InnerInside(const SParcel& inner, SParcel& outer)
    {
        const T_POINT2D& q = inner.Inner;
        // The box test is cheap and spares most parcels the ring. Its negated form also refuses
        // coordinates that are not numbers.
        if (!(q.X >= outer.MinX && q.X <= outer.MaxX && q.Y >= outer.MinY && q.Y <= outer.MaxY))
            return false;
        const auto& ring = Ring(outer);
        return lcInPolyL(q, ring.data(), int(ring.size()), true);
    }

    // The parcels whose inner point lies inside `outer`, in their order (largest first).
    std::vector<size_t> Inside(size_t outer)
    {
        SParcel& o = m_Parcels[outer];
        std::vector<size_t> out;
        if (!(std::isfinite(o.MinX) && std::isfinite(o.MinY) && std::isfinite(o.MaxX) && std::isfinite(o.MaxY)))
            return out;
        // The box only narrows the choice, border included; InnerInside then tests the outline
        // itself. `outer` is left out by position, as its own inner point lies inside it.
        m_ByInner.query(bgi::covered_by(BBox(BPoint(o.MinX, o.MinY), BPoint(o.MaxX, o.MaxY))),
                        boost::make_function_output_iterator([&](const BPointEntry& e) {
                            if (e.second != outer && InnerInside(m_Parcels[e.second], o))
                                out.push_back(e.second);
                        }));
        // The tree returns its hits in no fixed order. Positions follow area, so sorting them puts
        // the largest first again, as ParcelBlock needs.
        std::sort(out.begin(), out.end());
        return out;
    }

    bool IsBuilding(const SParcel& p) const { return IsBuildingParcel(p.Line, m_BuildingKey); }

    static QString Suffixed(QStringView code, const char16_t* suffix)
    {
        QString text = code.toString();
        text.append(QStringView(suffix));
        return text;
    }

    void Write(SParcel& p, QStringView code, double area, bool withoutParcelData)
    {
        PolylineRows(p.Line, code, area, withoutParcelData, true);
    }

    void ParcelBlock(QStringView code, size_t x)
    {
        SParcel& X = m_Parcels[x];
        double remaining = X.Area;
        // Cleared before anything is written, so the main loop does not start this parcel's block
        // anew.
        X.Waiting = false;
        // The list holds parcels at every depth. As the larger come first, a nested block takes
        // what lies in its parcel before this loop gets there. X of 1000 holds A of 600, which
        // holds B of 100, all with different codes: A's block takes B and ends with 500, B is
        // passed over here, and X ends with 400.
        for (size_t l : Inside(x)) {
            SParcel& L = m_Parcels[l];
            if (!L.Selected || !L.Waiting || !(L.Area < remaining - kAreaTol))
                continue;
            L.Waiting = false;
            const bool sameCode = L.Code.compare(code, Qt::CaseInsensitive) == 0;
            if (IsBuilding(L)) {
                // The call also writes the rows of the parcels inside the building, so these stand
                // before the building's own rows. Moving it would change the order of the rows.
                const double net = L.Area - BuildingInnerParcels(l);
                // A building under the parcel's own code is part of it: it gets one row with "+"
                // and is not deducted. A parcel of 500 with such a building of 80 still ends with
                // 500.
                if (sameCode) {
                    Write(L, Suffixed(code, u"+"), net, m_MapExtract);
                } else {
                    // Under a code of its own, the building is first written as a part with its
                    // full area and deducted, then written twice for itself with the net area.
                    Write(L, Suffixed(code, u"-+"), L.Area, m_MapExtract);
                    remaining -= L.Area;
                    Write(L, Suffixed(L.Code, u"+"), net, m_MapExtract);
                    Write(L, L.Code, net, m_MapExtract);
                }
            } else {
                Write(L, Suffixed(code, u"-+"), L.Area, m_MapExtract);
                remaining -= L.Area;
                // A part with the same code is deducted but opens no block, as this block already
                // ends with that code.
                if (!sameCode)
                    ParcelBlock(L.Code, l);
            }
        }
        // Last, because only now is everything inside deducted from the area.
        Write(X, code, remaining, m_MapExtract);
    }

    double BuildingInnerParcels(size_t b)
    {
        SParcel& B = m_Parcels[b];
        double sum = 0;
        for (size_t l : Inside(b)) {
            SParcel& L = m_Parcels[l];
            if (!L.Selected || !(L.Area < B.Area - kAreaTol))
                continue;
            // Each inner parcel is written with both signs against the building's code, and once
            // more under its own code if that differs. A building of 300 with a parcel of 40
            // inside returns 40, so the caller writes a net area of 260.
            Write(L, Suffixed(B.Code, u"+-"), L.Area, true);
            Write(L, Suffixed(B.Code, u"-+"), L.Area, true);
            if (L.Code.compare(B.Code, Qt::CaseInsensitive) != 0)
                Write(L, L.Code, L.Area, true);
            L.Selected = false;
            sum += L.Area;
        }
        return sum;
    }

    bool IsTopLevelBuilding(size_t x)
    {
        SParcel& X = m_Parcels[x];
        if (!IsBuilding(X))
            return false;
        // Only a parcel whose box holds the building's inner point can hold the building.
        if (!std::isfinite(X.Inner.X) || !std::isfinite(X.Inner.Y))
            return true;
        bool inside = false;
        m_ByBox.query(bgi::intersects(BPoint(X.Inner.X, X.Inner.Y)),
                      boost::make_function_output_iterator([&](const BBoxEntry& e) {
                          SParcel& o = m_Parcels[e.second];
                          // The query can't be stopped from within, so once a holder is found
                          // `inside` skips the outline test for the remaining hits. The holder
                          // must be larger by more than the tolerance; a second outline of the
                          // same building does not count.
                          if (!inside && e.second != x && o.Selected && o.Area > X.Area + kAreaTol)
                              inside = InnerInside(X, o);
                      }));
        return !inside;
    }

    CCadManager* m_Mgr;
    CDrawing* m_Target;
    CDrawing* m_Extract;
    bool m_MapExtract;
    // Text and starts belong to the caller and outlast the writer; the starts are offsets into
    // this very text.
    std::u16string& m_Text;
    std::vector<size_t>& m_Starts;
    const SNumRealTextForm m_NumberForm;
    const CAuxDataKey* m_BuildingKey;
    std::vector<SVertex> m_Vertices; // the outline being written
    QString m_BadText;
    std::vector<SParcel> m_Parcels;
    bgi::rtree<BPointEntry, bgi::quadratic<16>> m_ByInner;
    bgi::rtree<BBoxEntry, bgi::quadratic<16>> m_ByBox;
};

} // namespace

CCatastoObject::SRowText CCatastoObject::MakeRowText(bool mapExtract, QString* header, QString* badText)
{
    // Emptied before the first return, so a caller never reads a value left from an earlier run.
    if (header)
        header->clear();
    if (badText)
        badText->clear();
    SRowText rows;
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    CDrawing* target = GetDrawing(mapExtract ? kDrawingEstratto : kDrawingProposta);
    if (!m || !target)
        return rows;
    if (header && mapExtract)
        *header = QString::fromUtf16(kHeaderRow);
    // The extract is passed for the proposal too, since its L and T points and its lines that are
    // not solid go into both blocks.
    CRowWriter writer(m, target, GetDrawing(kDrawingEstratto), mapExtract, rows.Text, rows.Starts);
    writer.Run(m_OrientationRows);
    if (badText)
        *badText = writer.BadText();
    return rows;
}

QStringList CCatastoObject::MakeFieldBookRows(bool mapExtract, QString* header, QString* badText)
{
    const SRowText rows = MakeRowText(mapExtract, header, badText);
    QStringList out;
    out.reserve(qsizetype(rows.Starts.size()));
    for (size_t i = 0; i < rows.Starts.size(); ++i) {
        // A row ends where the next begins, the last one at the end of the text; one less leaves
        // out the closing zero. Starts 0 and 5 give the first row 4 characters.
        const size_t end = i + 1 < rows.Starts.size() ? rows.Starts[i + 1] : rows.Text.size();
        out.append(QString::fromUtf16(rows.Text.data() + rows.Starts[i], qsizetype(end - 1 - rows.Starts[i])));
    }
    return out;
}

void CCatastoObject::WriteFieldBookRows(void* owner, bool mapExtract)
{
    QString header;
    // The bad text is not asked for here: this way writes the rows without the check that
    // ConfirmRows makes.
    const SRowText rows = MakeRowText(mapExtract, &header, nullptr);
    WriteRowsToBook(owner, mapExtract, header, rows);
}

void CCatastoObject::WriteRowsToBook(void* owner, bool mapExtract, const QString& header, const SRowText& rows)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    CDrawing* target = GetDrawing(mapExtract ? kDrawingEstratto : kDrawingProposta);
    if (!m || !target)
        return;
    ShowDrawing(target, true);
    TSmartRef<IFBProject> project = m_Document->GetFieldBookProject();
    TSmartRef<IFBDocument> book;
    if (!project || FAILED(project->GetDocument(0, book.Put())) || !book)
        return;
    const int32_t block = mapExtract ? kMapExtractBlock : kProposalBlock;
    if (mapExtract)
        book->SetHeaderRow(reinterpret_cast<const char16_t*>(header.utf16()));
    book->BeginChange();
    // The old rows go first, so the block is replaced and not added to. Both steps lie between
    // BeginChange and EndChange and form one change of the book.
    book->ClearSection(block);
    // Each row ends with its zero inside the text.
    for (size_t start : rows.Starts)
        book->AddSectionRow(block, rows.Text.data() + start);
    // The title row is written even for an empty drawing; when it is alone, the block is emptied.
    if (book->GetSectionRowCount(block) <= 1)
        book->ClearSection(block);
    m_Document->UnselectAll();
    book->EndChange(owner);
}

bool CCatastoObject::ConfirmRows(QWidget* owner, bool mapExtract)
{
    QString header, bad;
    const SRowText rows = MakeRowText(mapExtract, &header, &bad);
    // Checked before the book is touched, so a refusal leaves the earlier rows in place. Otherwise
    // the very text that was checked is written, not a second build of it.
    if (!bad.isEmpty()) {
        brvMsgBox(owner, LoadLangMessage(HInstance, kMsgBadRowText, bad), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONERROR);
        return false;
    }
    WriteRowsToBook(owner, mapExtract, header, rows);
    return true;
}

bool CCatastoObject::ConfirmMapExtract(QWidget* owner)
{
    return ConfirmRows(owner, true);
}

bool CCatastoObject::ConfirmProposal(QWidget* owner)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return false;
    CDrawing* proposal = GetDrawing(kDrawingProposta);
    int provisional = 0;
    for (CCadEntity* e = m->FirstEntityObj(); e && proposal; e = m->NextEntityObj(e))
        if (IsPLine(e) && e->GetDrawing() == proposal && e->GetCode().contains(u'$'))
            ++provisional;
    if (provisional > 0) {
        brvMsgBox(owner, LoadLangMessage(HInstance, kMsgProvisionalCodes, provisional),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONERROR | MB_TOPMOST);
        return false;
    }
    return ConfirmRows(owner, false);
}
