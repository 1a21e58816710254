/*
 * Turns the text definition of a point symbol into drawing steps, writes steps back as text, and
 * renders them as lines and filled polygons. Of parses a symbol's definition when first asked and
 * caches the outcome, with a plain cross as the fallback; Append then scales the steps to the
 * place and size drawn. Append indexes the values unchecked and relies on the counts Parse has
 * enforced.
 */
#include "platform/cadengine/SymbolSteps.h"

#include "platform/cadengine/PointSymbol.h"

#include <mutex>
#include <QList>

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {
// Empties out, so that a failed parse never leaves the steps read before the error.
bool Fail(QString* error, const QString& text, CSymbolSteps& out)
{
    if (error)
        *error = text;
    out = CSymbolSteps();
    return false;
}

// Chords of an arc: enough that no chord strays a tenth of a pixel at the size drawn.
int ChordCount(double radiusPx, double sweepRad)
{
    // An arc this small gets one chord per quarter turn, so a full circle becomes a square.
    if (radiusPx <= 0.5)
        return std::max(1, int(std::ceil(std::fabs(sweepRad) / (std::numbers::pi / 2))));
    // The angle at which a chord's middle lies 0.1 pixel inside the arc. At radius 10 it is 2 *
    // acos(0.99), about 0.283, so a full circle takes 23 chords.
    const double step = 2 * std::acos(std::max(0.0, 1 - 0.1 / radiusPx));
    // The floor of 1e-3 keeps the divisor from reaching zero at huge radii. For a full circle the
    // cap of 256 takes over above a radius of about 1300 pixels, and the deviation then grows.
    return std::clamp(int(std::ceil(std::fabs(sweepRad) / std::max(step, 1e-3))), 1, 256);
}
} // namespace

// The first line that is not blank must be the header; each later one is a kind letter and its
// numbers, and a semicolon ends a line too. The result is all or nothing. A header alone succeeds
// with no steps.
bool CSymbolSteps::Parse(const QByteArray& definition, CSymbolSteps& out, QString* error)
{
    out = CSymbolSteps();
    QByteArray text = definition;
    text.replace(';', '\n');
    const QList<QByteArray> lines = text.split('\n');
    bool header = false;
    int lineNo = 0;
    for (const QByteArray& raw : lines) {
        // Counts blank lines and the header as well, so the number in a message is the line of the
        // text, not the index of the step.
        ++lineNo;
        // Strips carriage returns and joins runs of blanks, so that splitting at single spaces
        // yields no empty words.
        const QByteArray line = raw.simplified();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (!header) {
            if (words.size() != 2 || words[0] != "GSYM" || words[1] != "1")
                return Fail(error, QStringLiteral("not a symbol in steps (GSYM 1)"), out);
            header = true;
            continue;
        }
        if (words[0].size() != 1)
            return Fail(error, QStringLiteral("step %1: unknown kind").arg(lineNo), out);
        SStep step;
        step.Kind = words[0][0];
        for (qsizetype i = 1; i < words.size(); ++i) {
            bool ok = false;
            const double v = words[i].toDouble(&ok);
            if (!ok || !std::isfinite(v))
                return Fail(error, QStringLiteral("step %1: not a number").arg(lineNo), out);
            step.Values.push_back(v);
        }
        const size_t n = step.Values.size();
        bool shape = false;
        // L takes two points; A takes a centre, a positive radius and the start and end angles in
        // degrees; P and F take at least three points as x, y pairs.
        switch (step.Kind) {
        case 'L':
            shape = n == 4;
            break;
        case 'A':
            shape = n == 5 && step.Values[2] > 0;
            break;
        case 'P':
        case 'F':
            shape = n >= 6 && n % 2 == 0;
            break;
        default:
            return Fail(error, QStringLiteral("step %1: unknown kind").arg(lineNo), out);
        }
        if (!shape)
            return Fail(error, QStringLiteral("step %1: wrong count of values").arg(lineNo), out);
        for (size_t i = 0; i < n; ++i) {
            // An arc's radius, at index 2, is bound by the coordinate limit; only the values after
            // it are angles.
            const bool angle = step.Kind == 'A' && i >= 3;
            if (!angle && std::fabs(step.Values[i]) > MaxCoordinate)
                return Fail(error, QStringLiteral("step %1: beyond the symbol's reach").arg(lineNo), out);
            if (angle && std::fabs(step.Values[i]) > 720)
                return Fail(error, QStringLiteral("step %1: angle out of range").arg(lineNo), out);
        }
        if (int(out.m_Steps.size()) >= MaxSteps)
            return Fail(error, QStringLiteral("too many steps"), out);
        out.m_Steps.push_back(std::move(step));
    }
    if (!header)
        return Fail(error, QStringLiteral("empty definition"), out);
    return true;
}

// Writes the form Parse reads, one step per line; the first step of Cross becomes "L -1 0 1 0".
// Numbers keep 15 significant digits.
QByteArray CSymbolSteps::Format() const
{
    QByteArray out = "GSYM 1\n";
    for (const SStep& s : m_Steps) {
        out += s.Kind;
        for (double v : s.Values)
            out += ' ' + QByteArray::number(v, 'g', 15);
        out += '\n';
    }
    return out;
}

const CSymbolSteps& CSymbolSteps::Cross()
{
    // Built on the first call; the language makes this initialisation safe between threads.
    static const CSymbolSteps cross = [] {
        CSymbolSteps s;
        s.AddLine(-1, 0, 1, 0);
        s.AddLine(0, -1, 0, 1);
        return s;
    }();
    return cross;
}

const CSymbolSteps& CSymbolSteps::Of(const CPointSymbol* symbol)
{
    if (!symbol || symbol->GetDefinition().isEmpty())
        return Cross();
    // Keyed by the symbol; the definition kept beside its steps tells whether they still hold
    // (a copy shares the bytes until the symbol is given another definition). Views drawing in
    // bands ask from several threads at once; a symbol's entry is only rewritten when its
    // definition changed, which happens on the GUI thread between draws.
    struct SEntry {
        QByteArray Definition;
        CSymbolSteps Steps;
        bool Good = false;
    };
    static std::unordered_map<const CPointSymbol*, SEntry> cache;
    static std::mutex lock;
    const QByteArray& def = symbol->GetDefinition();
    std::lock_guard<std::mutex> guard(lock);
    // References to map entries survive later insertions, so the steps returned can be used after
    // the lock is released. A new symbol at an old address is caught by the definition test below.
    SEntry& e = cache[symbol];
    // A null definition marks an entry just created, as def is not empty here. The sharing test
    // spares comparing the bytes in the usual case.
    if (e.Definition.isNull() || (!e.Definition.isSharedWith(def) && e.Definition != def)) {
        e.Definition = def;
        // A failed or empty parse is remembered as well, so a bad definition is not parsed again
        // at every draw.
        e.Good = Parse(def, e.Steps) && !e.Steps.IsEmpty();
    }
    return e.Good ? e.Steps : Cross();
}

void CSymbolSteps::Append(QVector<QLineF>& lines, QVector<QPolygonF>* fills, QPointF c, double half) const
{
    // Symbol coordinates have Y upward and the drawing has it downward, hence the minus. With
    // centre (100, 100) and half 5, the point (1, 1) lands at (105, 95).
    auto at = [&](double x, double y) { return QPointF(c.x() + x * half, c.y() - y * half); };
    for (const SStep& s : m_Steps) {
        const std::vector<double>& v = s.Values;
        switch (s.Kind) {
        case 'L':
            lines.append(QLineF(at(v[0], v[1]), at(v[2], v[3])));
            break;
        case 'A': {
            const double a0 = v[3] * std::numbers::pi / 180, a1 = v[4] * std::numbers::pi / 180;
            double sweep = a1 - a0;
            // An end angle not beyond the start gains a full turn: 270 to 90 gives -180 + 360 =
            // 180 degrees, and equal angles give a whole circle.
            if (sweep <= 0)
                sweep += 2 * std::numbers::pi;
            const int n = ChordCount(v[2] * half, sweep);
            QPointF prev = at(v[0] + v[2] * std::cos(a0), v[1] + v[2] * std::sin(a0));
            for (int k = 1; k <= n; ++k) {
                const double a = a0 + sweep * k / n;
                const QPointF p = at(v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a));
                lines.append(QLineF(prev, p));
                prev = p;
            }
            break;
        }
        case 'P':
        case 'F': {
            QPolygonF poly;
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                poly.append(at(v[i], v[i + 1]));
            // Without a fills list, a filled polygon is drawn as its outline.
            if (s.Kind == 'F' && fills) {
                fills->append(poly);
            } else {
                // The modulo joins the last point to the first and so closes the outline.
                for (qsizetype i = 0; i < poly.size(); ++i)
                    lines.append(QLineF(poly[i], poly[(i + 1) % poly.size()]));
            }
            break;
        }
        default:
            break;
        }
    }
}
