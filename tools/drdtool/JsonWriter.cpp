#include "tools/drdtool/JsonWriter.h"

#include "platform/numbers/Pow10.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kChunk = 1 << 16;
constexpr char kHex[] = "0123456789abcdef";

// A line end and the blanks of any indentation the job's text has, copied whole (a fixed size
// is a few moves) and only the part needed counted.
constexpr size_t kLineRoom = 64;
constexpr auto kLine = [] {
    std::array<char, kLineRoom> line{};
    line.fill(' ');
    line[0] = '\n';
    return line;
}();

// The UTF-8 form of c at o; the place after it.
char* PutUtf8(char* o, char32_t c)
{
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

// The text std::to_chars gives a number (the shortest that reads back as the same double, in
// fixed notation unless scientific is shorter), for the numbers of a survey job that have a few
// decimals, found without the general search; nullptr when the number is not one of those. A
// text m / 10^k with m below 2^53 reads back as the double that the division of the two exact
// numbers gives, so one division proves that it reads back, and a second that the text with one
// decimal fewer does not (one that did would have been found there too); below 10^9 no two texts
// with six decimals or fewer read back as the same double, so the one found is the shortest.
char* ShortDecimal(double value, char* out)
{
    const double a = std::fabs(value);
    if (!(a < 1e9) || a == 0)
        return nullptr;
    // whole below 10^15, so the integer conversions are exact; a number of many decimals (an
    // angle in radians) leaves at the first test
    const auto whole = [](double x) { return x == double(int64_t(x)); };
    if (!whole(a * kPow10Double[6]))
        return nullptr;
    int k = 0;
    double scaled = a;
    for (; k < 7; ++k) {
        scaled = a * kPow10Double[k];
        if (whole(scaled))
            break;
    }
    if (k == 7)
        return nullptr;
    const auto m = uint64_t(scaled);
    if ((k > 0 && m % 10 == 0) || ExactDecimal(m, size_t(k)) != a)
        return nullptr;
    if (k > 0 && ExactDecimal(uint64_t(a * kPow10Double[k - 1] + 0.5), size_t(k - 1)) == a)
        return nullptr;
    char digits[24];
    char* const end = digits + sizeof digits;
    char* d = end;
    for (uint64_t v = m; v; v /= 10)
        *--d = char('0' + v % 10);
    const int n = int(end - d);
    // scientific: the digits without the trailing zeros, a point after the first when more
    // follow, and an exponent of two digits (below 10^9 and above 10^-7)
    int significant = n;
    while (significant > 1 && d[significant - 1] == '0')
        --significant;
    const int scientific = significant + (significant > 1 ? 1 : 0) + 4;
    const int fixed = std::max(n - k, 1) + (k > 0 ? k + 1 : 0);
    if (fixed > scientific)
        return nullptr;
    if (value < 0)
        *out++ = '-';
    if (n <= k) {
        *out++ = '0';
        *out++ = '.';
        for (int z = n; z < k; ++z)
            *out++ = '0';
        std::memcpy(out, d, size_t(n));
        return out + n;
    }
    std::memcpy(out, d, size_t(n - k));
    out += n - k;
    if (k > 0) {
        *out++ = '.';
        std::memcpy(out, d + n - k, size_t(k));
        out += k;
    }
    return out;
}

} // namespace

char* JsonNumberText(double value, char* out, char* end)
{
    if (char* e = ShortDecimal(value, out))
        return e;
    return std::to_chars(out, end, value).ptr;
}

TJsonWriter::TJsonWriter(TSink sink, bool compact)
    : m_sink(std::move(sink)), m_buffer(kChunk + 256), m_compact(compact)
{
}

TJsonWriter::~TJsonWriter()
{
    Put('\n');
    Flush();
}

void TJsonWriter::Flush()
{
    if (m_size > 0 && m_sink)
        m_sink(m_buffer.data(), m_size);
    m_size = 0;
}

char* TJsonWriter::Grow(size_t n)
{
    m_buffer.resize(std::max(m_buffer.size() * 2, m_size + n));
    return m_buffer.data() + m_size;
}

void TJsonWriter::NewLine()
{
    if (m_compact)
        return;
    const size_t indent = m_empty.size() * 4;
    if (indent < kLineRoom) {
        std::memcpy(Room(kLineRoom), kLine.data(), kLineRoom);
        m_size += indent + 1;
        return;
    }
    char* o = Room(indent + 1);
    *o = '\n';
    std::memset(o + 1, ' ', indent);
    m_size += indent + 1;
}

void TJsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back())
            Put(',');
        m_empty.back() = false;
        NewLine();
    }
    if (m_size >= kChunk)
        Flush();
}

void TJsonWriter::Open(char bracket)
{
    BeforeValue();
    Put(bracket);
    m_empty.push_back(true);
}

void TJsonWriter::Close(char bracket)
{
    if (m_empty.empty())
        return;
    const bool empty = m_empty.back();
    m_empty.pop_back();
    if (!empty)
        NewLine();
    Put(bracket);
}

void TJsonWriter::BeginObject()
{
    Open('{');
}
void TJsonWriter::EndObject()
{
    Close('}');
}
void TJsonWriter::BeginArray()
{
    Open('[');
}
void TJsonWriter::EndArray()
{
    Close(']');
}

void TJsonWriter::Key(std::string_view key)
{
    if (m_afterKey || m_empty.empty() || m_compact) { // written as it comes
        BeforeValue();
        Put('"');
        Put(key);
        Put(m_compact ? std::string_view("\":") : std::string_view("\": "));
        m_afterKey = true;
        return;
    }
    // a job's every value has its key: the comma, the line, the indentation and the key (the
    // writer's own names, nothing to escape) go into the buffer in one step
    const bool comma = !m_empty.back();
    m_empty.back() = false;
    const size_t indent = m_empty.size() * 4;
    const size_t n = size_t(comma) + 1 + indent + 1 + key.size() + 3;
    char* o = Room(n);
    if (comma)
        *o++ = ',';
    *o++ = '\n';
    std::memset(o, ' ', indent);
    o += indent;
    *o++ = '"';
    std::memcpy(o, key.data(), key.size());
    o += key.size();
    std::memcpy(o, "\": ", 3);
    m_size += n;
    m_afterKey = true;
    if (m_size >= kChunk)
        Flush();
}

void TJsonWriter::Key(const TKey& key)
{
    const size_t indent = m_empty.size() * 4;
    if (m_afterKey || m_empty.empty() || indent >= kLineRoom || m_compact) {
        Key(key.Name());
        return;
    }
    // as Key above, the key's text made when the program was built: the comma, the line and its
    // indentation, and the key with its quotes, colon and blank are two copies of a fixed size
    const bool comma = !m_empty.back();
    m_empty.back() = false;
    char* const start = Room(1 + kLineRoom + TKey::kRoom);
    char* o = start;
    *o = ',';
    o += comma;
    std::memcpy(o, kLine.data(), kLineRoom);
    o += 1 + indent;
    std::memcpy(o, key.Text(), TKey::kRoom);
    o += key.Size();
    m_size += size_t(o - start);
    m_afterKey = true;
    if (m_size >= kChunk)
        Flush();
}

void TJsonWriter::String(std::u16string_view text)
{
    BeforeValue();
    // at most 6 bytes a unit (a control character as \u00XX), the quotes besides
    char* const start = Room(text.size() * 6 + 2);
    char* o = start;
    *o++ = '"';
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') { // names and codes: plain ASCII
            *o++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        switch (c) {
        case '"':
            *o++ = '\\', *o++ = '"';
            break;
        case '\\':
            *o++ = '\\', *o++ = '\\';
            break;
        case '\n':
            *o++ = '\\', *o++ = 'n';
            break;
        case '\r':
            *o++ = '\\', *o++ = 'r';
            break;
        case '\t':
            *o++ = '\\', *o++ = 't';
            break;
        default:
            if (c < 0x20) {
                std::memcpy(o, "\\u00", 4);
                o += 4;
                *o++ = kHex[c >> 4];
                *o++ = kHex[c & 0xF];
            } else {
                o = PutUtf8(o, c);
            }
        }
    }
    *o++ = '"';
    m_size += size_t(o - start);
}

void TJsonWriter::Number(double value)
{
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    BeforeValue();
    char* const o = Room(32);
    m_size += size_t(JsonNumberText(value, o, o + 32) - o);
}

void TJsonWriter::Integer(int64_t value)
{
    BeforeValue();
    char* const o = Room(24); // 20 digits and the sign at most
    m_size += size_t(std::to_chars(o, o + 24, value).ptr - o);
}

void TJsonWriter::Bool(bool value)
{
    BeforeValue();
    Put(value ? "true" : "false");
}

void TJsonWriter::Null()
{
    BeforeValue();
    Put("null");
}
