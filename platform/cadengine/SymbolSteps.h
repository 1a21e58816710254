#pragma once
// A point symbol's drawing as steps in a square of side 2 around the point (-1 to 1 on both
// axes, Y up): lines, arcs, outlines and filled polygons. The symbol keeps it as text in its
// drawing definition, one step a line (or separated by ';'):
//   GSYM 1                 the first step: the format and its version
//   L x1 y1 x2 y2          a line
//   A cx cy r a0 a1        an arc, counterclockwise from a0 to a1 degrees (0 360: a circle)
//   P x1 y1 x2 y2 x3 y3... a closed outline of three or more corners
//   F x1 y1 x2 y2 x3 y3... a filled polygon of three or more corners
// Coordinates may reach 4 (a symbol drawn beyond its square); anything else - an unknown step,
// a wrong count of numbers, a value that is not finite or out of range - makes the definition
// bad, and a bad or empty one draws the default cross.

#include <QByteArray>
#include <QLineF>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <vector>

class CPointSymbol;

class CSymbolSteps {
public:
    struct SStep {
        char Kind = 'L'; // L, A, P or F
        std::vector<double> Values;
    };
    static constexpr double MaxCoordinate = 4.0;
    static constexpr int MaxSteps = 4096;

    // False (with what is wrong, and `out` emptied) for a bad definition.
    static bool Parse(const QByteArray& definition, CSymbolSteps& out, QString* error = nullptr);
    QByteArray Format() const;
    // The default symbol: a cross through the whole square.
    static const CSymbolSteps& Cross();
    // The steps a symbol draws: its own when its definition is good, else the cross. Parsed once
    // for each definition.
    static const CSymbolSteps& Of(const CPointSymbol* symbol);

    void AddLine(double x1, double y1, double x2, double y2) { m_Steps.push_back({'L', {x1, y1, x2, y2}}); }
    void AddArc(double cx, double cy, double r, double a0, double a1) { m_Steps.push_back({'A', {cx, cy, r, a0, a1}}); }
    void AddPolygon(const std::vector<double>& xy, bool filled) { m_Steps.push_back({filled ? 'F' : 'P', xy}); }
    const std::vector<SStep>& Steps() const { return m_Steps; }
    bool IsEmpty() const { return m_Steps.empty(); }

    // In pixels around `c`, `half` pixels to the square's edge (Y down on screen): lines, arcs as
    // chords and outlines go to `lines`, filled polygons to `fills`.
    void Append(QVector<QLineF>& lines, QVector<QPolygonF>* fills, QPointF c, double half) const;

private:
    std::vector<SStep> m_Steps;
};
