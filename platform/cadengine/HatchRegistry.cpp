/*
 * Reads hatch pattern files into categories and patterns, and lays a pattern's line families over
 * an outline as segments and dots. HatchParseText turns text into patterns line by line;
 * CHatchRegistry runs it over its folders when built and then answers queries through handles it
 * checks against its own set. Render sizes up every family before it emits anything, so a pattern
 * that is too dense ends as a tint and not half drawn. The process-wide registry is built on first
 * request from folders 2 and 3 and dropped when either is set.
 */
#include "platform/cadengine/HatchRegistry.h"

#include "platform/core/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace {

constexpr double kMaxValue = 1e6;      // a pattern value beyond this is a typing error
constexpr size_t kMaxDashes = 64;      // per family
constexpr qint64 kMaxFileSize = 4 << 20; // pattern files are small; a huge one is not one
constexpr int kMaxNameLength = 127;
constexpr int kMaxDescriptionLength = 380;
constexpr double kPi = 3.14159265358979323846;

QString g_Folders[4];

bool IsSolidName(const QString& name)
{
    return name.compare(QLatin1String("SOLID"), Qt::CaseInsensitive) == 0;
}

bool ReadValue(const QString& text, double& out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out) && std::fabs(out) <= kMaxValue;
}

struct SPattern {
    SHatchPatternInfo Info;
    std::vector<SHatchLineFamily> Families;
    bool Solid = false;
};

class CHatchRegistry final : public IHatchRegistry {
public:
    explicit CHatchRegistry(const QStringList& folders)
    {
        for (const QString& folder : folders)
            ReadFolder(folder);
        // Problems are logged once all folders are read. An entry that the post turns down with a
        // non-zero result is freed here.
        for (const QString& p : m_Problems) {
            DbgLogEntryEx* e = DbgLogNewEntry(DBGLOG_WARNING, CLWideStr(QStringLiteral("Hatch patterns")), CLWideStr(p));
            if (BrvCoreKPostDebugLog(e) != 0)
                DbgLogFreeEntry(e);
        }
    }

    // The count starts at 1 for whoever created the registry. The Release that brings it to 0
    // deletes the object, which takes its patterns and their handles with it.
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        const uint32_t n = --m_Refs;
        if (n == 0)
            delete this;
        return n;
    }

    void EnumCategories(const std::function<bool(const SHatchCategoryInfo&)>& cb) const override
    {
        for (const SHatchCategoryInfo& c : m_Categories)
            if (!cb(c))
                return;
    }

    void EnumPatterns(int32_t categoryId,
                      const std::function<bool(const SHatchPatternInfo&, HHATCHPATTERN)>& cb) const override
    {
        // The callback stops the walk by returning false. Category ids start at 1, so 0 matches
        // nothing here, whereas GetFirstPattern takes 0 as any category.
        for (const auto& p : m_Patterns)
            if (p->Info.CategoryID == categoryId && !cb(p->Info, p.get()))
                return;
    }

    HHATCHPATTERN GetFirstPattern(int32_t categoryId) const override
    {
        for (const auto& p : m_Patterns)
            if (categoryId == 0 || p->Info.CategoryID == categoryId)
                return p.get();
        return nullptr;
    }

    HHATCHPATTERN FindPattern(const QString& name, SHatchPatternInfo* info) const override
    {
        for (const auto& p : m_Patterns)
            if (p->Info.Name.compare(name, Qt::CaseInsensitive) == 0) {
                if (info)
                    *info = p->Info;
                return p.get();
            }
        return nullptr;
    }

    bool GetPatternInfo(HHATCHPATTERN pattern, SHatchPatternInfo& info) const override
    {
        const SPattern* p = Known(pattern);
        if (!p)
            return false;
        info = p->Info;
        return true;
    }

    // Returns 0 on success and 1 for an unknown or solid pattern or an unusable scale. The
    // measures are the closest spacing, the shortest non-zero dash or gap, the longest dash round,
    // and the finest of spacing and dash. Spacing 4 with dashes 3, -1 at scale 2 gives 8, 2, 8 and
    // 2.
    int Measure(SHatchMeasure& m) const override
    {
        const SPattern* p = Known(m.Pattern);
        if (!p || p->Solid || !std::isfinite(m.Scale) || m.Scale <= 0)
            return 1;
        double spacing = HUGE_VAL, shortest = 0, period = 0;
        for (const SHatchLineFamily& f : p->Families) {
            spacing = std::min(spacing, std::fabs(f.Spacing));
            double round = 0;
            for (double d : f.Dashes) {
                round += std::fabs(d);
                // Dots have length 0 and are left out, or they would make the shortest dash 0;
                // here 0 means that none was found yet.
                if (d != 0 && (shortest == 0 || std::fabs(d) < shortest))
                    shortest = std::fabs(d);
            }
            period = std::max(period, round);
        }
        m.Measures[0] = spacing * m.Scale;
        m.Measures[1] = shortest * m.Scale;
        m.Measures[2] = period * m.Scale;
        m.Measures[3] = shortest > 0 ? std::min(spacing, shortest) * m.Scale : m.Measures[0];
        return 0;
    }

    int Render(const SHatchRenderRequest& r) const override;

    QStringList GetProblems() const override { return m_Problems; }

private:
    const SPattern* Known(HHATCHPATTERN h) const
    {
        // The handle is looked up by address before it is cast, so a value this registry never
        // gave out is refused without being dereferenced.
        return h && m_Handles.count(h) ? static_cast<const SPattern*>(h) : nullptr;
    }

    int32_t CategoryId(const QString& name)
    {
        for (const SHatchCategoryInfo& c : m_Categories)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return c.CategoryID;
        // The id is the position plus one, which keeps 0 free. Names match without regard to case,
        // so files that name the same category share one id.
        m_Categories.push_back({name, int32_t(m_Categories.size()) + 1});
        return m_Categories.back().CategoryID;
    }

    void ReadFolder(const QString& folder)
    {
        if (folder.isEmpty())
            return;
        QDir dir(folder);
        if (!dir.exists())
            return;
        QStringList files = dir.entryList({QStringLiteral("*.pat"), QStringLiteral("*.PAT")}, QDir::Files);
        files.removeDuplicates();
        // The order decides which pattern survives when two files define the same name, so it is
        // sorted and not left to the directory listing.
        std::sort(files.begin(), files.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& name : files)
            ReadFile(dir.filePath(name));
    }

    void ReadFile(const QString& path)
    {
        QFile f(path);
        const QString shown = QFileInfo(path).fileName();
        // The size is checked before the file is opened, so an oversized one is never read into
        // memory.
        if (f.size() > kMaxFileSize) {
            m_Problems << QStringLiteral("%1: too large to be a pattern file").arg(shown);
            return;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            m_Problems << QStringLiteral("%1: cannot be read").arg(shown);
            return;
        }
        QString category;
        std::vector<SHatchParsedPattern> parsed;
        HatchParseText(QString::fromUtf8(f.readAll()), shown, category, parsed, m_Problems);
        if (parsed.empty())
            return;
        // Without a category line the file's base name serves as the category.
        if (category.isEmpty())
            category = QFileInfo(path).completeBaseName();
        const int32_t id = CategoryId(category);
        for (SHatchParsedPattern& pp : parsed) {
            // FindPattern ignores case and sees the patterns added so far, so this catches repeats
            // within one file as well as across files and folders.
            if (FindPattern(pp.Name, nullptr)) {
                m_Problems << QStringLiteral("%1: pattern %2 is already known, the first one is kept").arg(shown, pp.Name);
                continue;
            }
            auto p = std::make_unique<SPattern>();
            p->Info.CategoryID = id;
            p->Info.Name = pp.Name;
            p->Info.Description = pp.Description;
            p->Solid = IsSolidName(pp.Name);
            p->Families = std::move(pp.Families);
            // The handle is the address of the heap object, which stays put when m_Patterns grows
            // and moves its unique_ptrs.
            m_Handles.insert(p.get());
            m_Patterns.push_back(std::move(p));
        }
    }

    std::atomic<uint32_t> m_Refs{1};
    std::vector<SHatchCategoryInfo> m_Categories;
    std::vector<std::unique_ptr<SPattern>> m_Patterns;
    std::unordered_set<const void*> m_Handles;
    QStringList m_Problems;
};

// One family laid over the outline: the lines' direction and step, and where each of them runs
// inside (odd-even) the outline.
struct SFamilyFrame {
    QPointF Base;       // a point of line 0
    QPointF Dir, Norm;  // unit vectors along and across the lines
    double Step = 0;    // distance across, line to line (> 0)
    double Slide = 0;   // shift along, line to line
    std::vector<double> Dashes; // scaled
    double Period = 0;  // scaled round of the dashes; 0 for a continuous line
    long long FirstLine = 0, LastLine = -1;
    double AlongMin = 0, AlongMax = 0;
};

} // namespace

int CHatchRegistry::Render(const SHatchRenderRequest& r) const
{
    const SPattern* p = Known(r.Pattern);
    if (!p)
        return kHatchUnknown;
    if (p->Solid)
        return kHatchSolid;
    if (!std::isfinite(r.Scale) || r.Scale <= 0 || !std::isfinite(r.Rotation) || !std::isfinite(r.Origin.x()) ||
        !std::isfinite(r.Origin.y()))
        return kHatchTint;
    // Works with Y pointing up so that angles run counter-clockwise. For a Y-down outline, origin
    // and vertices are flipped on the way in and the point lambda flips the results back.
    const double fy = r.YDown ? -1.0 : 1.0;
    const QPointF origin(r.Origin.x(), fy * r.Origin.y());
    std::vector<std::vector<QPointF>> rings;
    for (const QPolygonF& ring : r.Outline) {
        if (ring.size() < 3)
            continue;
        std::vector<QPointF> pts;
        pts.reserve(size_t(ring.size()));
        for (const QPointF& q : ring)
            if (std::isfinite(q.x()) && std::isfinite(q.y()))
                pts.emplace_back(q.x(), fy * q.y());
        // Vertices with non-finite coordinates are dropped, and a ring left with fewer than three
        // encloses nothing. Rings need no closing vertex: the edge loop joins the last to the
        // first.
        if (pts.size() >= 3)
            rings.push_back(std::move(pts));
    }
    if (rings.empty())
        return kHatchRendered;

    // First every family's frame and the work it takes: too dense or too much is a tint.
    std::vector<SFamilyFrame> frames;
    double estimate = 0;
    const double cr = std::cos(r.Rotation), sr = std::sin(r.Rotation);
    for (const SHatchLineFamily& f : p->Families) {
        SFamilyFrame fr;
        // The family's angle is in degrees, the request's rotation in radians.
        const double a = f.Angle * kPi / 180.0 + r.Rotation;
        fr.Dir = QPointF(std::cos(a), std::sin(a));
        fr.Norm = QPointF(-fr.Dir.y(), fr.Dir.x());
        const double bx = f.X * r.Scale, by = f.Y * r.Scale;
        // The family's base point is scaled and turned with the pattern about the origin, so the
        // families keep their places relative to each other.
        fr.Base = origin + QPointF(bx * cr - by * sr, bx * sr + by * cr);
        fr.Step = f.Spacing * r.Scale;
        fr.Slide = f.Shift * r.Scale;
        // Negating both step and slide describes the same set of lines numbered the other way, and
        // lets the code below rely on a positive step.
        if (fr.Step < 0) {
            fr.Step = -fr.Step;
            fr.Slide = -fr.Slide;
        }
        // Written as a negation so that a NaN step also ends here. One family that is too dense
        // turns the whole pattern into a tint.
        if (!(fr.Step > 0) || fr.Step < r.MinSpacing)
            return kHatchTint;
        for (double d : f.Dashes)
            fr.Period += std::fabs(d) * r.Scale;
        // Dashes finer than the spacing limit would read as a line: a line they are.
        if (fr.Period > 0 && fr.Period >= r.MinSpacing)
            for (double d : f.Dashes)
                fr.Dashes.push_back(d * r.Scale);
        else
            fr.Period = 0;
        double smin = HUGE_VAL, smax = -HUGE_VAL;
        fr.AlongMin = HUGE_VAL;
        fr.AlongMax = -HUGE_VAL;
        for (const auto& ring : rings)
            for (const QPointF& q : ring) {
                const QPointF v = q - fr.Base;
                const double s = QPointF::dotProduct(v, fr.Norm), t = QPointF::dotProduct(v, fr.Dir);
                smin = std::min(smin, s);
                smax = std::max(smax, s);
                fr.AlongMin = std::min(fr.AlongMin, t);
                fr.AlongMax = std::max(fr.AlongMax, t);
            }
        // Line k lies at k * Step across, so these are the first and last lines that can touch the
        // outline. An outline spanning -2.5 to 7.2 with step 2 gives lines -1 to 3, five in all.
        const double first = std::ceil(smin / fr.Step), last = std::floor(smax / fr.Step);
        // The bound keeps the casts to long long below in range, and line numbers of this size are
        // still exact as doubles.
        if (!std::isfinite(first) || !std::isfinite(last) || std::fabs(first) > 1e15 || std::fabs(last) > 1e15)
            return kHatchTint;
        const double lines = std::max(0.0, last - first + 1);
        // The 2 covers the partial rounds at both ends: 100 units along with a period of 10 and
        // two dashes counts as 24. Gaps are counted too. The outline's gaps and extra spans are
        // not considered, which is why the emitting loop has its own limit.
        const double perLine = fr.Period > 0
                                   ? ((fr.AlongMax - fr.AlongMin) / fr.Period + 2) * double(fr.Dashes.size())
                                   : 1.0;
        estimate += lines * perLine;
        if (!(estimate <= double(r.MaxPrimitives)))
            return kHatchTint;
        fr.FirstLine = (long long)first;
        fr.LastLine = (long long)last;
        frames.push_back(std::move(fr));
    }
    // Without a sink the call is a trial run that tells whether the pattern would be drawn or
    // tinted.
    if (!r.Sink)
        return kHatchRendered;

    std::vector<double> s, t, cuts;
    SHatchPrimitive prim;
    size_t emitted = 0;
    auto point = [&](const SFamilyFrame& fr, double along, double across) {
        const QPointF q = fr.Base + fr.Dir * along + fr.Norm * across;
        return QPointF(q.x(), fy * q.y());
    };
    for (const SFamilyFrame& fr : frames) {
        // The vertices' places across and along the family, once.
        s.clear();
        t.clear();
        for (const auto& ring : rings)
            for (const QPointF& q : ring) {
                const QPointF v = q - fr.Base;
                s.push_back(QPointF::dotProduct(v, fr.Norm));
                t.push_back(QPointF::dotProduct(v, fr.Dir));
            }
        for (long long k = fr.FirstLine; k <= fr.LastLine; ++k) {
            const double across = double(k) * fr.Step;
            cuts.clear();
            // s and t hold the vertices of all rings end to end; at is where the current ring
            // begins.
            size_t at = 0;
            for (const auto& ring : rings) {
                const size_t n = ring.size();
                for (size_t i = 0; i < n; ++i) {
                    const size_t j = (i + 1) % n;
                    const double a = s[at + i] - across, b = s[at + j] - across;
                    // A vertex exactly on the line counts as below it, so a crossing shared by two
                    // edges is counted once and an edge lying along the line not at all. The signs
                    // differ, so a - b is never 0: a = 3 and b = -1 cut at 0.75 of the edge.
                    if ((a > 0) != (b > 0))
                        cuts.push_back(t[at + i] + (t[at + j] - t[at + i]) * a / (a - b));
                }
                at += n;
            }
            std::sort(cuts.begin(), cuts.end());
            const double start = double(k) * fr.Slide; // where the line's dashes begin
            // Each closed ring crosses a line an even number of times, so sorted cuts pair up into
            // inside spans. A ring within another thereby becomes a hole.
            for (size_t c = 0; c + 1 < cuts.size(); c += 2) {
                const double t0 = cuts[c], t1 = cuts[c + 1];
                if (!(t1 > t0))
                    continue;
                if (fr.Period <= 0) {
                    prim.P1 = point(fr, t0, across);
                    prim.P2 = point(fr, t1, across);
                    prim.Flags = 0;
                    r.Sink(prim);
                    if (++emitted >= r.MaxPrimitives)
                        return kHatchRendered;
                    continue;
                }
                // Rounds counted from the line's start so that no sum drifts.
                const double firstRound = std::floor((t0 - start) / fr.Period);
                const double rounds = std::floor((t1 - start) / fr.Period) - firstRound + 1;
                for (double m = 0; m < rounds; ++m) {
                    double pos = start + (firstRound + m) * fr.Period;
                    for (double d : fr.Dashes) {
                        const double len = std::fabs(d);
                        // A positive value is a dash cut to the span, 0 is a dot sent as a point
                        // with Flags 1, and a negative value is a gap that only moves pos on.
                        if (d > 0) {
                            const double a = std::max(pos, t0), b = std::min(pos + len, t1);
                            if (b > a) {
                                prim.P1 = point(fr, a, across);
                                prim.P2 = point(fr, b, across);
                                prim.Flags = 0;
                                r.Sink(prim);
                                ++emitted;
                            }
                        } else if (d == 0 && pos >= t0 && pos <= t1) {
                            prim.P1 = prim.P2 = point(fr, pos, across);
                            prim.Flags = 1;
                            r.Sink(prim);
                            ++emitted;
                        }
                        if (emitted >= r.MaxPrimitives)
                            return kHatchRendered;
                        pos += len;
                    }
                }
            }
        }
    }
    return kHatchRendered;
}

// Clears category but appends to patterns and problems. A faulty family line is reported and
// dropped alone, and the rest of its pattern is kept.
void HatchParseText(const QString& text, const QString& fileName, QString& category,
                    std::vector<SHatchParsedPattern>& patterns, QStringList& problems)
{
    category.clear();
    const QStringList lines = text.split(u'\n');
    SHatchParsedPattern* current = nullptr;
    bool skipping = false; // inside a pattern whose header did not read
    auto problem = [&](int line, const QString& why) {
        problems << QStringLiteral("%1:%2: %3").arg(fileName).arg(line + 1).arg(why);
    };
    // Closes the pattern being read. One without any usable family is removed again, except SOLID,
    // which needs none. It must run before the next push_back, while current is still the last
    // element.
    auto finish = [&]() {
        if (current && current->Families.empty() && !IsSolidName(current->Name)) {
            problems << QStringLiteral("%1: pattern %2 has no line families and is left out").arg(fileName, current->Name);
            patterns.pop_back();
        }
        current = nullptr;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u';')) {
            static const QLatin1String tag(";category:");
            // The category is taken from the very first line only; anywhere else the tag is an
            // ordinary comment.
            if (i == 0 && line.startsWith(tag, Qt::CaseInsensitive))
                category = line.mid(tag.size()).trimmed().left(kMaxNameLength);
            continue;
        }
        if (line.startsWith(u'*')) {
            finish();
            const int comma = line.indexOf(u',');
            const QString name = (comma < 0 ? line.mid(1) : line.mid(1, comma - 1)).trimmed();
            if (name.isEmpty() || name.size() > kMaxNameLength) {
                problem(i, QStringLiteral("a pattern needs a name of 1 to %1 characters").arg(kMaxNameLength));
                // The families under an unusable header are passed over silently, so they are
                // neither reported one by one nor added to the previous pattern.
                skipping = true;
                continue;
            }
            skipping = false;
            QString description = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
            if (description.isEmpty())
                description = name;
            patterns.push_back({name, description.left(kMaxDescriptionLength), {}});
            // Taken afresh after every push_back, because growth of the vector may move the
            // patterns.
            current = &patterns.back();
            continue;
        }
        if (skipping)
            continue;
        if (!current) {
            problem(i, QStringLiteral("a line family before any pattern"));
            continue;
        }
        const QStringList parts = line.split(u',');
        if (parts.size() < 5) {
            problem(i, QStringLiteral("a line family needs angle, x, y, shift and spacing"));
            continue;
        }
        // Five values are fixed and the rest are dashes: "45, 0,0, 0,3, 2,-1" is angle 45, base
        // (0,0), shift 0, spacing 3, a dash of 2 and a gap of 1.
        if (size_t(parts.size() - 5) > kMaxDashes) {
            problem(i, QStringLiteral("more than %1 dashes").arg(kMaxDashes));
            continue;
        }
        std::vector<double> values(size_t(parts.size()));
        bool ok = true;
        for (int k = 0; k < parts.size() && ok; ++k)
            ok = ReadValue(parts[k], values[size_t(k)]);
        if (!ok) {
            problem(i, QStringLiteral("a value is not a number within +/-%1").arg(kMaxValue));
            continue;
        }
        SHatchLineFamily f{values[0], values[1], values[2], values[3], values[4], {values.begin() + 5, values.end()}};
        // Only the magnitude matters, as Render accepts negative spacing. Measure and Render rely
        // on no family having a spacing of 0.
        if (std::fabs(f.Spacing) < 1e-9) {
            problem(i, QStringLiteral("the spacing is 0: the lines would fall on each other"));
            continue;
        }
        double round = 0;
        for (double d : f.Dashes)
            round += std::fabs(d);
        // Dots alone would give a round of length 0, and the line could never be stepped along. No
        // dashes at all is fine and means a continuous line.
        if (!f.Dashes.empty() && round < 1e-9) {
            problem(i, QStringLiteral("the dashes have no length"));
            continue;
        }
        current->Families.push_back(std::move(f));
    }
    finish();
}

namespace {
IHatchRegistry* g_Registry = nullptr;
// Views drawing in bands take the registry from several threads at once.
std::recursive_mutex g_RegistryLock;

void DropProcessRegistry()
{
    std::lock_guard<std::recursive_mutex> guard(g_RegistryLock);
    // This gives up only the reference held here; callers that still hold the old registry keep it
    // alive until their own Release.
    if (g_Registry)
        g_Registry->Release();
    g_Registry = nullptr;
}
} // namespace

void gcSetFolder(int index, const QString& folder)
{
    if (index < 0 || index > 3)
        return;
    g_Folders[index] = folder;
    // Only folders 2 and 3 feed the process registry. Dropping it makes the next
    // gcGetHatchRegistry read the files again.
    if (index >= 2)
        DropProcessRegistry();
}

QString gcGetFolder(int index)
{
    return index >= 0 && index <= 3 ? g_Folders[index] : QString();
}

IHatchRegistry* gcGetHatchRegistry()
{
    std::lock_guard<std::recursive_mutex> guard(g_RegistryLock);
    if (!g_Registry)
        g_Registry = gcCreateHatchRegistry({g_Folders[2], g_Folders[3]});
    // The caller gets a reference of its own and must Release it. It is added under the lock, so
    // DropProcessRegistry cannot free the object in between.
    g_Registry->AddRef();
    return g_Registry;
}

IHatchRegistry* gcCreateHatchRegistry(const QStringList& folders)
{
    // The new registry already counts one reference, which belongs to the caller.
    return new CHatchRegistry(folders);
}
