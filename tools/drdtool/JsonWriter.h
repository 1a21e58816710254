#pragma once
// JSON written as it is produced, in indented form, to a sink in chunks: a large job never has to
// exist as a document in memory besides the job itself.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

    TSink m_sink;
    std::string m_buffer;
    std::vector<bool> m_empty; // per open container: nothing written in it yet
    bool m_afterKey = false;
};
