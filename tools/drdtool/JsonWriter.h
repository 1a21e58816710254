#pragma once
// JSON written as it is produced, in indented form, to a sink in chunks: a large job never has to
// exist as a document in memory besides the job itself.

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
    using TSink = std::function<void(const char* bytes, size_t size)>;
    explicit TJsonWriter(TSink sink);
    ~TJsonWriter();
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value in an object.
    void Key(std::string_view key);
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
};
