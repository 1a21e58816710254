#include "drivers/Geotronics/GeodimeterJob.h"

#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/ResectionRecord.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/storage/TokenizedReader.h"
#include "platform/strings/Split.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

constexpr int32_t kMaxLabel = 255;
// How far a reference row looks ahead for the coordinate row that makes it an observation.
constexpr size_t kReferenceLookAhead = 10;
// An item whose label holds a damaged byte has a negative label: kDamagedLabel with a bit for each
// kind of row it may have been, so that a row that may have opened a station or a point still
// opens one, marked damaged, and what follows stays off the one before.
constexpr int32_t kDamagedLabel = int32_t(0x80000000u);
constexpr int32_t kMayBeStation = 1;
constexpr int32_t kMayBeHeight = 2;
constexpr int32_t kMayBePoint = 4;
constexpr int32_t kMayBeVertical = 8;

bool IsUsable(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

std::u16string Trimmed(std::u16string_view text)
{
    return std::u16string(TrimBlanksW(text));
}

bool StartsWith(std::u16string_view text, std::u16string_view head)
{
    return text.substr(0, head.size()) == head;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// ---- writer ----------------------------------------------------------------------------------

class TRowWriter {
public:
    explicit TRowWriter(ITextStream* text) : m_text(text) {}
    void Text(int32_t label, std::u16string_view value)
    {
        std::u16string row = std::u16string(u"") + Label(label) + u"=";
        row.append(value);
        m_text->WriteLine(row.c_str());
    }
    void Distance(int32_t label, double v)
    {
        CLWideStr text;
        if (FormatDistanceText(m_units, 0, 4, text, v))
            Text(label, text);
    }
    void Angle(int32_t label, double v)
    {
        CLWideStr text;
        if (FormatAngleText(m_units, 0, 4, text, v))
            Text(label, text);
    }
    void DistanceIfUsable(int32_t label, double v)
    {
        if (IsUsable(v))
            Distance(label, v);
    }
    void AngleIfUsable(int32_t label, double v)
    {
        if (IsUsable(v))
            Angle(label, v);
    }
    // 37, 38, 39 from 42, 41, 43; an elevation the object lacks is written as 0.
    void Coordinates(IDRJobObject* object)
    {
        double e = UNDEFINED_REAL, n = UNDEFINED_REAL, h = UNDEFINED_REAL;
        object->GetValue(DRA_EAST, &e);
        object->GetValue(DRA_NORTH, &n);
        object->GetValue(DRA_HEIGHT, &h);
        if (!IsUsable(e) || !IsUsable(n))
            return;
        Distance(37, n);
        Distance(38, e);
        Distance(39, IsUsable(h) ? h : 0.0);
    }

private:
    static std::u16string Label(int32_t label)
    {
        const std::string s = std::to_string(label);
        return std::u16string(s.begin(), s.end());
    }
    ITextStream* m_text;
    NumberUnitSettings m_units;
};

double ValueOf(IDRJobObject* object, int32_t attribute)
{
    double v = UNDEFINED_REAL;
    object->GetValue(attribute, &v);
    return v;
}

std::u16string TextOf(IDRJobObject* object, HRESULT (IDRJobObject::*get)(CLWideStr*))
{
    CLWideStr text;
    (object->*get)(&text);
    return Trimmed(text);
}

void WriteStation(TRowWriter& w, IDRStation* station)
{
    int32_t count = 0;
    station->GetMeasuredPointCount(&count);
    if (count <= 0)
        return;
    CLWideStr name;
    station->GetName(&name);
    w.Text(2, name);
    double ih = UNDEFINED_REAL;
    station->GetInstrumentHeight(&ih);
    w.DistanceIfUsable(3, ih);
    const std::u16string code = TextOf(station, &IDRJobObject::GetCode);
    if (!code.empty())
        w.Text(4, code);
    // the station's own coordinates have no elevation row when it lacks one
    const double e = ValueOf(station, DRA_EAST), n = ValueOf(station, DRA_NORTH), h = ValueOf(station, DRA_HEIGHT);
    if (IsUsable(e) && IsUsable(n)) {
        w.Distance(37, n);
        w.Distance(38, e);
        w.DistanceIfUsable(39, h);
    }
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRMeasuredPoint> p;
        if (FAILED(station->GetMeasuredPoint(i, p.Put())) || !p)
            continue;
        CLWideStr pname;
        p->GetName(&pname);
        w.Text(5, pname);
        const std::u16string pcode = TextOf(p.Get(), &IDRJobObject::GetCode);
        if (!pcode.empty())
            w.Text(4, pcode);
        double th = UNDEFINED_REAL;
        p->GetTargetHeight(&th);
        w.DistanceIfUsable(6, th);
        w.AngleIfUsable(7, ValueOf(p.Get(), DRA_HZ));
        w.DistanceIfUsable(11, ValueOf(p.Get(), DRA_HDIST));
        w.DistanceIfUsable(10, ValueOf(p.Get(), DRA_DHEIGHT));
        w.DistanceIfUsable(9, ValueOf(p.Get(), DRA_SDIST));
        w.AngleIfUsable(8, ValueOf(p.Get(), DRA_V));
        w.Coordinates(p.Get());
    }
}

// ---- reader: items ---------------------------------------------------------------------------

// The label number of the text before '=', counted from after its first comma; -1 when it does
// not read or lies outside 0..255.
int32_t LabelNumber(std::u16string_view label)
{
    const size_t comma = label.find(u',');
    if (comma != std::u16string_view::npos)
        label = label.substr(comma + 1);
    const int32_t number = LStrToIntDefW(label, -1);
    return number < 0 || number > kMaxLabel ? -1 : number;
}

// A byte a cable or a card damaged: a control byte other than the blanks of a row.
bool IsDamagedByte(char16_t c)
{
    return c < u' ' && c != u'\t' && c != u'\r' && c != u'\n';
}

// Whether a label holding damaged bytes may have been the label: its digits left stand in the
// label's, in their order, and the damaged bytes fill at most the rest.
bool MayBeLabel(std::u16string_view digits, size_t damaged, int32_t label)
{
    const std::string text = std::to_string(label);
    if (text.size() > digits.size() + damaged)
        return false;
    size_t k = 0;
    for (char16_t c : digits) {
        while (k < text.size() && char16_t(text[k]) != c)
            ++k;
        if (k == text.size())
            return false;
        ++k;
    }
    return true;
}

// The label of an item whose label text holds a damaged byte: kDamagedLabel with the bits of
// what the label may have been. 0 when the text holds no damaged byte, or a sign no label has.
int32_t DamagedLabel(std::u16string_view label)
{
    const size_t comma = label.find(u',');
    if (comma != std::u16string_view::npos)
        label = label.substr(comma + 1);
    std::u16string digits;
    size_t damaged = 0;
    for (char16_t c : TrimBlanksW(label)) {
        if (IsDamagedByte(c))
            ++damaged;
        else if (c >= u'0' && c <= u'9')
            digits.push_back(c);
        else
            return 0;
    }
    if (damaged == 0)
        return 0;
    int32_t bits = 0;
    const auto may = [&](std::initializer_list<int32_t> labels, int32_t bit) {
        for (int32_t l : labels)
            if (MayBeLabel(digits, damaged, l))
                bits |= bit;
    };
    may({2}, kMayBeStation);
    may({3}, kMayBeHeight);
    may({5, 62}, kMayBePoint);
    may({8, 18}, kMayBeVertical);
    return kDamagedLabel | bits;
}

// False when the piece gives no item.
bool AppendItem(std::u16string_view piece, GeodimeterItemList& items)
{
    const size_t eq = piece.find(u'=');
    if (eq == std::u16string_view::npos)
        return false;
    int32_t number = LabelNumber(piece.substr(0, eq));
    if (number < 0) {
        number = DamagedLabel(piece.substr(0, eq));
        if (number == 0)
            return false;
    }
    items.push_back(number, Trimmed(piece.substr(eq + 1)));
    return true;
}

// The instrument ends a transfer with its prompt, which a download may keep as a row of its own,
// as it may keep an end-of-file byte.
bool IsPromptOrBlank(std::u16string_view row)
{
    return std::all_of(row.begin(), row.end(), [](char16_t c) { return IsBlankW(c) || c == u'>' || c == u'$'; });
}

// ---- reader: state ---------------------------------------------------------------------------

class TGeodimeterReader {
public:
    TGeodimeterReader(IDRJob* job, int32_t model, bool codesPrecedePoints, const GeodimeterItemList& items)
        : m_job(job), m_codesPrecede(codesPrecedePoints), m_items(items)
    {
        if (model == 15)
            m_units.AngleUnit = 10;
    }
    HRESULT Run();
    // Items of which nothing could be placed.
    int64_t Unread() const { return m_unread; }

private:
    double Distance(const GeodimeterValue& text) const
    {
        double v = UNDEFINED_REAL;
        ScanDistanceView(text, v, m_units);
        return v;
    }
    double Angle(const GeodimeterValue& text) const
    {
        double v = UNDEFINED_REAL;
        ScanAngleView(text, v, m_units);
        return v;
    }
    // Whether the item is a number that does not read whole (a letter, a NUL, a byte left over):
    // its row is told as unread, and nothing of it is placed.
    bool Damaged(const GeodimeterItem& item) const;
    void HandleItem(size_t index);
    // An item that does not read whole: a row that may have opened a station or a point still
    // opens one, marked damaged.
    void DamagedItem(size_t index);
    void DamagedStation(bool namesPlaceholder);
    void DamagedPoint();
    void StationRow(const GeodimeterValue& name);
    void HeightRow(const GeodimeterValue& value);
    void CodeRow(const GeodimeterValue& value);
    void PointRow(const GeodimeterValue& value);
    void ReferenceRow(size_t index);
    void AddObservation(const char16_t* name);
    void Coordinate(int32_t label, const GeodimeterValue& value);
    void NormaliseFaces();
    void ApplyCode(const char16_t* code);

    // Whether a P20 block starts at index a, and its last index.
    bool CheckP20Block(size_t a, size_t& last) const;
    // Fills the free station from items a..e; next is where the reading goes on.
    HRESULT ReadP20Block(size_t a, size_t e, size_t& next);
    // The first item with the label from index from on, over at most count items.
    bool FindForward(size_t from, size_t count, int32_t label, size_t& found) const;

    IDRJob* m_job;
    bool m_codesPrecede;
    const GeodimeterItemList& m_items;
    NumberUnitSettings m_units;
    TSmartRef<IDRStation> m_station;
    TSmartRef<IDRMeasuredPoint> m_point;
    TSmartRef<IDRKnownPoint> m_known;
    bool m_placeholder = false;
    bool m_stationFresh = false; // no point was opened since the station was
    bool m_faceUnknown = false;  // a vertical angle of the point was damaged: its face is not known
    std::u16string m_pendingCode;
    int64_t m_unread = 0;
};

HRESULT TGeodimeterReader::Run()
{
    HRESULT result = S_OK;
    size_t i = 0;
    while (i < m_items.size()) {
        size_t e = 0;
        if (CheckP20Block(i, e)) {
            size_t next = e + 1;
            const HRESULT hr = ReadP20Block(i, e, next);
            if (hr == E_ABORT) {
                // a block without its station rows ends the reading; what was read stays
                result = E_FAIL;
                break;
            }
            // the first failing block is the one reported
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
            i = next;
            continue;
        }
        HandleItem(i);
        ++i;
    }
    if (m_point)
        NormaliseFaces();
    m_point.Reset();
    m_known.Reset();
    m_station.Reset();
    return result;
}

bool TGeodimeterReader::Damaged(const GeodimeterItem& item) const
{
    if (item.label < 0)
        return true; // a label holding a damaged byte
    double v = UNDEFINED_REAL;
    switch (item.label) {
    case 3:
    case 6:
    case 9:
    case 10:
    case 11:
    case 37:
    case 38:
    case 39:
        return ScanDistanceField(item.value, v, m_units) == TFieldScan::Damaged;
    case 7:
    case 8:
    case 17:
    case 18:
    case 21:
        return ScanAngleField(item.value, v, m_units) == TFieldScan::Damaged;
    default:
        // a name, a code or a label's text holding a NUL would be read as its part before it
        return HasDamagedByteW(item.value);
    }
}

void TGeodimeterReader::HandleItem(size_t index)
{
    const GeodimeterItem& item = m_items[index];
    if (Damaged(item)) {
        ++m_unread;
        DamagedItem(index);
        return;
    }
    switch (item.label) {
    case 2:
        StationRow(item.value);
        break;
    case 3:
        HeightRow(item.value);
        break;
    case 4:
        CodeRow(item.value);
        break;
    case 5:
        PointRow(item.value);
        break;
    case 6:
        if (m_point)
            m_point->SetTargetHeight(Distance(item.value));
        break;
    case 7:
    case 21:
    case 8:
    case 17:
    case 18: {
        const int32_t id = item.label == 8    ? DRA_V
                           : item.label == 17 ? DRA_HZ_FACE2
                           : item.label == 18 ? DRA_V_FACE2
                                              : DRA_HZ;
        const bool horizontal = id == DRA_HZ || id == DRA_HZ_FACE2;
        if (m_point && !(horizontal && m_faceUnknown))
            m_point->SetValue(id, Angle(item.value));
        break;
    }
    case 9:
    case 10:
    case 11: {
        const int32_t id = item.label == 9 ? DRA_SDIST : item.label == 10 ? DRA_DHEIGHT : DRA_HDIST;
        if (m_point)
            m_point->SetValue(id, Distance(item.value));
        break;
    }
    case 23:
        if (item.value.size() == 4) {
            switch (item.value[3]) {
            case u'1':
                m_units.AngleUnit = 1;
                break;
            case u'2':
                m_units.AngleUnit = 10;
                break;
            case u'3':
                m_units.AngleUnit = 3;
                break;
            case u'4':
                m_units.AngleUnit = 4;
                break;
            default:
                break;
            }
        }
        break;
    case 37:
    case 38:
    case 39:
        Coordinate(item.label, item.value);
        break;
    case 62:
        ReferenceRow(index);
        break;
    default:
        break;
    }
}

void TGeodimeterReader::DamagedItem(size_t index)
{
    const GeodimeterItem& item = m_items[index];
    int32_t may = item.label < 0 ? item.label & ~kDamagedLabel : 0;
    switch (item.label) {
    case 2:
        may = kMayBeStation;
        break;
    case 3:
        may = kMayBeHeight;
        break;
    case 5:
        may = kMayBePoint;
        break;
    case 62: {
        // a reference row is an observation only when coordinates follow it, as ReferenceRow reads
        size_t k = index + 1;
        for (; k < m_items.size() && k <= index + kReferenceLookAhead; ++k)
            if (m_items[k].label == 2 || m_items[k].label == 5 || m_items[k].label == 37)
                break;
        if (m_station && k < m_items.size() && k <= index + kReferenceLookAhead && m_items[k].label == 37)
            may = kMayBePoint;
        break;
    }
    case 8:
    case 18:
        may = kMayBeVertical;
        break;
    default:
        break;
    }
    if (may & kMayBeStation) {
        DamagedStation(true);
        return;
    }
    if ((may & kMayBeHeight) && !(m_station && m_stationFresh)) {
        // a height after the points of a set-up may be a new set-up's: what follows stays off it
        if (m_point)
            NormaliseFaces(); // as a height row does
        DamagedStation(false);
        m_placeholder = true;
        return;
    }
    if (may & kMayBePoint) {
        DamagedPoint();
        return;
    }
    if ((may & kMayBeVertical) && m_point) {
        // the face comes of the vertical angle: the horizontal readings go out with it
        m_faceUnknown = true;
        double hz = UNDEFINED_REAL;
        for (const int32_t id : {DRA_HZ, DRA_HZ_FACE2})
            if (m_point->GetValue(id, &hz) == S_OK && IsUsable(hz))
                m_point->SetValue(id, UNDEFINED_REAL);
    }
}

// A station row without its name: the placeholder a height row opened, which it would name, stays
// without one; else a damaged station opens, which keeps its points off the station before. As a
// station row, it leaves the faces of the point before as they are.
void TGeodimeterReader::DamagedStation(bool namesPlaceholder)
{
    if (!(namesPlaceholder && m_station && m_placeholder)) {
        m_station.Reset();
        m_job->AddDamagedStation(m_station.Put());
    }
    m_placeholder = false;
    m_stationFresh = true;
    m_point.Reset();
    m_known.Reset();
}

// A point row without its name opens a point that takes its code, heights and values out of the
// job with it.
void TGeodimeterReader::DamagedPoint()
{
    if (m_point)
        NormaliseFaces();
    m_faceUnknown = false;
    m_point.Reset();
    m_known.Reset();
    if (!m_station) {
        m_job->AddDamagedKnownPoint(m_known.Put());
        return;
    }
    m_stationFresh = false;
    m_job->AddDamagedMeasuredPoint(m_point.Put());
    if (m_codesPrecede && !m_pendingCode.empty() && m_point) {
        m_point->SetCode(m_pendingCode.c_str());
        m_pendingCode.clear();
    }
}

void TGeodimeterReader::StationRow(const GeodimeterValue& name)
{
    m_stationFresh = true;
    if (m_station && m_placeholder) {
        m_job->SetCurrentStationName(name.c_str());
        m_placeholder = false;
    } else {
        m_station.Reset();
        m_job->AddStation(name.c_str(), m_station.Put());
    }
    m_point.Reset();
    m_known.Reset();
}

void TGeodimeterReader::HeightRow(const GeodimeterValue& value)
{
    if (m_point)
        NormaliseFaces();
    const double height = Distance(value);
    double current = UNDEFINED_REAL;
    if (m_station)
        m_station->GetInstrumentHeight(&current);
    if (!m_station || (!numRealIsNAN(current) && current != height)) {
        // a new height without a station row is a new set-up
        m_station.Reset();
        m_job->AddStation(u"", m_station.Put());
        m_placeholder = true;
        m_stationFresh = true;
    }
    if (m_station)
        m_station->SetInstrumentHeight(height);
    if (m_placeholder) {
        m_point.Reset();
        m_known.Reset();
    }
}

void TGeodimeterReader::ApplyCode(const char16_t* code)
{
    if (m_point)
        m_point->SetCode(code);
    else if (m_station)
        m_station->SetCode(code);
    else if (m_known)
        m_known->SetCode(code);
}

void TGeodimeterReader::CodeRow(const GeodimeterValue& value)
{
    if (!m_codesPrecede) {
        ApplyCode(value.c_str());
        return;
    }
    if (!m_pendingCode.empty())
        ApplyCode(m_pendingCode.c_str());
    m_pendingCode = value;
}

void TGeodimeterReader::AddObservation(const char16_t* name)
{
    m_faceUnknown = false;
    m_stationFresh = false;
    m_point.Reset();
    m_job->AddMeasuredPoint(name, m_point.Put());
    if (m_codesPrecede && !m_pendingCode.empty() && m_point) {
        m_point->SetCode(m_pendingCode.c_str());
        m_pendingCode.clear();
    }
}

void TGeodimeterReader::PointRow(const GeodimeterValue& value)
{
    if (m_point)
        NormaliseFaces();
    const char16_t* name = value.empty() ? u"ORI" : value.c_str();
    if (m_station) {
        AddObservation(name);
        m_known.Reset();
    } else {
        m_known.Reset();
        m_job->AddKnownPoint(name, m_known.Put());
    }
}

void TGeodimeterReader::Coordinate(int32_t label, const GeodimeterValue& value)
{
    const double v = Distance(value);
    const int32_t id = label == 37 ? DRA_NORTH : label == 38 ? DRA_EAST : DRA_HEIGHT;
    if (m_point) {
        if (label == 38)
            m_point->SetValue(id, v);
        else
            m_job->SetCurrentPointValue(id, v);
    } else if (m_station)
        m_station->SetValue(id, v);
    else if (m_known)
        m_known->SetValue(id, v);
}

void TGeodimeterReader::ReferenceRow(size_t index)
{
    if (!m_station)
        return;
    const size_t last = std::min(m_items.size() - 1, index + kReferenceLookAhead);
    for (size_t k = index + 1; k <= last; ++k) {
        const int32_t label = m_items[k].label;
        if (label == 2 || label == 5)
            return;
        if (label == 37) {
            AddObservation(m_items[index].value.c_str());
            return;
        }
    }
}

void TGeodimeterReader::NormaliseFaces()
{
    IDRMeasuredPoint* p = m_point.Get();
    double v1 = UNDEFINED_REAL, v2 = UNDEFINED_REAL;
    p->GetValue(DRA_V, &v1);
    p->GetValue(DRA_V_FACE2, &v2);
    const bool ok1 = IsUsable(v1), ok2 = IsUsable(v2);
    if (!ok1 && !ok2)
        return;
    const bool swap = ok1 && ok2 ? (v1 > PIGRE || v2 < PIGRE) : ok1 ? v1 > PIGRE : v2 < PIGRE;
    if (!swap)
        return;
    double h1 = UNDEFINED_REAL, h2 = UNDEFINED_REAL;
    p->GetValue(DRA_HZ, &h1);
    p->GetValue(DRA_HZ_FACE2, &h2);
    p->SetValue(DRA_V, v2);
    p->SetValue(DRA_V_FACE2, v1);
    p->SetValue(DRA_HZ, h2);
    p->SetValue(DRA_HZ_FACE2, h1);
}

bool TGeodimeterReader::FindForward(size_t from, size_t count, int32_t label, size_t& found) const
{
    for (size_t k = from; k < m_items.size() && k - from < count; ++k)
        if (m_items[k].label == label) {
            found = k;
            return true;
        }
    return false;
}

bool TGeodimeterReader::CheckP20Block(size_t a, size_t& last) const
{
    if (m_items[a].label != 0 || !StartsWith(m_items[a].value, u"P20"))
        return false;
    const std::u16string_view kind =
        a + 1 < m_items.size() && m_items[a + 1].label == 0 ? m_items[a + 1].value : m_items[a].value;
    if (kind != u"P20" && kind != u"P20.2")
        return false;
    size_t angle = 0;
    if (!FindForward(a + 2, m_items.size(), 21, angle))
        return false;
    for (size_t k = angle; k-- > 0;)
        if (m_items[k].label == 2) {
            last = k - 1;
            return k > a;
        }
    return false;
}

HRESULT TGeodimeterReader::ReadP20Block(size_t a, size_t e, size_t& next)
{
    ResectionBlock block;
    m_job->CreateResection(RESECTION_KIND_FREE_STATION, &block);
    ResectionRecord scratch{};
    CLWideStr scratchTexts[RESECTION_MAX_OBSERVATIONS + 2];
    if (!block.Record) {
        // a host without free stations still gets the rows read past
        scratch.StationName = &scratchTexts[0];
        scratch.OrientationName = &scratchTexts[1];
        for (int32_t k = 0; k < RESECTION_MAX_OBSERVATIONS; ++k)
            scratch.Observations[k].TargetName = &scratchTexts[2 + k];
    }
    ResectionRecord& r = block.Record ? *block.Record : scratch;

    size_t k = a + 1;
    if (k < m_items.size() && StartsWith(m_items[k].value, u"P20"))
        ++k;
    size_t first = 0, second = 0;
    if (!FindForward(k, e, 2, first))
        return E_ABORT; // "Bug #1!": no station row in the block
    if (!FindForward(first + 1, e, 2, second))
        return E_ABORT; // "Bug #2!"

    // A station name that does not read whole, the block's or a later station row's, cannot tell
    // that row for another station: the block runs on to its end (its station without a name when
    // the block's is damaged), and the rows it holds reach no station after it.
    bool nameDamaged = false;
    ResectionObservation* target = nullptr;
    for (size_t i = first; i < second; ++i) {
        const GeodimeterItem& item = m_items[i];
        // a damaged number leaves its slot without a value, and its row is told
        if (Damaged(item))
            ++m_unread;
        switch (item.label) {
        case 2:
            if (!HasDamagedByteW(item.value))
                r.StationName->Assign(item.value);
            else if (i == first)
                nameDamaged = true;
            break;
        case 3:
            r.InstrumentHeight = Distance(item.value);
            break;
        case 62:
            if (HasDamagedByteW(item.value)) {
                target = nullptr; // a target without its name: its values are dropped
            } else if (ResectionHasRoom(r)) {
                target = &r.Observations[r.ObservationCount++];
                target->TargetName->Assign(item.value);
            } else {
                target = nullptr; // a seventeenth target has no slot: its values are dropped
                ++m_unread;
            }
            break;
        default:
            if (!target)
                break;
            switch (item.label) {
            case 6:
                target->TargetHeight = Distance(item.value);
                break;
            case 7:
                target->Hz = Angle(item.value);
                break;
            case 8:
                target->V = Angle(item.value);
                break;
            case 9:
                target->SlopeDistance = Distance(item.value);
                break;
            case 37:
                target->TargetN = Distance(item.value);
                break;
            case 38:
                target->TargetE = Distance(item.value);
                break;
            case 39:
                target->TargetH = Distance(item.value);
                break;
            default:
                break;
            }
            break;
        }
    }

    bool oriented = false;
    for (size_t i = second; i <= e && i < m_items.size(); ++i) {
        const GeodimeterItem& item = m_items[i];
        if (Damaged(item))
            ++m_unread;
        switch (item.label) {
        case 2:
            if (!nameDamaged && !HasDamagedByteW(item.value) && !EqualsNoCase(item.value, *r.StationName)) {
                r.OrientationName->Clear();
                next = i;
                i = e; // the block ends before this station
            }
            break;
        case 62:
            if (HasDamagedByteW(item.value))
                break; // a damaged name orients nothing
            if (!item.value.empty())
                r.OrientationName->Assign(item.value);
            else if (r.ObservationCount > 0)
                *r.OrientationName = *r.Observations[0].TargetName;
            else
                r.OrientationName->Assign(u"PT_ORI");
            oriented = !r.OrientationName->IsEmpty();
            break;
        case 37:
        case 38:
        case 39: {
            const double v = Distance(item.value);
            double& slot = item.label == 37   ? (oriented ? r.OrientationN : r.StationN)
                           : item.label == 38 ? (oriented ? r.OrientationE : r.StationE)
                                              : (oriented ? r.OrientationH : r.StationH);
            slot = v;
            break;
        }
        case 21:
            r.OrientationAngle = Angle(item.value);
            break;
        default:
            break;
        }
    }

    HRESULT hr = E_FAIL;
    if (!r.StationName->IsEmpty() && r.ObservationCount >= 2 && block.Record)
        hr = m_job->SolveResection(&block);
    if (block.Record)
        m_job->ApplyResection(&block);
    return hr;
}

} // namespace

void AppendGeodimeterItems(std::u16string_view row, GeodimeterItemList& items, int64_t* unread)
{
    if (std::count(row.begin(), row.end(), u'=') <= 1) {
        if (!AppendItem(row, items) && unread && !IsPromptOrBlank(row))
            ++*unread;
        return;
    }
    size_t start = 0;
    while (start <= row.size()) {
        const size_t blank = row.find(u' ', start == row.size() ? start : start + 1);
        const size_t end = blank == std::u16string_view::npos ? row.size() : blank;
        const std::u16string_view piece = row.substr(start, end - start);
        if (!AppendItem(piece, items) && unread) {
            // A piece without '=' inside the row is taken for a blank in the value before it;
            // only a bare label at the row's end tells of an item cut off there.
            const bool cutOff = blank == std::u16string_view::npos && LabelNumber(piece) >= 0;
            if (piece.find(u'=') != std::u16string_view::npos || cutOff)
                ++*unread;
        }
        if (blank == std::u16string_view::npos)
            break;
        start = blank + 1;
    }
}

HRESULT WriteGeodimeterJob(IDRJob* job, int32_t, bool, IStream* target)
{
    TSmartRef<ITextStream> text;
    const HRESULT linked = StgLinkTextFile(target, 1, 0, text.Put());
    if (FAILED(linked))
        return linked;
    TRowWriter w(text.Get());
    CLWideStr nameText;
    job->GetJobName(&nameText);
    const std::u16string name = Trimmed(nameText);
    int32_t stations = 0, known = 0;
    job->GetStationCount(&stations);
    job->GetKnownPointCount(&known);
    if (known > 0) {
        if (!name.empty())
            w.Text(15, name);
        for (int32_t i = 0; i < known; ++i) {
            TSmartRef<IDRKnownPoint> p;
            if (FAILED(job->GetKnownPoint(i, p.Put())) || !p)
                continue;
            if (!IsUsable(ValueOf(p.Get(), DRA_EAST)) || !IsUsable(ValueOf(p.Get(), DRA_NORTH)))
                continue;
            CLWideStr pname;
            p->GetName(&pname);
            w.Text(5, pname);
            w.Coordinates(p.Get());
        }
        return linked;
    }
    if (!name.empty())
        w.Text(50, name);
    for (int32_t i = 0; i < stations; ++i) {
        TSmartRef<IDRStation> s;
        if (SUCCEEDED(job->GetStation(i, s.Put())) && s)
            WriteStation(w, s.Get());
    }
    return linked;
}

HRESULT ReadGeodimeterJob(IDRJob* job, int32_t model, bool codesPrecedePoints, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TSmartRef<ITTFPerRowDescriptor> descriptor;
    HRESULT hr = StgCreatePerRowDescriptor(descriptor.Put());
    if (SUCCEEDED(hr))
        hr = descriptor->SetRowMode(1);
    TSmartRef<ITokenizedTextStream> rows;
    if (SUCCEEDED(hr))
        hr = StgLinkTokenizedReaderToBinary(source, descriptor.Get(), 0, rows.Put());
    if (FAILED(hr))
        return hr;
    GeodimeterItemList items;
    for (;;) {
        uint32_t length = 0;
        const char16_t* row = nullptr;
        hr = rows->ReadRow(&length, &row);
        if (hr != S_OK)
            break;
        AppendGeodimeterItems(std::u16string_view(row ? row : u"", row ? length : 0), items, unread);
    }
    if (FAILED(hr))
        return hr;
    if (items.empty())
        return S_OK;
    TGeodimeterReader reader(job, model, codesPrecedePoints, items);
    const HRESULT result = reader.Run();
    if (unread)
        *unread += reader.Unread();
    return result;
}
