#include "tools/drdtool/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace {

constexpr size_t kChunk = 1 << 16;
constexpr char kHex[] = "0123456789abcdef";

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

TJsonWriter::TJsonWriter(TSink sink) : m_sink(std::move(sink))
{
    m_buffer.reserve(kChunk + 256);
}

TJsonWriter::~TJsonWriter()
{
    m_buffer += '\n';
    Flush();
}

void TJsonWriter::Flush()
{
    if (!m_buffer.empty() && m_sink)
        m_sink(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void TJsonWriter::NewLine()
{
    m_buffer += '\n';
    m_buffer.append(m_empty.size() * 4, ' ');
}

void TJsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back())
            m_buffer += ',';
        m_empty.back() = false;
        NewLine();
    }
    if (m_buffer.size() >= kChunk)
        Flush();
}

void TJsonWriter::Open(char bracket)
{
    BeforeValue();
    m_buffer += bracket;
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
    m_buffer += bracket;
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
    BeforeValue();
    m_buffer += '"';
    m_buffer += key; // keys are the writer's own names
    m_buffer += "\": ";
    m_afterKey = true;
}

void TJsonWriter::String(std::u16string_view text)
{
    BeforeValue();
    m_buffer += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        switch (c) {
        case '"':
            m_buffer += "\\\"";
            break;
        case '\\':
            m_buffer += "\\\\";
            break;
        case '\n':
            m_buffer += "\\n";
            break;
        case '\r':
            m_buffer += "\\r";
            break;
        case '\t':
            m_buffer += "\\t";
            break;
        default:
            if (c < 0x20) {
                m_buffer += "\\u00";
                m_buffer += kHex[c >> 4];
                m_buffer += kHex[c & 0xF];
            } else {
                AppendUtf8(m_buffer, c);
            }
        }
    }
    m_buffer += '"';
}

void TJsonWriter::Number(double value)
{
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    BeforeValue();
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, value); // shortest that reads back
    m_buffer.append(digits, r.ptr);
}

void TJsonWriter::Integer(int64_t value)
{
    BeforeValue();
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, r.ptr);
}

void TJsonWriter::Bool(bool value)
{
    BeforeValue();
    m_buffer += value ? "true" : "false";
}

void TJsonWriter::Null()
{
    BeforeValue();
    m_buffer += "null";
}
