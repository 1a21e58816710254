#pragma once
// JSON written as it is produced, indented or compact (no line breaks, no blanks between the
// tokens), to a sink in chunks: a large job never has to exist as a document in memory besides
// the job itself.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The text of a finite number as the writer puts it: std::to_chars's, the shortest that reads
// back as the same double. Writes at most 32 bytes from out; returns the end.
char* JsonNumberText(double value, char* out, char* end);

class TJsonWriter {
public:
    // A key the program knows when it is built: a name of plain printable ASCII without quote or
    // backslash (nothing to escape; anything else does not compile), kept with its quotes, the
    // colon and the blank after it, so that writing it is one copy of a fixed size.
    class TKey {
    public:
        static constexpr size_t kRoom = 32; // bytes copied, the unused ones besides
        consteval explicit TKey(std::string_view name) : m_size(uint8_t(name.size() + 4))
        {
            if (name.size() + 4 > kRoom)
                throw "a key longer than the room for it";
            m_text[0] = '"';
            for (size_t i = 0; i < name.size(); ++i) {
                if (name[i] < 0x20 || name[i] > 0x7E || name[i] == '"' || name[i] == '\\')
                    throw "a key with a character to escape";
                m_text[i + 1] = name[i];
            }
            m_text[name.size() + 1] = '"';
            m_text[name.size() + 2] = ':';
            m_text[name.size() + 3] = ' ';
        }
        // "name": with the blank
        const char* Text() const { return m_text; }
        size_t Size() const { return m_size; }
        std::string_view Name() const { return std::string_view(m_text + 1, m_size - 4u); }

    private:
        char m_text[kRoom]{};
        uint8_t m_size;
    };

    using TSink = std::function<void(const char* bytes, size_t size)>;
    explicit TJsonWriter(TSink sink, bool compact = false);
    ~TJsonWriter();
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value in an object.
    void Key(std::string_view key);
    void Key(const TKey& key);
    void String(std::u16string_view text);
    // Non-finite numbers have no JSON form: they are written as null.
    void Number(double value);
    void Integer(int64_t value);
    void Bool(bool value);
    void Null();
    // Hands what is buffered to the sink (also done as the buffer fills and at the end).
    void Flush();

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();
    // Room for n more bytes at the end of the buffer.
    char* Room(size_t n) { return m_buffer.size() - m_size >= n ? m_buffer.data() + m_size : Grow(n); }
    char* Grow(size_t n);
    void Put(char c) { *Room(1) = c, ++m_size; }
    void Put(std::string_view bytes)
    {
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        m_size += bytes.size();
    }

    TSink m_sink;
    std::vector<char> m_buffer; // the bytes not yet handed to the sink are its first m_size
    size_t m_size = 0;
    std::vector<char> m_empty; // per open container: nothing written in it yet
    bool m_afterKey = false;
    bool m_compact = false;
};
