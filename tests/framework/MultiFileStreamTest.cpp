// The multi-file stream: fan-out to its members, CopyTo, Clone, member management.

#include "drivers/framework/MultiFileStream.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A member whose every call fails with one code (a full disk, a closed file).
class TFailingStream final : public TComObject<IStream> {
public:
    explicit TFailingStream(HRESULT hr) : m_hr(hr) {}
    HRESULT Read(void*, uint32_t, uint32_t*) override { return m_hr; }
    // Zeroing the count before failing mimics a device that took nothing. Behind this member, a
    // later non-zero count can therefore only come from another member.
    HRESULT Write(const void*, uint32_t, uint32_t* written) override
    {
        if (written)
            *written = 0;
        return m_hr;
    }
    HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return m_hr; }
    HRESULT SetSize(uint64_t) override { return m_hr; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return m_hr; }
    HRESULT Commit(uint32_t) override { return m_hr; }
    HRESULT Revert() override { return m_hr; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return m_hr; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return m_hr; }
    HRESULT Stat(STATSTG*, uint32_t) override { return m_hr; }
    HRESULT Clone(IStream**) override { return m_hr; }

private:
    HRESULT m_hr;
};

// Holds a fresh multi-file stream by its member-managing interface and hands out the IStream face
// on request. The checks are EXPECT, not ASSERT, because a fatal assertion returns from its
// function, which a constructor or a function with a result does not allow.
struct TMulti {
    TMulti() { EXPECT_EQ(CreateMultiFileStream(m.Put()), S_OK); }
    TSmartRef<IStream> Stream() const
    {
        TSmartRef<IStream> s;
        EXPECT_EQ(m->QueryInterface(IStream::iid, s.PutVoid()), S_OK);
        return s;
    }
    TSmartRef<IMultiFileStream> m;
};

// The counter is one byte and wraps after 255, so byte i is i % 256: Bytes(5000) ends with 4999 %
// 256 = 135.
std::vector<uint8_t> Bytes(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

} // namespace

TEST(MultiFileStream, InterfacesAndMembers)
{
    TMulti t;
    void* p = nullptr;
    EXPECT_EQ(t.m->QueryInterface(IUnknown::iid, &p), S_OK);
    // A successful QueryInterface hands over a counted reference, and p is a bare pointer, so it
    // has to be released by hand.
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(t.m->QueryInterface(ISequentialStream::iid, &p), S_OK);
    static_cast<IUnknown*>(p)->Release();
    // p still holds the pointer released above, so the null check that follows proves that a
    // refused query clears the output.
    EXPECT_EQ(t.m->QueryInterface(MakeGuid("{45F16CEE-64BA-4474-AAEF-98779682C2D3}"), &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    EXPECT_EQ(t.m->AddStream(nullptr), E_INVALIDARG);
    std::vector<TSmartRef<IStream>> members;
    for (int i = 0; i < 8; ++i) {
        // The test keeps its own reference to each member, so it can still compare and count them
        // after the stream has dropped its own.
        members.push_back(CreateMemoryStream({uint8_t(i)}));
        EXPECT_EQ(t.m->AddStream(members.back().Get()), S_OK);
    }
    auto ninth = CreateMemoryStream();
    // Eight members are the limit. The refused ninth leaves the count at 8, which also makes 8 the
    // first index out of range for the two calls below.
    EXPECT_EQ(t.m->AddStream(ninth.Get()), E_OUTOFMEMORY);
    EXPECT_EQ(t.m->GetStreamCount(), 8u);
    EXPECT_EQ(t.m->RemoveStream(8), E_INVALIDARG);
    EXPECT_EQ(t.m->GetStream(8), nullptr);
    EXPECT_EQ(t.m->RemoveStream(0), S_OK);
    // The following members moved down by one.
    TSmartRef<IStream> first = TSmartRef<IStream>::Adopt(t.m->GetStream(0));
    EXPECT_EQ(first.Get(), members[1].Get());
    EXPECT_EQ(t.m->RemoveAllStreams(), S_OK);
    EXPECT_EQ(t.m->GetStreamCount(), 0u);
    EXPECT_EQ(members[1]->AddRef(), 3u); // the test's, `first`'s and this one: the stream let go
    // Gives back the reference that AddRef took for the count above.
    members[1]->Release();
}

TEST(MultiFileStream, FanOutReachesEveryMemberAndReportsTheFirstFailure)
{
    TMulti t;
    // The failing member goes in first: a fan-out that gave up at the first error would leave the
    // good stream empty.
    auto bad = TSmartRef<IStream>::Adopt(new TFailingStream(STG_E_WRITEFAULT));
    auto good = CreateMemoryStream();
    t.m->AddStream(bad.Get());
    t.m->AddStream(good.Get());
    auto s = t.Stream();
    // 99 is neither the failing member's 0 nor the good member's 3, so an untouched count would
    // show.
    uint32_t written = 99;
    EXPECT_EQ(s->Write("abc", 3, &written), STG_E_WRITEFAULT);
    EXPECT_EQ(*MemoryStreamBytes(good.Get()), std::vector<uint8_t>({'a', 'b', 'c'}));
    EXPECT_EQ(written, 3u); // the last member's count

    uint8_t statBuf[sizeof(STATSTG)];
    // Stat is not passed on to the members: the first one would have answered STG_E_WRITEFAULT.
    EXPECT_EQ(s->Stat(reinterpret_cast<STATSTG*>(statBuf), 0), STG_E_UNIMPLEMENTEDFUNCTION);

    TMulti empty;
    uint64_t pos = 12345;
    // With no members there is nothing to fail, so the seek succeeds, and nobody writes the
    // position: it keeps the value set before the call.
    EXPECT_EQ(empty.Stream()->Seek(0, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos, 12345u);
}

TEST(MultiFileStream, CopyToStopsAtTheEndOfTheMembers)
{
    TMulti t;
    auto source = CreateMemoryStream(Bytes(5000));
    t.m->AddStream(source.Get());
    auto target = CreateMemoryStream();
    uint64_t read = 0, written = 0;
    // Asking for 10000 bytes of a 5000-byte member is no error; the caller learns of the short
    // copy only from the two counts.
    EXPECT_EQ(t.Stream()->CopyTo(target.Get(), 10000, &read, &written), S_OK);
    EXPECT_EQ(read, 5000u);
    EXPECT_EQ(written, 5000u);
    EXPECT_EQ(*MemoryStreamBytes(target.Get()), Bytes(5000));
}

TEST(MultiFileStream, CloneSharesMembersButNotTheList)
{
    TMulti t;
    auto a = CreateMemoryStream(), b = CreateMemoryStream();
    t.m->AddStream(a.Get());
    t.m->AddStream(b.Get());
    TSmartRef<IStream> clone;
    ASSERT_EQ(t.Stream()->Clone(clone.Put()), S_OK);
    TSmartRef<IMultiFileStream> cloneMembers;
    // The clone's member face is the same object as its stream face.
    ASSERT_EQ(clone->QueryInterface(IUnknown::iid, cloneMembers.PutVoid()), S_OK);
    EXPECT_EQ(cloneMembers->GetStreamCount(), 2u);
    // Emptying the clone's list must not touch the original's, so the original still counts two
    // members and its write still arrives in the first of them.
    EXPECT_EQ(cloneMembers->RemoveAllStreams(), S_OK);
    EXPECT_EQ(t.m->GetStreamCount(), 2u);
    EXPECT_EQ(t.Stream()->Write("x", 1, nullptr), S_OK);
    EXPECT_EQ(MemoryStreamBytes(a.Get())->size(), 1u);
}

// A download stopped midway: the file and the host's memory stream hold the same bytes.
TEST(MultiFileStream, TransferStoppedMidwayLeavesTheSameBytesInBoth)
{
    const QString path = TestHome() + QStringLiteral("/download.gsi");
    auto memory = CreateMemoryStream();
    size_t written = 0;
    {
        // The inner scope drops the file, the multi-file stream and its stream face before the
        // file is read back, so nothing still holds it open from here.
        TSmartRef<IStream> file;
        ASSERT_EQ(StgCreateFile(reinterpret_cast<const char16_t*>(path.utf16()), 0x1001, 0, file.Put()), S_OK);
        TMulti t;
        t.m->AddStream(memory.Get());
        t.m->AddStream(file.Get());
        auto s = t.Stream();
        // The last row is cut after four characters, so the stop falls inside a line. Two rows of
        // 31 bytes and these 4 make 66 bytes.
        for (const char* row : {"110001+0000A1 81..00+00001000\r\n", "110002+0000A2 81..00+00002000\r\n", "1100"}) {
            ASSERT_EQ(s->Write(row, uint32_t(strlen(row)), nullptr), S_OK);
            written += strlen(row);
        }
        // The user stops here: everything is released without a Commit.
    }
    const QByteArray onDisk = ReadWholeFile(path);
    const std::vector<uint8_t>& inMemory = *MemoryStreamBytes(memory.Get());
    EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), inMemory);
    // Equality alone would also hold for two streams that lost the same bytes; the count of what
    // was sent rules that out.
    EXPECT_EQ(inMemory.size(), written);
}
