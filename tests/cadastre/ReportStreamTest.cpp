/*
 * Checks the binary report stream of CCatastoObject: a version, the user fields, the table cells
 * and, in later versions, an orientation flag with its record. Some tests save one object and load
 * the bytes into another; others assemble old or damaged streams by hand with TBuilder.
 * LoadReportData gives 0 on success and 1 on failure, and a failure past the version may leave
 * entries already read in the lists. The old record converter and the basic stream readers are
 * also tested directly.
 */
#include "platform/cadengine/StreamItems.h"
#include "tests/cadastre/CadastreFixture.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <cstring>

namespace {

class ReportStreamTest : public CadastreTest {};

GfxRotoTransStreamableCoeffs RigidRecord()
{
    GfxRotoTransStreamableCoeffs p;
    p.kind = 14;
    // The CL_ constants serve as byte offsets into the record. Copying with memcpy writes a double
    // there whatever the alignment.
    auto put = [&](size_t at, double v) { std::memcpy(reinterpret_cast<uint8_t*>(&p) + at, &v, 8); };
    put(GfxRotoTransStreamableCoeffs::CL_ANGLE, 0.25);
    put(GfxRotoTransStreamableCoeffs::CL_PIVOTX, 500000);
    put(GfxRotoTransStreamableCoeffs::CL_PIVOTY, 5000000);
    put(GfxRotoTransStreamableCoeffs::CL_SCALE, 1);
    put(GfxRotoTransStreamableCoeffs::CL_RATIO, 1);
    put(GfxRotoTransStreamableCoeffs::CL_TRANSX, 12.5);
    put(GfxRotoTransStreamableCoeffs::CL_TRANSY, -3);
    return p;
}

std::vector<uint8_t> Bytes(IStream* s)
{
    return *MemoryStreamBytes(s);
}

TSmartRef<IStream> Rewound(const std::vector<uint8_t>& bytes)
{
    // Writing leaves the position at the end of a stream, so loading starts on a new one made from
    // the bytes.
    return CreateMemoryStream(bytes);
}

TEST_F(ReportStreamTest, RoundTripKeepsListsAndOrientation)
{
    CCatastoObject a(m_Doc.get());
    auto u = std::make_unique<SUserFiledData>();
    u->Value1 = 1;
    u->Value2 = -2;
    u->Value3 = 3;
    // The byte e8 alone is not valid UTF-8, so this text survives only if it is carried as raw
    // bytes without conversion.
    u->Text = "caf\xe8";
    a.GetUserFields()->Add(QStringLiteral("Zeta"), std::move(u));
    // An entry may have no record. It still takes its place in the stream and comes back with a
    // record whose Value1 is 0.
    a.GetUserFields()->Add(QStringLiteral("alfa"), nullptr);
    auto c = std::make_unique<STableCellsData>();
    c->Value4 = 44;
    c->Text = "cella";
    a.GetTableCells()->Add(QStringLiteral("T1"), std::move(c));
    auto o = std::make_unique<CStandardRotoTraslaObj>();
    const GfxRotoTransStreamableCoeffs rec = RigidRecord();
    ASSERT_TRUE(o->SetSolverParams(&rec));
    a.SetOrientation(std::move(o));
    a.m_bOriented = true;
    TSmartRef<IStream> s = CreateMemoryStream();
    EXPECT_EQ(a.SaveReportData(s.Get()), 0);

    CCatastoObject b(m_Doc.get());
    TSmartRef<IStream> r = Rewound(Bytes(s.Get()));
    ASSERT_EQ(b.LoadReportData(r.Get()), 0);
    ASSERT_EQ(b.GetUserFields()->Count(), 2);
    // "alfa" was added second but comes first, because the order ignores case. By character code,
    // "Z" would sort before "a".
    EXPECT_EQ(b.GetUserFields()->At(0).Key, QStringLiteral("alfa"));
    ASSERT_TRUE(b.GetUserFields()->At(0).Record);
    EXPECT_EQ(b.GetUserFields()->At(0).Record->Value1, 0);
    const SUserFiledData* z = b.GetUserFields()->Find(QStringLiteral("ZETA"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->Value2, -2);
    EXPECT_EQ(z->Text, QByteArray("caf\xe8"));
    ASSERT_TRUE(b.GetTableCells()->Find(QStringLiteral("t1")));
    EXPECT_EQ(b.GetTableCells()->Find(QStringLiteral("t1"))->Value4, 44);
    EXPECT_TRUE(b.m_bOriented);
    ASSERT_TRUE(b.GetOrientation());
    GfxRotoTransStreamableCoeffs back;
    ASSERT_TRUE(b.GetOrientation()->GetSolverParams(&back));
    GfxRotoTransStreamableCoeffs orig;
    a.GetOrientation()->GetSolverParams(&orig);
    // The reference is what the first object's solver returns, not the input record, so the
    // comparison tests the stream and not how the solver treats its input.
    EXPECT_EQ(std::memcmp(&back, &orig, sizeof back), 0);
}

TEST_F(ReportStreamTest, NotOrientedWritesNoOrientation)
{
    CCatastoObject a(m_Doc.get());
    auto o = std::make_unique<CStandardRotoTraslaObj>();
    const GfxRotoTransStreamableCoeffs rec = RigidRecord();
    o->SetSolverParams(&rec);
    a.SetOrientation(std::move(o));
    TSmartRef<IStream> s = CreateMemoryStream();
    // The orientation is set but m_bOriented is still false, and the flag decides. The expected 13
    // bytes are the version 4 as a little-endian int32, two int32 counts of zero and one byte for
    // the flag.
    a.SaveReportData(s.Get());
    // version, two counts, the flag
    EXPECT_EQ(Bytes(s.Get()), std::vector<uint8_t>({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Little-endian stream building for hand-made versions.
struct TBuilder {
    TSmartRef<IStream> s = CreateMemoryStream();
    TBuilder& I(int32_t v)
    {
        _WriteINTEGER(s.Get(), v);
        return *this;
    }
    TBuilder& S(const char* t)
    {
        _WriteSTRING(s.Get(), QByteArray(t), false);
        return *this;
    }
    TBuilder& B(bool v)
    {
        _WriteBool(s.Get(), v);
        return *this;
    }
    // Puts the bytes in as they are, which suits a fixed-size record.
    TBuilder& Raw(const QByteArray& b)
    {
        StreamWriteAll(s.Get(), b.constData(), uint32_t(b.size()));
        return *this;
    }
    TSmartRef<IStream> Read() { return Rewound(*MemoryStreamBytes(s.Get())); }
};

TEST_F(ReportStreamTest, VersionsOneAndTwoEndAfterTheLists)
{
    for (int version : {1, 2}) {
        CCatastoObject b(m_Doc.get());
        TBuilder w;
        // One user field with its key, three numbers and text, then a cell count of zero. No flag
        // follows, so a loader that looked for one in these versions would run past the end and
        // fail.
        w.I(version).I(1).S("k").I(1).I(2).I(3).S("t").I(0);
        TSmartRef<IStream> r = w.Read();
        EXPECT_EQ(b.LoadReportData(r.Get()), 0);
        EXPECT_EQ(b.GetUserFields()->Count(), 1);
        EXPECT_FALSE(b.m_bOriented);
    }
}

TEST_F(ReportStreamTest, UnknownVersionChangesNothing)
{
    for (int version : {0, 5, -1}) {
        CCatastoObject b(m_Doc.get());
        // Both counts in the stream are zero, so a loader that cleared or replaced the lists
        // before checking the version would lose this entry.
        b.GetUserFields()->Add(QStringLiteral("keep"), nullptr);
        TBuilder w;
        w.I(version).I(0).I(0);
        TSmartRef<IStream> r = w.Read();
        EXPECT_EQ(b.LoadReportData(r.Get()), 1);
        EXPECT_EQ(b.GetUserFields()->Count(), 1);
    }
}

QByteArray OldRecord(bool withScale, bool anisotropic)
{
    QByteArray old(91, '\0');
    // Each byte holds its position plus one, so a byte in the converted record tells where it came
    // from: 59 was at offset 58.
    for (int i = 0; i < 91; ++i)
        old[i] = char(i + 1);
    // These bytes are set after the fill, which would otherwise overwrite them. Offsets 56 and 57
    // hold the scale and anisotropy switches that select the new kind.
    old[56] = withScale ? 1 : 0;
    old[57] = anisotropic ? 1 : 0;
    old[74] = 0;
    return old;
}

TEST_F(ReportStreamTest, OldOrientationRecordKinds)
{
    const struct {
        bool scale, aniso;
        uint32_t kind;
        // Scale contributes 1 and anisotropy 2, so both together give 3.
        uint8_t flags;
    } cases[] = {{false, false, 14, 0}, {true, false, 15, 1}, {true, true, 16, 3}};
    for (const auto& c : cases) {
        const QByteArray rec = ConvertOldOrientationRecord(OldRecord(c.scale, c.aniso));
        // The size must be right before going on, as the checks below index into the record up to
        // offset 112.
        ASSERT_EQ(rec.size(), 308);
        uint32_t size = 0, kind = 0;
        std::memcpy(&size, rec.constData(), 4);
        std::memcpy(&kind, rec.constData() + 12, 4);
        EXPECT_EQ(size, 308u);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(uint8_t(rec[52]), c.flags);
        // The blocks move: old offset 0 goes to 56, 8 to 64 and 75 to 112. Old offset 58 appears
        // twice, at 16 and at 32.
        EXPECT_EQ(rec[56], char(1));  // block A
        EXPECT_EQ(rec[64], char(9));  // block B
        EXPECT_EQ(rec[16], char(59)); // block D
        EXPECT_EQ(rec[32], char(59));
        EXPECT_EQ(rec[112], char(76)); // block E
    }
}

TEST_F(ReportStreamTest, VersionThreeReadsTheOldRecord)
{
    TBuilder w;
    QByteArray old(91, '\0');
    old[56] = 0; // rigid: scale and ratio come from the blocks, angle 0
    w.I(3).I(0).I(0).B(true).Raw(old);
    CCatastoObject b(m_Doc.get());
    TSmartRef<IStream> r = w.Read();
    const int32_t result = b.LoadReportData(r.Get());
    // The record is handed to the solver, which decides whether it holds a usable rigid motion;
    // either way the object is oriented exactly when it took the record.
    EXPECT_EQ(result == 0, b.m_bOriented);
    // The flag and the object go together: a refused record must leave neither behind.
    EXPECT_EQ(b.m_bOriented, b.GetOrientation() != nullptr);
}

TEST_F(ReportStreamTest, WrongSizeWordLeavesTheObjectNotOriented)
{
    GfxRotoTransStreamableCoeffs rec = RigidRecord();
    // The record still takes 308 bytes in the stream; just the size it declares is wrong, and that
    // alone must make the load fail.
    rec.size = 300;
    TBuilder w;
    w.I(4).I(1).S("k").I(1).I(2).I(3).S("t").I(0).B(true);
    _WriteBLOB(w.s.Get(), &rec, 308);
    CCatastoObject b(m_Doc.get());
    TSmartRef<IStream> r = w.Read();
    EXPECT_EQ(b.LoadReportData(r.Get()), 1);
    EXPECT_EQ(b.GetUserFields()->Count(), 1); // the lists before it are kept
    EXPECT_FALSE(b.m_bOriented);
}

TEST_F(ReportStreamTest, CorruptCountsAndCutStreamsKeepWholeEntries)
{
    // INT32_MAX and 3 promise more entries than the stream holds, and the other two are negative.
    // A loader that trusted the count could reserve a huge amount of memory or loop far past the
    // end.
    const int32_t counts[] = {INT32_MAX, INT32_MIN, -1, 3};
    for (int32_t count : counts) {
        TBuilder w;
        w.I(4).I(count).S("a").I(1).I(2).I(3).S("t").S("b").I(1); // second entry cut
        CCatastoObject b(m_Doc.get());
        TSmartRef<IStream> r = w.Read();
        EXPECT_EQ(b.LoadReportData(r.Get()), 1) << count;
        // At most one, because the second entry stops after its first number and must not be kept
        // in part.
        EXPECT_LE(b.GetUserFields()->Count(), 1) << count;
        EXPECT_FALSE(b.m_bOriented);
    }
    // Every cut of a good stream loads without a crash and keeps only whole entries.
    CCatastoObject a(m_Doc.get());
    for (int i = 0; i < 3; ++i)
        a.GetUserFields()->Add(QStringLiteral("k%1").arg(i), std::make_unique<SUserFiledData>());
    TSmartRef<IStream> s = CreateMemoryStream();
    a.SaveReportData(s.Get());
    const std::vector<uint8_t> whole = Bytes(s.Get());
    // The full length is left out, as that stream is good. The longest cut lacks just the final
    // flag byte, and even that must be reported as a failure.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        CCatastoObject b(m_Doc.get());
        TSmartRef<IStream> r = Rewound(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EQ(b.LoadReportData(r.Get()), 1) << cut;
    }
}

TEST(StreamItems, ReadPastTheEndFailsWithZeros)
{
    TSmartRef<IStream> s = CreateMemoryStream({1, 2});
    // The starting value is not zero, so the check shows that a failed read clears its output. Two
    // bytes are there where four are needed.
    int32_t v = 99;
    EXPECT_FALSE(SUCCEEDED(_ReadINTEGER(s.Get(), v)));
    EXPECT_EQ(v, 0);
    bool b = true;
    TSmartRef<IStream> e = CreateMemoryStream();
    EXPECT_FALSE(SUCCEEDED(_ReadBool(e.Get(), b)));
    EXPECT_FALSE(b);
    // A string whose length runs past the end.
    TSmartRef<IStream> t = CreateMemoryStream({5, 0, 0, 0, 'a', 'b'});
    QByteArray text("x");
    // The length says 5 but two characters follow. The reader must return neither those two nor
    // the earlier "x".
    EXPECT_FALSE(SUCCEEDED(_ReadSTRING(t.Get(), text, true)));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
