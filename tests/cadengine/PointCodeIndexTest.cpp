#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>

namespace {
CEntityPoint* Pt(CCadManager& m, const QString& code)
{
    auto* p = new CEntityPoint(&m);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}
} // namespace

TEST(PointCodeIndex, FollowsAddsDeletesAndRenamesIgnoringCase)
{
    CCadManager m;
    CEntityPoint* a = Pt(m, "p1");
    EXPECT_EQ(m.FindPointByUniqueCode("P1"), a); // builds the index
    CEntityPoint* b = Pt(m, "Q7");               // linked after the build
    EXPECT_EQ(m.FindPointByUniqueCode("q7"), b);
    b->SetCode(QStringLiteral("R8"));
    EXPECT_EQ(m.FindPointByUniqueCode("Q7"), nullptr);
    EXPECT_EQ(m.FindPointByUniqueCode("r8"), b);
    a->SetCode(QStringLiteral("S1")); // renamed while the index is live and flushed
    EXPECT_EQ(m.FindPointByUniqueCode("p1"), nullptr);
    EXPECT_EQ(m.FindPointByUniqueCode("s1"), a);
    delete a;
    EXPECT_EQ(m.FindPointByUniqueCode("S1"), nullptr);
    // A polyline with a point's code is not a point.
    auto* line = new CEntityPLine(&m);
    line->SetCode(QStringLiteral("L1"));
    EXPECT_EQ(m.FindPointByUniqueCode("L1"), nullptr);
    EXPECT_EQ(m.GetUniquePointCode("L1"), "L1");
}

TEST(PointCodeIndex, TheFirstInDrawingOrderWinsAmongRepeats)
{
    CCadManager m;
    CEntityPoint* first = Pt(m, "10");
    CEntityPoint* second = Pt(m, "10");
    EXPECT_EQ(m.FindPointByUniqueCode("10"), first);
    m.ZOTop(first);
    EXPECT_EQ(m.FindPointByUniqueCode("10"), second);
    std::vector<CEntityPoint*> all;
    m.FindPointsByCode("10", all);
    EXPECT_EQ(all.size(), 2u);
}

TEST(PointCodeIndex, UniqueCodesSkipTakenOnesIgnoringCase)
{
    CCadManager m;
    Pt(m, "a1");
    Pt(m, "A2");
    EXPECT_EQ(m.GetUniquePointCode("A1"), "A3");
    EXPECT_EQ(m.GetUniquePointCode("B1"), "B1");
}

TEST(PointCodeIndex, ImportedPointsMeetingATakenCodeAreRenamedAndListed)
{
    CCadManager m;
    CEntityPoint* e1 = Pt(m, "100");
    Pt(m, "101");
    // Outside the list's brackets a code is set as given.
    auto* outside = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(outside, "100"), "100");
    delete outside;
    m.PDupList_Begin();
    auto* d1 = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(d1, "100"), "100"); // held until the whole file is in
    auto* n = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(n, "200"), "200");
    auto* d2 = new CEntityPoint(&m);
    EXPECT_EQ(m.SetImportedPointCode(d2, "200"), "200"); // repeated in the file: renamed, not listed
    m.PDupList_Settle();
    EXPECT_EQ(d1->GetCode(), "102");
    EXPECT_EQ(n->GetCode(), "200");
    EXPECT_EQ(d2->GetCode(), "201");
    ASSERT_EQ(m.PDupList_GetCount(), 1);
    EXPECT_EQ(m.PDupList_GetExistPoint(0), e1);
    EXPECT_EQ(m.PDupList_GetDupPoint(0), d1);
    ASSERT_EQ(m.PDupList_Renames().size(), 2u);
    EXPECT_EQ(m.PDupList_Renames()[1].OldCode, "200");
    EXPECT_EQ(m.PDupList_Renames()[1].NewCode, "201");
    EXPECT_EQ(m.PDupList_Imported(), (std::vector<uint32_t>{d1->GetEUID(), n->GetEUID(), d2->GetEUID()}));
    delete d1; // a deleted point answers null, the pair keeps its place
    EXPECT_EQ(m.PDupList_GetDupPoint(0), nullptr);
    EXPECT_EQ(m.PDupList_GetDupPoint(5), nullptr);
    m.PDupList_End();
    EXPECT_EQ(m.PDupList_GetCount(), 0);
}

// The first-day fault: a drawing with 1, 2, 3 and a file with 1 to 10. Only 1, 2 and 3 clash;
// 4 to 10 keep their codes, and the three that clash take codes after the whole file.
TEST(PointCodeIndex, OnlyCodesTheDrawingHadBeforeTheImportClash)
{
    CCadManager m;
    for (const char* c : {"1", "2", "3"})
        Pt(m, c);
    m.PDupList_Begin();
    std::vector<CEntityPoint*> imported;
    for (int i = 1; i <= 10; ++i) {
        imported.push_back(new CEntityPoint(&m));
        m.SetImportedPointCode(imported.back(), QString::number(i));
    }
    m.PDupList_Settle();
    EXPECT_EQ(m.PDupList_GetCount(), 3);
    QStringList codes;
    for (CEntityPoint* p : imported)
        codes << p->GetCode();
    EXPECT_EQ(codes, (QStringList{"11", "12", "13", "4", "5", "6", "7", "8", "9", "10"}));
    // A point the file repeats whose code also clashes is listed with the same drawing point.
    m.PDupList_End();
    m.PDupList_Begin();
    auto* a = new CEntityPoint(&m);
    auto* b = new CEntityPoint(&m);
    m.SetImportedPointCode(a, "2");
    m.SetImportedPointCode(b, "2");
    m.PDupList_End(); // settles what waits
    EXPECT_EQ(a->GetCode(), "14");
    EXPECT_EQ(b->GetCode(), "15");
}

TEST(PointCodeIndex, DuplicatesInADenseBlockTakeTheCodesAfterIt)
{
    CCadManager m;
    for (int i = 1; i <= 2000; ++i)
        Pt(m, QStringLiteral("P%1").arg(i));
    Pt(m, "A009");
    Pt(m, "A010");
    m.PDupList_Begin();
    std::vector<CEntityPoint*> points;
    for (const char* c : {"P5", "P1999", "p7", "A009", "A009"}) {
        points.push_back(new CEntityPoint(&m));
        m.SetImportedPointCode(points.back(), QString::fromLatin1(c));
    }
    m.PDupList_Settle();
    QStringList got;
    for (CEntityPoint* p : points)
        got << p->GetCode();
    EXPECT_EQ(got, (QStringList{"P2001", "P2002", "p2003", "A011", "A012"}));
    EXPECT_EQ(m.PDupList_GetCount(), 5);
    // A code freed before the list opened again is found again.
    m.PDupList_End();
    delete m.FindPointByUniqueCode("P3");
    m.PDupList_Begin();
    auto* p = new CEntityPoint(&m);
    m.SetImportedPointCode(p, "P2");
    m.PDupList_End();
    EXPECT_EQ(p->GetCode(), "P3");
}

// An import's duplicates renamed one after the other keep the drawing's numbered codes: they are
// gathered once, not again after each rename, and the codes come out as the plain rule gives them.
TEST(PointCodeIndex, RenamedDuplicatesKeepTheNumberedCodesGatheredOnce)
{
    struct Case {
        const char* name;
        std::vector<const char*> imports;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"one width", {"P10", "P20", "P30"}, {"P3001", "P3002", "P3003"}},
        {"widths in turn", {"P5", "P50", "P500", "P6", "P60"}, {"P3001", "P3002", "P3003", "P3004", "P3005"}},
        {"a code freed by a rename is free again", {"Q7", "P40"}, {"Q8", "P3001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCadManager m;
        for (int i = 1; i <= 3000; ++i)
            Pt(m, QStringLiteral("P%1").arg(i));
        for (int i = 1; i <= 7; ++i)
            Pt(m, QStringLiteral("Q%1").arg(i));
        m.PDupList_Begin();
        std::vector<CEntityPoint*> points;
        for (const char* code : c.imports) {
            points.push_back(new CEntityPoint(&m));
            m.SetImportedPointCode(points.back(), QString::fromLatin1(code));
        }
        m.PDupList_Settle();
        QStringList got;
        for (CEntityPoint* p : points)
            got << p->GetCode();
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(m.PointCodeIndex().NumberedBuilds(), 1u);
        m.PDupList_End();
    }
    // the bits of a renamed point's number are cleared when no other point keeps it
    CCadManager m;
    for (int i = 1; i <= 3000; ++i)
        Pt(m, QStringLiteral("P%1").arg(i));
    m.PDupList_Begin();
    auto* dup = new CEntityPoint(&m);
    m.SetImportedPointCode(dup, "P10");
    m.PDupList_Settle();
    EXPECT_EQ(dup->GetCode(), "P3001");
    m.FindPointByUniqueCode("P2000")->SetCode(QStringLiteral("X1")); // P2000 free now
    auto* again = new CEntityPoint(&m);
    m.SetImportedPointCode(again, "P1999");
    m.PDupList_Settle();
    EXPECT_EQ(again->GetCode(), "P2000");
    EXPECT_LE(m.PointCodeIndex().NumberedBuilds(), 1u);
    m.PDupList_End();
}

namespace {
// The renaming rule as it was written first, a look-up a number, kept as the measure of the fast
// walk: it must give the same codes in the same order.
struct TPlainRenamer {
    std::unordered_map<QString, std::pair<uint64_t, uint64_t>> runs;

    QString Next(CCadManager& m, const QString& code)
    {
        qsizetype start = code.size();
        while (start > 0 && code[start - 1] >= u'0' && code[start - 1] <= u'9' && code.size() - start < 18)
            --start;
        const QString prefix = code.left(start);
        const QString digits = code.mid(start);
        const int width = int(digits.size());
        uint64_t n = digits.isEmpty() ? 1 : digits.toULongLong() + 1;
        auto& [lo, hi] = runs[prefix.toCaseFolded() + QChar(0x1F) + QString::number(width)];
        if (hi && n >= lo && n <= hi)
            n = hi + 1;
        const uint64_t first = n;
        QString candidate;
        for (;; ++n) {
            candidate = QString::number(n);
            if (candidate.size() < width)
                candidate.prepend(QString(width - candidate.size(), QLatin1Char('0')));
            candidate.prepend(prefix);
            if (!m.FindPointByUniqueCode(candidate))
                break;
        }
        if (hi && first <= hi + 1 && n + 1 >= lo) {
            lo = std::min(lo, first);
            hi = std::max(hi, n);
        } else {
            lo = first;
            hi = n;
        }
        return candidate;
    }
    // The code given and the code met (empty when none).
    std::pair<QString, QString> Place(CCadManager& m, CEntityPoint* p, const QString& code)
    {
        CEntityPoint* met = m.FindPointByUniqueCode(code);
        if (met == p)
            met = nullptr;
        if (!met) {
            p->SetCode(code);
            return {code, {}};
        }
        const QString metCode = met->GetCode();
        const QString unique = Next(m, code);
        p->SetCode(unique);
        return {unique, metCode};
    }
};

struct SRenameStep {
    // 'a' a point of the drawing, 'i' an imported one, 'r' a rename, 'd' a delete, 'e' the end of
    // an import and the start of the next
    char Kind;
    QString Code, To;
};

// Runs the steps on two drawings, one with the engine's rule and one with the plain one, and
// answers the imported codes and met codes of each as lines.
std::pair<QStringList, QStringList> RunBoth(const std::vector<SRenameStep>& steps)
{
    CCadManager fast, plain;
    TPlainRenamer rule;
    QStringList a, b;
    fast.PDupList_Begin();
    for (const SRenameStep& s : steps) {
        switch (s.Kind) {
        case 'a':
            Pt(fast, s.Code);
            Pt(plain, s.Code);
            break;
        case 'i': {
            // Settled at once, so that each step's code can be compared with the plain rule's.
            auto* p = new CEntityPoint(&fast);
            fast.SetImportedPointCode(p, s.Code);
            fast.PDupList_Settle();
            a << s.Code + " -> " + p->GetCode();
            const auto [code, metCode] = rule.Place(plain, new CEntityPoint(&plain), s.Code);
            b << s.Code + " -> " + code;
            break;
        }
        case 'r':
            fast.FindPointByUniqueCode(s.Code)->SetCode(s.To);
            plain.FindPointByUniqueCode(s.Code)->SetCode(s.To);
            break;
        case 'd':
            delete fast.FindPointByUniqueCode(s.Code);
            delete plain.FindPointByUniqueCode(s.Code);
            break;
        case 'e': // the import ends and the next one begins
            fast.PDupList_End();
            fast.PDupList_Begin();
            rule.runs.clear();
            break;
        }
    }
    fast.PDupList_End();
    return {a, b};
}

std::vector<SRenameStep> Block(const QString& prefix, int from, int to, int width = 0)
{
    std::vector<SRenameStep> out;
    for (int i = from; i <= to; ++i)
        out.push_back({'a', prefix + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0')), {}});
    return out;
}

std::vector<SRenameStep> Steps(std::initializer_list<std::vector<SRenameStep>> parts)
{
    std::vector<SRenameStep> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The steps in a fixed scrambled order, so that numbers and groups do not come in order.
std::vector<SRenameStep> Scrambled(std::vector<SRenameStep> steps)
{
    uint32_t seed = 11;
    for (size_t i = steps.size(); i > 1; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(steps[i - 1], steps[(seed >> 8) % i]);
    }
    return steps;
}

std::vector<SRenameStep> Imports(std::initializer_list<const char*> codes)
{
    std::vector<SRenameStep> out;
    for (const char* c : codes)
        out.push_back({'i', QString::fromUtf8(c), {}});
    return out;
}
} // namespace

TEST(PointCodeIndex, RenamedImportsMatchThePlainRuleInAwkwardDrawings)
{
    const struct {
        const char* name;
        std::vector<SRenameStep> steps;
    } cases[] = {
        {"gaps in long blocks", Steps({Block("P", 1, 300), Block("P", 302, 900), Block("P", 1000, 1200),
                                       Imports({"P5", "P5", "P299", "P901", "P5", "P1000", "p7", "P0", "P00"})})},
        {"letters inside and no number",
         Steps({Block("A1B", 1, 120),
                Block("AB", 1, 80),
                {{'a', "AB", {}}, {'a', "X9Y", {}}},
                Imports({"A1B7", "a1b", "A1B", "AB", "ab", "AB", "X9Y", "X9Y", "x9y1"})})},
        {"leading zeros and widths",
         Steps({Block("Q", 1, 150, 3), Block("Q", 1, 120), Block("Q", 1, 60, 2), Block("Q", 0, 5, 4),
                Imports({"Q001", "Q009", "Q1", "Q01", "Q0001", "Q0", "Q000", "Q099", "Q010", "Q1"})})},
        {"long codes", Steps({Block("STAZIONE_NORD_", 1, 100), Block("S12345678901234567", 0, 70),
                              Block("C1234567890123456789", 0, 60),
                              Imports({"STAZIONE_NORD_3", "stazione_nord_3", "S123456789012345670",
                                       "C12345678901234567890", "C12345678901234567890", "C1234567890123456789001"})})},
        {"codes at the numeric limit",
         Steps({Block("Z99999999999999999", 0, 9),
                {{'a', "Z1000000000000000000", {}}},
                {{'a', "Z18446744073709551615", {}}, {'a', "Z", {}}, {'a', "Z999999999999999999", {}}},
                Imports({"Z999999999999999990", "Z999999999999999999", "Z999999999999999999", "Z",
                         "Z18446744073709551615", "Z99999999999999999999"})})},
        {"dense and sparse blocks",
         Steps({Block("D", 1, 500), Block("D", 502, 503), Block("D", 600, 700), Block("D", 1000, 1000),
                Block("D", 2000, 2001), Block("D", 2003, 2200),
                // a block with a far outlier: too spread out for bits
                Block("E", 1, 100), Block("E", 102, 200), Block("E", 99999990, 99999999), Block("e", 5000, 5001),
                Imports({"D1", "D1", "D499", "D501", "D600", "D999", "D1000", "D2000", "D2", "D2200"}),
                Imports({"E1", "E5", "E200", "E4999", "E99999990", "E99999995", "e1"})})},
        {"a repeated code making up for a gap",
         Steps({Block("G", 1, 50), Block("G", 52, 60), Block("G", 5, 5), Imports({"G1", "G7", "g51", "G60"})})},
        {"zero-padded codes without a prefix",
         Steps({Block("", 1, 200, 3), Block("", 5, 120), Block("", 0, 70, 4),
                Imports({"007", "7", "0007", "099", "100", "0", "00", "000", "007", "1"})})},
        {"codes differing only in case",
         Steps({Block("p", 1, 100), Block("P", 101, 200), Block("Ab", 1, 90), Block("aB", 91, 180),
                Block("\u00c4", 1, 80), Block("\u03a3", 1, 60), Block("\u03c2", 61, 120),
                Imports(
                    {"P5", "p150", "P5", "ab3", "AB90", "\u00e45", "\u00c480", "\u03c33", "\u03a3100", "\u03c3119"})})},
        {"prefixes with digits inside",
         Steps({Block("K9X", 1, 150), Block("K9X0", 1, 60), Block("9A", 1, 99), Block("A1B2C", 0, 80),
                Imports({"K9X1", "K9X01", "K9X00", "9A9", "9a50", "A1B2C0", "A1B2C79", "K9X010"})})},
        {"numbers near eighteen digits",
         Steps({Block("N99999999999999", 9000, 9999),
                Block("N0000000000000000", 1, 120),
                {{'a', "N999999999999999999", {}}, {'a', "N1000000000000000000", {}}},
                Imports({"N999999999999999000", "N999999999999999998", "N00000000000000001", "N000000000000000001",
                         "N999999999999999999"})})},
        {"groups scrambled together",
         Steps({Scrambled(Steps({Block("A", 1, 300), Block("B", 1, 200, 3), Block("b", 201, 260), Block("C", 7, 400)})),
                Imports({"A1", "A150", "B001", "b1", "B200", "C7", "c10", "A1", "B001"})})},
        {"renames and deletes while the list is open", Steps({Block("R", 1, 400),
                                                              Imports({"R1", "R2"}),
                                                              {{'r', "R150", "K1"}, {'d', "R151", {}}},
                                                              Block("R", 405, 500),
                                                              Imports({"R149", "R1", "R400", "r402"}),
                                                              {{'r', "K1", "R1000"}},
                                                              Imports({"R990", "R998"})})},
        {"deletes between imports",
         Steps({Block("P", 1, 300), Imports({"P10", "P10"}), {{'e', {}, {}}},
                // the imported points taken off again, a listed code freed, a renamed one freed
                {{'d', "P301", {}}, {'d', "P10", {}}, {'d', "P150", {}}, {'d', "P302", {}}},
                Imports({"P149", "P9", "P299", "P299", "P10"}), {{'e', {}, {}}},
                // the point a group's text is read from leaves
                {{'d', "P1", {}}},
                Imports({"P2", "P1", "P0"})})},
        {"codes that clash with a deleted point's code",
         Steps({Block("Q", 1, 200), Imports({"Q7"}), {{'e', {}, {}}},
                {{'d', "Q7", {}}, {'a', "Q7", {}}, {'d', "Q201", {}}, {'a', "Q201", {}}},
                Imports({"Q7", "Q200", "Q201"}), {{'e', {}, {}}}, {{'d', "Q8", {}}, {'d', "Q8", {}}},
                Imports({"Q8", "Q6", "Q8"})})},
        {"a list of points with deletes between imports",
         Steps({Block("S", 1, 100), Block("S", 5000, 5100), Block("S", 900000, 900002), Imports({"S5", "S5000"}),
                {{'e', {}, {}}}, {{'d', "S101", {}}, {'d', "S50", {}}, {'d', "S5050", {}}},
                Imports({"S49", "S5049", "S5", "S900001"})})},
        {"many points filed after the list was made",
         Steps({Block("T", 1, 300), Imports({"T5"}), {{'e', {}, {}}}, Block("T", 302, 900), Imports({"T7", "T8"}),
                {{'e', {}, {}}}, Block("T", 902, 1000), Imports({"T1", "T950"})})},
    };
    for (const auto& c : cases) {
        const auto [fast, plain] = RunBoth(c.steps);
        EXPECT_EQ(fast, plain) << c.name;
        EXPECT_FALSE(fast.isEmpty()) << c.name;
    }
}

TEST(PointCodeIndex, ManyAddsDeletesAndRenamesKeepEveryCodeFindable)
{
    // Enough points to grow the table several times and to delete from the middle of its runs.
    CCadManager m;
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 5000; ++i)
        points.push_back(Pt(m, QStringLiteral("K%1").arg(i % 4000))); // a thousand repeated
    m.FindPointByUniqueCode("K0");
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 5000u; };
    for (int round = 0; round < 3000; ++round) {
        const uint32_t i = next();
        if (!points[i])
            continue;
        if (round % 3 == 0) {
            delete points[i];
            points[i] = nullptr;
        } else {
            points[i]->SetCode(QStringLiteral("N%1").arg(round));
        }
    }
    std::unordered_map<QString, CEntityPoint*> first;
    for (CEntityPoint* p : points)
        if (p)
            first.try_emplace(p->GetCode(), p);
    for (int i = 0; i < 4000; ++i)
        for (const QString& code : {QStringLiteral("K%1").arg(i), QStringLiteral("N%1").arg(i)}) {
            const auto it = first.find(code);
            ASSERT_EQ(m.FindPointByUniqueCode(code), it == first.end() ? nullptr : it->second) << qPrintable(code);
        }
}

// Codes held by several points at once (a drawing's repeats, an import's clashes): points taken
// off the front, the middle and the end of a code's repeats, renamed away and back, and the
// repeats emptied and filled again, are each found by their code and by no other.
TEST(PointCodeIndex, RepeatedCodesStayFindableThroughDeletesAndRenames)
{
    CCadManager m;
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(Pt(m, QStringLiteral("R%1").arg(i % 500 < 100 ? i % 7 : i % 500))); // R0..R6 repeated
    m.FindPointByUniqueCode("R0");
    uint32_t seed = 11;
    auto next = [&](uint32_t n) { return seed = seed * 1103515245u + 12345u, (seed >> 8) % n; };
    auto check = [&](const char* when) {
        std::unordered_map<QString, std::vector<CEntityPoint*>> byCode;
        for (CEntityPoint* p : points)
            if (p)
                byCode[p->GetCode().toUpper()].push_back(p);
        for (int i = 0; i < 520; ++i) {
            const QString code = QStringLiteral("r%1").arg(i);
            std::vector<CEntityPoint*> got;
            m.FindPointsByCode(code, got);
            std::vector<CEntityPoint*> want = byCode[code.toUpper()];
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << when << ' ' << qPrintable(code);
            CEntityPoint* one = m.FindPointByUniqueCode(code);
            ASSERT_EQ(one == nullptr, want.empty()) << when << ' ' << qPrintable(code);
            ASSERT_TRUE(!one || std::binary_search(want.begin(), want.end(), one)) << when << ' ' << qPrintable(code);
        }
    };
    check("built");
    for (int round = 0; round < 4000; ++round) {
        const uint32_t i = next(uint32_t(points.size()));
        if (!points[i]) {
            points[i] = Pt(m, QStringLiteral("R%1").arg(next(8)));
            continue;
        }
        switch (round % 3) {
        case 0:
            delete points[i];
            points[i] = nullptr;
            break;
        case 1:
            points[i]->SetCode(QStringLiteral("R%1").arg(500 + next(20)));
            break;
        default:
            points[i]->SetCode(QStringLiteral("R%1").arg(next(7)));
        }
        if (round % 500 == 0)
            check("while changing");
    }
    check("changed");
    // Every repeat of a code gone, then the code held again.
    for (CEntityPoint*& p : points)
        if (p && p->GetCode() == "R3") {
            delete p;
            p = nullptr;
        }
    check("R3 gone");
    for (int i = 0; i < 4; ++i)
        points.push_back(Pt(m, "R3"));
    check("R3 again");
}

// The numbered codes an import gathered serve the next import too: its points deleted in
// between, and a listed code freed, leave them right without gathering them again.
TEST(PointCodeIndex, NumberedCodesOutliveAnImportAndItsPointsDeleted)
{
    CCadManager m;
    for (int i = 1; i <= 3000; ++i)
        Pt(m, QStringLiteral("P%1").arg(i));
    auto import = [&](const char* code) {
        auto* p = new CEntityPoint(&m);
        m.SetImportedPointCode(p, QString::fromLatin1(code));
        m.PDupList_Settle();
        return p;
    };
    m.PDupList_Begin();
    CEntityPoint* first = import("P10");
    EXPECT_EQ(first->GetCode(), "P3001");
    m.PDupList_End();
    delete first;                          // filed after the list was made
    delete m.FindPointByUniqueCode("P5");  // listed
    m.PDupList_Begin();
    EXPECT_EQ(import("P4")->GetCode(), "P5");
    EXPECT_EQ(import("P2999")->GetCode(), "P3001");
    EXPECT_EQ(import("P1")->GetCode(), "P3002");
    m.PDupList_End();
    EXPECT_EQ(m.PointCodeIndex().NumberedBuilds(), 1u);
}
