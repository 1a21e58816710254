#pragma once
// The hatch pattern registry of the CAD-option layer: the patterns of the "*.pat" files of the
// predefined symbols folder and then of the user symbols folder, read once, by category.
//
// A pattern file holds line families in the usual text form:
//   ;category: Name          (first line, optional: else the category is the file's name)
//   *NAME, description
//   angle, x, y, shift, spacing[, dash, dash, ...]
// angle in degrees counterclockwise, the base point (x, y), and the offset from one line of the
// family to the next: `shift` along the line and `spacing` across it, in pattern units (drawing
// units at scale 1). A positive dash is drawn, a negative one is a gap, 0 is a dot. A pattern
// without families is a solid fill only when it is named "SOLID". Lines that do not read are
// skipped and logged with their file and line; the rest of the file is kept.
//
// Categories take ids from 1 in reading order (a category named again takes its first id);
// patterns keep the first of a name (ignoring case).
//
// Measures of a pattern at a trial scale, all in pattern units times the scale:
//   [0] the tightest spacing across the lines of one family;
//   [1] the shortest dash or gap (0 when every family is continuous);
//   [2] the longest dash period, one round of a family's dashes (0 when all are continuous);
//   [3] the smallest feature: the smaller of [0] and [1] (when [1] is not 0).
// The chooser's previews want [3] > 5, [2] 0 or > 10 and [1] 0 or [0] > 5 pixels; the brush
// pickers' want [0] > 3 and [1] 0 or > 4.

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Folders of the CAD-option layer: 0 configuration, 1 symbols, 2 predefined symbols, 3 user
// symbols. Setting folder 2 or 3 makes the next registry read the folders again.
void gcSetFolder(int index, const QString& folder);
QString gcGetFolder(int index);

using HHATCHPATTERN = const void*;

struct SHatchCategoryInfo {
    QString Name;
    int32_t CategoryID = 0;
};

struct SHatchPatternInfo {
    int32_t CategoryID = 0;
    QString Name;        // the key; brush symbols made from the pattern take it as their name
    QString Description; // listed and shown
    double DefaultScale = 1.0;
};

struct SHatchLineFamily {
    double Angle = 0; // degrees
    double X = 0, Y = 0;
    double Shift = 0, Spacing = 0;
    std::vector<double> Dashes;
};

struct SHatchMeasure {
    HHATCHPATTERN Pattern = nullptr;
    double Scale = 1.0;
    double Measures[4] = {0, 0, 0, 0};
};

// One primitive of a rendered pattern; only kind 2 (a line, or a dot when bit 0 of the flags is
// set) is made here.
struct SHatchPrimitive {
    int32_t Kind = 2;
    QPointF P1, P2;
    uint32_t Flags = 0;
};

struct SHatchRenderRequest {
    HHATCHPATTERN Pattern = nullptr;
    // Closed rings, filled by the odd-even rule, in the target's units.
    std::vector<QPolygonF> Outline;
    double Scale = 1.0;    // target units per pattern unit
    double Rotation = 0.0; // radians, counterclockwise as the pattern's angles
    QPointF Origin;        // where the pattern's origin falls
    bool YDown = false;    // the target's y grows downwards (pixels): angles still turn as seen
    // Lines closer than this (target units) are not drawn: the answer is kHatchTint.
    double MinSpacing = 0.0;
    // More primitives than this are not drawn either.
    size_t MaxPrimitives = 1000000;
    std::function<void(const SHatchPrimitive&)> Sink;
};

enum : int {
    kHatchRendered = 0,
    kHatchTint = 1,     // too dense or too many primitives: the caller fills the outline flat
    kHatchSolid = 2,    // the pattern is a solid fill
    kHatchUnknown = -1, // no such pattern
};

class IHatchRegistry {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    // Each category in id order; the callback answers true to go on.
    virtual void EnumCategories(const std::function<bool(const SHatchCategoryInfo&)>& cb) const = 0;
    // The patterns of a category in reading order; the callback answers true to go on.
    virtual void EnumPatterns(int32_t categoryId,
                              const std::function<bool(const SHatchPatternInfo&, HHATCHPATTERN)>& cb) const = 0;
    // The first pattern of a category (0: of any category); null when none.
    virtual HHATCHPATTERN GetFirstPattern(int32_t categoryId) const = 0;
    // By name, ignoring case; null when none. `info` may be null.
    virtual HHATCHPATTERN FindPattern(const QString& name, SHatchPatternInfo* info) const = 0;
    // False for a handle the registry does not know (null included).
    virtual bool GetPatternInfo(HHATCHPATTERN pattern, SHatchPatternInfo& info) const = 0;
    // Non-zero when the pattern cannot be measured (unknown, or a solid fill).
    virtual int Measure(SHatchMeasure& m) const = 0;
    virtual int Render(const SHatchRenderRequest& r) const = 0;
    // What the reading skipped, one line each ("file:line: why").
    virtual QStringList GetProblems() const = 0;

protected:
    virtual ~IHatchRegistry() = default;
};

// The process's registry, read from folders 2 and 3 on first use; counted (the caller releases).
IHatchRegistry* gcGetHatchRegistry();

// A registry of the given folders, read now (tests and tools); counted, starts at one reference.
IHatchRegistry* gcCreateHatchRegistry(const QStringList& folders);

// Holds one reference for a scope.
class THatchRegistryRef {
public:
    THatchRegistryRef() : m_R(gcGetHatchRegistry()) {}
    explicit THatchRegistryRef(IHatchRegistry* adopted) : m_R(adopted) {}
    ~THatchRegistryRef()
    {
        if (m_R)
            m_R->Release();
    }
    THatchRegistryRef(const THatchRegistryRef&) = delete;
    THatchRegistryRef& operator=(const THatchRegistryRef&) = delete;
    IHatchRegistry* operator->() const { return m_R; }
    IHatchRegistry* get() const { return m_R; }

private:
    IHatchRegistry* m_R;
};

// Reading one pattern file's text (exposed for the fuzz and parsing tests): the category line's
// name (empty when absent), and per pattern its info and families; problems appended.
struct SHatchParsedPattern {
    QString Name;
    QString Description;
    std::vector<SHatchLineFamily> Families;
};
void HatchParseText(const QString& text, const QString& fileName, QString& category,
                    std::vector<SHatchParsedPattern>& patterns, QStringList& problems);
