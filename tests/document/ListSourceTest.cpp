// The colour and symbol lists that add-on modules get from the document: what they list, how
// they count and release, how they draw an item, and what they answer about ids, names and
// symbol interfaces, also for ids that were never handed out or whose symbol is gone.

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/GLSCadColorObject.h"
#include "document/GLSCadSymbolObject.h"
#include "document/IGUIListSource.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/IGCADSymbol.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/SymbolSteps.h"
#include "tests/support/TestEnv.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Checked by exact value, not with FAILED(), so a list source that answered E_FAIL or E_POINTER
// here would not pass.
constexpr HRESULT kFail = HResultFromBits(0x80000001u);
// Opaque magenta. A pixel that still has this value was not painted; it is far from the black,
// white and yellow the drawing tests look for.
constexpr QRgb kUntouched = 0xFFFF00FFu;

// A source as the document hands it out, released at the end of the test.
struct TSourceRef {
    // Holds the reference that GetListSource already counted, so nothing is added here and the
    // destructor gives back exactly one. It stays null when no source was handed out.
    IGUIListSource* p = nullptr;
    ~TSourceRef()
    {
        if (p)
            p->Release();
    }
    IGUIListSource* operator->() const { return p; }
};

// An object of the pen list that is not a pen symbol.
class TStranger final : public CCadListObject {
public:
    // The base class registers the object under the pen list while GetObjectID answers Font, so
    // the list's object count and its number of real pens differ by one.
    explicit TStranger(CCadManager* m) : CCadListObject(m, EObjectList::PenSymbols) {}
    ECadObjType GetObjectID() const override { return ECadObjType::Font; }
    void SaveData(CCadStreamWriter&) const override {}
    bool LoadData(CCadStreamReader&) override { return true; }
};

class ListSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1040 is the Windows language id for Italian. The tests look standard symbols up by
        // Italian names such as "Tratteggiato", and the messages are loaded before the manager is
        // created.
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
    }
    void TearDown() override
    {
        // The hook is reached through a free function and outlives the fixture. A lambda left
        // there would hold references to locals of a finished test.
        DocumentHooks().ChooseColour = nullptr;
        // The locals of the test body are gone by now, so each TSourceRef has released its source
        // before the document is destroyed.
        m_Doc.reset();
    }
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    CGCadPalette& Palette() const { return Mgr()->GetPalette(); }
    TSourceRef Source(int kind)
    {
        TSourceRef s;
        // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns one. Callers get a null pointer if this fails.
        EXPECT_EQ(m_Doc->GetListSource(kind, &s.p), S_OK);
        return s;
    }
    CPointSymbol* NewPointSymbol(const QString& name)
    {
        // Passing the manager is what puts the symbol in the point symbol list. The caller gets a
        // plain pointer and need not delete it; the interface test does so only to see what a
        // removed symbol leaves behind.
        auto* s = new CPointSymbol(nullptr, Mgr());
        s->SetName(name);
        s->SetDefinition(CSymbolSteps::Cross().Format());
        s->AutoCreateEUID();
        return s;
    }
    // A palette index past the sixteen classic colours that no list shows yet.
    int UnlistedIndex() const
    {
        // A used count from 0 to 245 means the colour list leaves the index out; 246 and more, or
        // a negative count, means it is listed. The result is -1 when no index from 200 up is
        // left.
        for (int i = 200; i < Palette().GetPalCount(); ++i)
            if (Palette().GetUsedCount(i) >= 0 && Palette().GetUsedCount(i) <= 245)
                return i;
        return -1;
    }
    static QImage Canvas(int w, int h)
    {
        // QImage does not initialise its pixels in this constructor, so without the fill the
        // checks for untouched pixels would read random values.
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(kUntouched);
        return img;
    }

    std::unique_ptr<CDocument> m_Doc;
};

TEST_F(ListSourceTest, TheDocumentHandsOutOneReferencePerKnownKind)
{
    IGUIListSource* out = nullptr;
    EXPECT_EQ(m_Doc->GetListSource(1, nullptr), E_POINTER);
    // An unknown kind is not an error: the call succeeds and gives null. The out pointer starts as
    // the bogus address 1 to prove that it is really overwritten.
    for (int kind : {0, 5, -1, 99}) {
        out = reinterpret_cast<IGUIListSource*>(1);
        EXPECT_EQ(m_Doc->GetListSource(kind, &out), S_OK);
        EXPECT_EQ(out, nullptr) << kind;
    }
    for (int kind : {1, 2, 3, 4}) {
        out = nullptr;
        ASSERT_EQ(m_Doc->GetListSource(kind, &out), S_OK);
        ASSERT_NE(out, nullptr) << kind;
        void* other = reinterpret_cast<void*>(1);
        // QueryInterface succeeds with a null pointer even for IUnknown, so callers have to test
        // the pointer and not the result code.
        EXPECT_EQ(out->QueryInterface(IUnknown::iid, &other), S_OK);
        EXPECT_EQ(other, nullptr);
        // The count goes 1, 2, 1, 0. The last Release destroys the source, so out must not be used
        // after it; the next round starts from null again.
        EXPECT_EQ(out->AddRef(), 2u);
        EXPECT_EQ(out->Release(), 1u);
        EXPECT_EQ(out->Release(), 0u) << "the module's reference was the only one";
    }

    // CreateCadManager is not called for this document, which is the difference from m_Doc.
    CDocument bare(nullptr, nullptr, nullptr, 1);
    for (int kind : {1, 2, 3, 4}) {
        out = reinterpret_cast<IGUIListSource*>(1);
        EXPECT_EQ(bare.GetListSource(kind, &out), S_OK);
        EXPECT_EQ(out, nullptr) << "no source without a CAD manager, kind " << kind;
    }
}

TEST_F(ListSourceTest, ReleaseAtZeroKeepsTheSource)
{
    // Built directly and not through GetListSource, a source starts with a count of 0. Release
    // must then neither wrap around nor delete; only a step from 1 to 0 destroys the object.
    auto* colours = new CGLSCadColorObject(Mgr());
    EXPECT_EQ(colours->Release(), 0u);
    EXPECT_EQ(colours->Release(), 0u);
    EXPECT_EQ(colours->GetFirstItemId(), 0) << "still alive after the releases at 0";
    EXPECT_EQ(colours->AddRef(), 1u);
    EXPECT_EQ(colours->Release(), 0u); // now it goes

    auto* pens = new CGLSCadSymbolObject(Mgr(), 3);
    EXPECT_EQ(pens->Release(), 0u);
    // Another use after a Release at 0; the pen list already has symbols, so a living source gives
    // a nonzero id.
    EXPECT_NE(pens->GetFirstItemId(), 0);
    // Takes the count from 0 to 1 so that the next Release really frees the object.
    pens->AddRef();
    pens->Release();
}

TEST_F(ListSourceTest, ColourListHasByLayerThePickersColoursAndOtherColour)
{
    TSourceRef src = Source(1);
    int listed = 0;
    // Each comparison adds 0 or 1. Index 0 is left out because id 0 is the by layer entry, which
    // is added below together with other colour: 20 listed indexes would give 22 items.
    for (int i = 1; i < Palette().GetPalCount(); ++i)
        listed += Palette().GetUsedCount(i) > 245 || Palette().GetUsedCount(i) < 0;
    ASSERT_EQ(src->GetItemCount(), listed + 2);
    EXPECT_EQ(src->GetFirstItemId(), 0);
    EXPECT_EQ(src->GetItemId(0), 0);
    EXPECT_EQ(src->GetItemId(1), 1);
    // Other colour has the fixed id 257 and closes the list, however many palette colours stand
    // before it.
    EXPECT_EQ(src->GetItemId(src->GetItemCount() - 1), 257);
    // Positions outside the list give -1 here, since 0 is a real colour id. The symbol lists give
    // 0 instead, where an id is an address.
    EXPECT_EQ(src->GetItemId(src->GetItemCount()), -1);
    EXPECT_EQ(src->GetItemId(-1), -1);
    int32_t w = -1, h = -1;
    EXPECT_EQ(src->GetItemSize(&w, &h), S_OK);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(src->GetItemSize(nullptr, &h), E_POINTER);

    // All three start with nonzero values, so the checks below show that a failing call still
    // clears its out parameter.
    uint32_t ident = 7;
    void* object = reinterpret_cast<void*>(1);
    intptr_t id = 7;
    // Colours have neither identifiers nor interfaces. Unlike in the symbol lists, even a null
    // interface fails here instead of giving id 0.
    EXPECT_EQ(src->GetItemIdentifier(1, &ident), kFail);
    EXPECT_EQ(ident, 0u);
    EXPECT_EQ(src->GetItemInterface(1, IGCADPointSymbol::iid, &object), kFail);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(src->GetItemOfInterface(IGCADPointSymbol::iid, nullptr, &id), kFail);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(src->Reserved01(&id), kFail);
}

TEST_F(ListSourceTest, IndexOfAnUnlistedPaletteIndexListsIt)
{
    TSourceRef src = Source(1);
    const int extra = UnlistedIndex();
    ASSERT_GT(extra, 0);
    const int before = src->GetItemCount();
    int32_t index = -5;
    // This looks like a plain query but changes the list: asking for the position of an unlisted
    // palette index inserts it, so positions and counts read earlier may no longer hold.
    ASSERT_EQ(src->GetItemIndex(extra, &index), S_OK);
    EXPECT_EQ(src->GetItemCount(), before + 1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(src->GetItemId(index), extra);
    // The new entry goes in before the last one, so a position after it moves up by one.
    EXPECT_EQ(src->GetItemId(src->GetItemCount() - 1), 257) << "other colour stays last";
    // The palette remembers it: a new source lists it from the start.
    EXPECT_EQ(Source(1)->GetItemCount(), before + 1);

    // What can never be listed gives -1 and changes nothing.
    for (intptr_t id : {intptr_t(-1), intptr_t(256), intptr_t(100000), intptr_t(-100000)}) {
        // Reset in each round so that -1 has to come from this call. Id 256 is refused here
        // although GetItemInfo answers for it.
        index = 5;
        EXPECT_EQ(src->GetItemIndex(id, &index), S_OK);
        EXPECT_EQ(index, -1) << id;
    }
    EXPECT_EQ(src->GetItemCount(), before + 1);
    EXPECT_EQ(src->GetItemIndex(1, nullptr), E_POINTER);
}

TEST_F(ListSourceTest, FindItemTakesAPaletteIndexOrTheNearestColour)
{
    TSourceRef src = Source(1);
    intptr_t id = 0;
    // The key is four 32-bit integers: palette index, red, green, blue. An index outside the
    // palette, here -1, makes the search go by colour.
    const int32_t red[4] = {-1, 255, 0, 0};
    ASSERT_EQ(src->FindItem(sizeof red, red, &id), S_OK);
    EXPECT_EQ(id, Palette().GetColorIndexNearest(qRgb(255, 0, 0)));
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(Palette().GetScreenColor(int(id)) & 0xFFFFFF, 0xFF0000u);

    // A colour only an unlisted index holds is found all the same, and stays unlisted.
    const int extra = UnlistedIndex();
    const QRgb c = Palette().GetScreenColor(extra);
    // 100000 is past the end of the palette and has the same effect as -1: the three colour values
    // decide.
    const int32_t key[4] = {100000, qRed(c), qGreen(c), qBlue(c)};
    const int count = src->GetItemCount();
    ASSERT_EQ(src->FindItem(sizeof key, key, &id), S_OK);
    // Compares colours and not indexes, because another palette index may hold the same colour and
    // be just as near.
    EXPECT_EQ(Palette().GetScreenColor(int(id)) & 0xFFFFFF, c & 0xFFFFFF);
    // FindItem leaves the list alone, where GetItemIndex would have added the entry.
    EXPECT_EQ(src->GetItemCount(), count);

    // A valid index wins over the colour behind it: the result is 42, although the key also says
    // pure red.
    const int32_t byIndex[4] = {42, 255, 0, 0};
    ASSERT_EQ(src->FindItem(sizeof byIndex, byIndex, &id), S_OK);
    EXPECT_EQ(id, 42);

    // Four 32-bit integers take 16 bytes; a key one byte shorter is refused before any of it
    // counts.
    EXPECT_EQ(src->FindItem(15, byIndex, &id), kFail);
    EXPECT_EQ(src->FindItem(16, nullptr, &id), kFail);
    EXPECT_EQ(src->FindItem(16, byIndex, nullptr), E_POINTER);
}

TEST_F(ListSourceTest, ColourItemInformationIsTheIdAndItsScreenColour)
{
    TSourceRef src = Source(1);
    const QRgb one = Palette().GetScreenColor(1);
    // Sizes above 16 are accepted and smaller ones refused. Ids 0, 256 and 257 have no palette
    // colour to show and answer white.
    struct Case {
        intptr_t id;
        int32_t size;
        HRESULT result;
        QRgb rgb;
    } cases[] = {
        {1, 16, S_OK, one},
        {1, 64, S_OK, one},
        {0, 16, S_OK, qRgb(255, 255, 255)},
        {256, 16, S_OK, qRgb(255, 255, 255)},
        {257, 16, S_OK, qRgb(255, 255, 255)},
        {-1, 16, kFail, 0},
        {1, 15, kFail, 0},
        {1, 0, kFail, 0},
    };
    for (const Case& c : cases) {
        // Filled with 9 so that writes show. Whatever size the caller names, four integers are
        // written, and info[4] must keep its 9.
        int32_t info[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(src->GetItemInfo(c.id, c.size, info), c.result) << c.id << " " << c.size;
        if (c.result == S_OK) {
            EXPECT_EQ(info[0], c.id);
            EXPECT_EQ(info[1], qRed(c.rgb));
            EXPECT_EQ(info[2], qGreen(c.rgb));
            EXPECT_EQ(info[3], qBlue(c.rgb));
        }
        EXPECT_EQ(info[4], 9) << "nothing past the four integers";
    }
}

TEST_F(ListSourceTest, ColourItemActionOpensThePickerForOtherColour)
{
    TSourceRef src = Source(1);
    int32_t action = -1;
    intptr_t newId = 0;
    // Id -1 stands for no selection. The call itself succeeds and the answer is in the action
    // code.
    EXPECT_EQ(src->ItemAction(-1, &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_NO_ITEM);
    // An ordinary colour needs no dialog: it comes back as the new id and the list stays as it
    // was.
    EXPECT_EQ(src->ItemAction(5, &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_NONE);
    EXPECT_EQ(newId, 5);

    // Without windows nothing is chosen: by layer.
    EXPECT_EQ(src->ItemAction(257, &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_LIST_CHANGED);
    EXPECT_EQ(newId, 0);

    const int extra = UnlistedIndex();
    const int before = src->GetItemCount();
    // The hook stands in for the colour picker: it writes the chosen index and returns true to
    // accept. It captures locals by reference, which holds because it is called only within this
    // test.
    DocumentHooks().ChooseColour = [&](CGCadPalette* palette, int& index) {
        EXPECT_EQ(palette, &Palette());
        index = extra;
        return true;
    };
    EXPECT_EQ(src->ItemAction(257, &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_LIST_CHANGED);
    EXPECT_EQ(newId, extra);
    EXPECT_EQ(src->GetItemCount(), before + 1) << "the chosen colour is listed from now on";

    DocumentHooks().ChooseColour = [](CGCadPalette*, int& index) {
        // The index is set although the hook refuses, to prove that the return value decides and
        // the 3 is ignored.
        index = 3;
        return false;
    };
    EXPECT_EQ(src->ItemAction(257, &action, &newId), S_OK);
    EXPECT_EQ(newId, 0) << "cancelled: by layer";
    EXPECT_EQ(src->ItemAction(257, nullptr, &newId), E_POINTER);
}

TEST_F(ListSourceTest, ColourItemIsDrawnWithItsSwatch)
{
    TSourceRef src = Source(1);
    QImage img = Canvas(120, 13);
    // The right and bottom values name the last column and row of the 120 x 13 canvas.
    const SGLSRect r{0, 0, 119, 12};
    {
        // The inner block ends the painter before the image is read or replaced; a QImage must not
        // be reassigned while a painter is active on it.
        QPainter p(&img);
        EXPECT_EQ(src->DrawItem(1, &p, &r, 0), S_OK);
    }
    // Swatch from (2, 2) to (10, 10), black edge, palette colour inside; white around it.
    EXPECT_EQ(img.pixel(6, 6), Palette().GetScreenColor(1) | 0xFF000000u);
    EXPECT_EQ(img.pixel(2, 6), 0xFF000000u);
    // White and not magenta: the item paints its whole background, not only the swatch.
    EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(1, 6), 0xFFFFFFFFu);

    // Black and white: black below the diagonal, white above.
    img = Canvas(120, 13);
    {
        QPainter p(&img);
        EXPECT_EQ(src->DrawItem(7, &p, &r, 0), S_OK);
    }
    // The swatch runs from (2, 2) to (10, 10), so its diagonal is y = x: (4, 8) lies below it and
    // (8, 4) above.
    EXPECT_EQ(img.pixel(4, 8), 0xFF000000u);
    EXPECT_EQ(img.pixel(8, 4), 0xFFFFFFFFu);

    // Nothing for no item; only the background for an id the list does not hold.
    img = Canvas(120, 13);
    {
        QPainter p(&img);
        // Id -1 succeeds without painting, as the check for kUntouched after this block shows.
        EXPECT_EQ(src->DrawItem(-1, &p, &r, 0), S_OK);
        EXPECT_EQ(src->DrawItem(1, nullptr, &r, 0), E_POINTER);
        EXPECT_EQ(src->DrawItem(1, &p, nullptr, 0), E_POINTER);
    }
    EXPECT_EQ(img.pixel(6, 6), kUntouched);
    {
        QPainter p(&img);
        EXPECT_EQ(src->DrawItem(256, &p, &r, 0), S_OK);
    }
    EXPECT_EQ(img.pixel(6, 6), 0xFFFFFFFFu);
}

TEST_F(ListSourceTest, SymbolListsHoldTheirKindsSymbols)
{
    CPointSymbol* croce = NewPointSymbol(QStringLiteral("Croce"));
    TSourceRef points = Source(2);
    // The ids of a symbol list are the addresses of the symbols as integers, and positions follow
    // the manager's list.
    EXPECT_EQ(points->GetItemCount(), Mgr()->GetObjectCount(EObjectList::PointSymbols));
    int32_t index = -1;
    EXPECT_EQ(points->GetItemIndex(reinterpret_cast<intptr_t>(croce), &index), S_OK);
    ASSERT_GE(index, 0);
    EXPECT_EQ(points->GetItemId(index), reinterpret_cast<intptr_t>(croce));
    EXPECT_EQ(points->GetFirstItemId(), reinterpret_cast<intptr_t>(Mgr()->GetObjectPtr(EObjectList::PointSymbols, 0)));
    int32_t w = -1, h = -1;
    EXPECT_EQ(points->GetItemSize(&w, &h), S_OK);
    EXPECT_EQ(h, 22);

    // Ids that are not listed symbols are never read: another kind's symbol, any address.
    int local = 0;
    // A living object of the wrong kind. It must be turned away by comparing its address with the
    // listed symbols, the same way as the address of a local integer.
    CBaseEntity* pen = Mgr()->GetObjectPtr(EObjectList::PenSymbols, 0);
    for (intptr_t id : {reinterpret_cast<intptr_t>(pen), reinterpret_cast<intptr_t>(&local), intptr_t(0)}) {
        index = 3;
        EXPECT_EQ(points->GetItemIndex(id, &index), S_OK);
        EXPECT_EQ(index, -1);
        char name[16] = "x";
        EXPECT_EQ(points->GetItemInfo(id, sizeof name, name), kFail);
    }

    int32_t action = -1;
    intptr_t newId = -1;
    // In a symbol list 0 means no item, as -1 does in the colour list.
    EXPECT_EQ(points->ItemAction(0, &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_NO_ITEM);
    EXPECT_EQ(points->ItemAction(reinterpret_cast<intptr_t>(croce), &action, &newId), S_OK);
    EXPECT_EQ(action, GLS_ACTION_NONE);
}

TEST_F(ListSourceTest, PenCountIsTheObjectListsEvenWithStrangersInIt)
{
    new TStranger(Mgr()); // the manager owns it
    TSourceRef pens = Source(3);
    // The count includes the stranger but the ids skip it. With 4 pens and the stranger the count
    // is 5, positions 0 to 3 give ids and position 4 gives 0, so a caller walking the list has to
    // expect a 0.
    const int inList = Mgr()->GetObjectCount(EObjectList::PenSymbols);
    EXPECT_EQ(pens->GetItemCount(), inList);
    // The stranger is not listed: the last position holds nothing.
    EXPECT_EQ(pens->GetItemId(inList - 1), 0);
    EXPECT_NE(pens->GetItemId(inList - 2), 0);
    // Kind 5 is one the document gives no source for, so the object is built directly. It counts
    // nothing, and the AddRef and Release around the checks free it.
    auto* other = new CGLSCadSymbolObject(Mgr(), 5);
    other->AddRef();
    EXPECT_EQ(other->GetItemCount(), 0);
    EXPECT_EQ(other->GetFirstItemId(), 0);
    other->Release();
}

TEST_F(ListSourceTest, SymbolInformationAndFindByNameIgnoringCase)
{
    TSourceRef pens = Source(3);
    const auto* dashed = Mgr()->GetObjectByName(QStringLiteral("Tratteggiato"), EObjectList::PenSymbols);
    ASSERT_NE(dashed, nullptr);
    const intptr_t id = reinterpret_cast<intptr_t>(dashed);

    char name[32];
    // Bytes that still hold 'x' after a call were not written.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(pens->GetItemInfo(id, sizeof name, name), S_OK);
    EXPECT_STREQ(name, "Tratteggiato");
    std::memset(name, 'x', sizeof name);
    // A size of 4 leaves room for three characters and the terminating zero, so "Tratteggiato" is
    // cut to "Tra" and name[4] stays as it was.
    ASSERT_EQ(pens->GetItemInfo(id, 4, name), S_OK);
    EXPECT_STREQ(name, "Tra") << "at most size - 1 characters";
    EXPECT_EQ(name[4], 'x');
    EXPECT_EQ(pens->GetItemInfo(id, 0, name), kFail);
    EXPECT_EQ(pens->GetItemInfo(0, 32, name), kFail);

    // A name ends at the size or at a zero byte, whichever comes first: 13 covers the 12 letters
    // of "tratteggiato" and its zero, while 6 cuts "SolidoXYZ" to "Solido". The whole name must
    // match, so "Solid" finds nothing.
    struct Case {
        const char* key;
        int32_t size;
        const char* found; // null: none
    } cases[] = {
        {"tratteggiato", 13, "Tratteggiato"},
        {"PUNTEGGIATO", 12, "Punteggiato"},
        {"SolidoXYZ", 6, "Solido"}, // the key's size ends the name
        {"Solid", 6, nullptr},
        {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        intptr_t got = -1;
        const HRESULT hr = pens->FindItem(c.size, c.key, &got);
        if (c.found) {
            EXPECT_EQ(hr, S_OK) << c.key;
            EXPECT_EQ(got, reinterpret_cast<intptr_t>(
                               Mgr()->GetObjectByName(QString::fromLatin1(c.found), EObjectList::PenSymbols)));
        } else {
            EXPECT_EQ(hr, kFail) << c.key;
            // A failed search clears the id, so the -1 it started with does not stay.
            EXPECT_EQ(got, 0);
        }
    }
    intptr_t got = -1;
    EXPECT_EQ(pens->FindItem(0, "Solido", &got), kFail);
    EXPECT_EQ(pens->FindItem(7, nullptr, &got), kFail);
}

TEST_F(ListSourceTest, SymbolInterfacesConvertBothWays)
{
    CPointSymbol* croce = NewPointSymbol(QStringLiteral("Croce"));
    croce->SetSymbolID(0xC0FFEE);
    TSourceRef points = Source(2);
    const intptr_t id = reinterpret_cast<intptr_t>(croce);

    void* object = nullptr;
    ASSERT_EQ(points->GetItemInterface(id, IGCADPointSymbol::iid, &object), S_OK);
    ASSERT_NE(object, nullptr);
    // The cast from void* is right only because GetItemInterface hands out a pointer of exactly
    // the requested interface type.
    auto* face = static_cast<IGCADPointSymbol*>(object);
    EXPECT_EQ(face->IGetEUID(), croce->GetEUID());
    EXPECT_EQ(face->IGetObjectID(), 3);
    CLWideStr name;
    EXPECT_EQ(face->IGetName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), QStringLiteral("Croce"));
    void* again = nullptr;
    EXPECT_EQ(face->QueryInterface(IGCADPointSymbol::iid, &again), S_OK);
    EXPECT_EQ(again, object);
    EXPECT_EQ(face->QueryInterface(IGCADPenSymbol::iid, &again), E_NOINTERFACE);

    intptr_t back = 0;
    // The way back from interface to id; it must give the very id the interface was asked for.
    EXPECT_EQ(points->GetItemOfInterface(IGCADPointSymbol::iid, face, &back), S_OK);
    EXPECT_EQ(back, id);
    uint32_t ident = 0;
    EXPECT_EQ(points->GetItemIdentifier(id, &ident), S_OK);
    EXPECT_EQ(ident, 0xC0FFEEu);
    EXPECT_EQ(face->IGetSymbolID(), 0xC0FFEEu);

    // Null ids and interfaces give null; another kind's id fails.
    EXPECT_EQ(points->GetItemInterface(0, IGCADPointSymbol::iid, &object), S_OK);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(points->GetItemInterface(id, IGCADPenSymbol::iid, &object), kFail);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(points->GetItemOfInterface(IGCADPointSymbol::iid, nullptr, &back), S_OK);
    EXPECT_EQ(back, 0);
    // The interface is known, but it is not of the kind asked for, so it fails rather than giving
    // the id.
    EXPECT_EQ(points->GetItemOfInterface(IGCADBrushSymbol::iid, face, &back), kFail);
    // A pointer the engine never handed out is not read.
    int local = 0;
    // The pointer leads to a plain integer. It has to be looked up among the interfaces handed
    // out, since calling through it would crash.
    EXPECT_EQ(points->GetItemOfInterface(IGCADPointSymbol::iid, reinterpret_cast<IUnknown*>(&local), &back), kFail);
    EXPECT_EQ(back, 0);

    // The symbol goes: the list no longer holds it and its interface answers as for nothing.
    delete croce;
    // The id is now the address of a deleted object. It may be compared with the listed addresses
    // but not followed.
    EXPECT_EQ(points->GetItemInterface(id, IGCADPointSymbol::iid, &object), kFail);
    EXPECT_EQ(points->GetItemOfInterface(IGCADPointSymbol::iid, face, &back), kFail);
    // The interface object outlives its symbol and has to notice that it is gone. Its failure is
    // E_FAIL, not the list source's kFail.
    EXPECT_EQ(face->IGetObjectID(), 0);
    EXPECT_EQ(face->IGetName(&name), E_FAIL);
    int32_t index = 0;
    EXPECT_EQ(points->GetItemIndex(id, &index), S_OK);
    EXPECT_EQ(index, -1);
    QImage img = Canvas(150, 22);
    const SGLSRect r{0, 0, 149, 21};
    {
        QPainter p(&img);
        // Drawing a vanished symbol succeeds and leaves even the background alone, unlike an
        // unlisted colour id, which gets a white one.
        EXPECT_EQ(points->DrawItem(id, &p, &r, 0), S_OK);
    }
    EXPECT_EQ(img.pixel(10, 10), kUntouched);
}

// Pixels near a colour (smoothed edges included) in a rectangle of the image.
int CountColour(const QImage& img, const QRect& r, QRgb c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Adds 1 when the three channel differences sum to less than 150. Against black, the
            // grey (40, 40, 40) differs by 120 and counts; (50, 50, 50) differs by 150 and does
            // not.
            n += std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c)) + std::abs(qBlue(p) - qBlue(c)) < 150;
        }
    return n;
}

TEST_F(ListSourceTest, SymbolItemsAreDrawnInTheirPreviewBox)
{
    const SGLSRect r{0, 0, 149, 21}; // box 3 pixels in: height 16, pen and brush width 44
    // The third rectangle covers columns 60 to 149, well to the right of even the wide box, which
    // ends at column 46.
    const QRect box(3, 3, 16, 16), wideBox(3, 3, 44, 16), beyond(60, 0, 90, 22);
    const QPalette colours = QGuiApplication::palette();
    struct Case {
        int kind;
        QRect box;
    } cases[] = {{2, box}, {3, wideBox}, {4, wideBox}};
    for (const Case& c : cases) {
        TSourceRef src = Source(c.kind);
        const intptr_t id = src->GetFirstItemId();
        ASSERT_NE(id, 0);
        QImage img = Canvas(150, 22);
        {
            QPainter p(&img);
            ASSERT_EQ(src->DrawItem(id, &p, &r, 0), S_OK);
        }
        // Asks only for more than three pixels near the colour, because the exact number depends
        // on the symbol and on edge smoothing.
        EXPECT_GT(CountColour(img, c.box, qRgb(0, 0, 0)), 3) << "black preview, kind " << c.kind;
        EXPECT_EQ(CountColour(img, QRect(0, 0, 150, 22), kUntouched), 0) << "the item is filled";
        // (1, 1) lies outside the preview box, so it shows the plain item background.
        EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, colours.color(QPalette::Window).rgb() & 0xFFFFFF);

        img = Canvas(150, 22);
        {
            QPainter p(&img);
            ASSERT_EQ(src->DrawItem(id, &p, &r, GLS_DRAW_SELECTED), S_OK);
        }
        EXPECT_GT(CountColour(img, c.box, qRgb(255, 255, 0)), 3) << "yellow when selected, kind " << c.kind;
        EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, colours.color(QPalette::Highlight).rgb() & 0xFFFFFF);
        EXPECT_EQ(CountColour(img, beyond, qRgb(255, 255, 0)), 0) << "the preview keeps to its box";
    }
}

TEST_F(ListSourceTest, ASourceKeptPastItsDocumentAnswersAsWithoutAManager)
{
    // Plain pointers instead of TSourceRef, because the results of the final Release calls are
    // checked below.
    IGUIListSource* colours = nullptr;
    IGUIListSource* points = nullptr;
    ASSERT_EQ(m_Doc->GetListSource(1, &colours), S_OK);
    ASSERT_EQ(m_Doc->GetListSource(2, &points), S_OK);
    // Kept as an id whose symbol dies with the document; the calls below must not follow it.
    const intptr_t symbol = points->GetFirstItemId();
    ASSERT_NE(symbol, 0);
    m_Doc.reset(); // the module still holds its lists

    EXPECT_EQ(colours->GetItemCount(), 0);
    EXPECT_EQ(points->GetItemCount(), 0);
    EXPECT_EQ(points->GetItemId(0), 0);
    int32_t index = 7;
    // The two lists differ here: the colour list fails and leaves the index alone, while the
    // symbol list succeeds and writes -1.
    EXPECT_EQ(colours->GetItemIndex(3, &index), kFail);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(points->GetItemIndex(symbol, &index), S_OK);
    EXPECT_EQ(index, -1);
    int32_t info[4] = {};
    EXPECT_EQ(colours->GetItemInfo(1, sizeof info, info), kFail);
    intptr_t id = 0;
    EXPECT_EQ(points->FindItem(6, "Punto", &id), kFail);
    QImage img = Canvas(100, 22);
    const SGLSRect r{0, 0, 99, 21};
    {
        QPainter p(&img);
        // Without a manager both lists report success and paint nothing, not even a background.
        EXPECT_EQ(colours->DrawItem(1, &p, &r, 0), S_OK);
        EXPECT_EQ(points->DrawItem(symbol, &p, &r, 0), S_OK);
    }
    EXPECT_EQ(img.pixel(5, 5), kUntouched);
    // The lifetime of a source depends on its own count alone, so the release works after the
    // document is gone.
    EXPECT_EQ(colours->Release(), 0u);
    EXPECT_EQ(points->Release(), 0u);
}
} // namespace
